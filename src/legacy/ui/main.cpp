#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QStringList>
#include <memory>

#include "legacy/ui/FMainOxel.h"
#include "legacy/ui/UiLogic.h"
#include "settings/LangManager.h"
#include "widgets/Winetka.h"

namespace {

// The splash with the program's name; the notice line and the picture only for the names that
// carry them, and then the full height.
std::unique_ptr<TFrmWinetka> ShowSplash() {
    const std::string name =
        oxel::ui::ProgramNameOf(QFileInfo(QApplication::applicationFilePath()).fileName().toStdString());
    auto splash = std::make_unique<TFrmWinetka>();
    splash->ShowSplash(QString::fromStdString(name));
    if (!oxel::ui::SplashShowsPicture(name)) {
        for (const char* part : {"LblFirma", "ImGObrazek"})
            if (auto* label = splash->findChild<QLabel*>(part)) label->hide();
        splash->resize(TFrmWinetka::ClientWidth, oxel::ui::SplashHeight(name));
        splash->repaint();
    }
    return splash;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QStringList args = QApplication::arguments();
    if (!args.isEmpty()) args.removeFirst();
    // The splash shows also with "/nologo" (the way the other generation's program starts this
    // one) and goes when the main window is created.
    std::unique_ptr<TFrmWinetka> splash = ShowSplash();
    LM();
    TFormMainOxel window(args);
    splash.reset();
    window.show();
    return QApplication::exec();
}
