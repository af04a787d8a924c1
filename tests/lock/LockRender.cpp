// Draws the password window offscreen into PNG files for looking at by eye, to lock and to unlock,
// each under a strip with its title (the offscreen platform draws no frame): with the built-in
// Polish texts, with the shipped English file, and with the English file plus the window section
// "[FrmHaslo]" a language file may carry (DRAFT below):
// lock_render [folder]  (default /tmp: haslo_<pl|en|en_section>_<lock|unlock>.png)

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <string>

#include "lock/FHaslo.h"
#include "settings/LangManager.h"

namespace {

constexpr int kTitleHeight = 24;

// What the section gives the window's controls: captions, and hints after "|".
constexpr const char* kDraft =
    "[FrmHaslo]=Locking the device\r\n"
    "LblHaslo=Password\r\n"
    "LblPotwierdzHaslo=Confirm\r\n"
    "BtBOK=OK\r\n"
    "BtBOK=|Change the user password\r\n"
    "BtBAnuluj=Cancel\r\n"
    "BtBAnuluj=|Cancel the changes\r\n\r\n";

void Render(const QString& path, lock::ELockMode mode) {
    TFrmHaslo window;
    window.Prepare(mode, lock::MinPasswordLength);
    window.show();
    // A few characters typed, so the mask shows.
    for (QLineEdit* edit : window.findChildren<QLineEdit*>())
        if (!edit->isHidden()) edit->setText(QStringLiteral("5678"));
    QApplication::processEvents();
    const QPixmap body = window.grab();
    QImage image(body.width(), body.height() + kTitleHeight, QImage::Format_RGB32);
    image.fill(QColor(0xD8, 0xDE, 0xE8));
    QPainter painter(&image);
    painter.drawText(QRect(6, 0, body.width() - 6, kTitleHeight), Qt::AlignVCenter, window.windowTitle());
    painter.drawPixmap(0, kTitleHeight, body);
    painter.end();
    image.save(path);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp");
    LM().LangFolder = ZEFRO_LANG_DIR;
    const auto both = [&folder](const char* name) {
        Render(folder + "/haslo_" + name + "_lock.png", lock::ELockMode::Lock);
        Render(folder + "/haslo_" + name + "_unlock.png", lock::ELockMode::Unlock);
    };
    both("pl");
    if (!LM().LoadLanguage("EN")) return 1;
    both("en");
    QFile file(QStringLiteral(ZEFRO_LANG_DIR "/_EN.lang"));
    if (!file.open(QIODevice::ReadOnly)) return 1;
    QByteArray text = file.readAll();
    text.insert(text.indexOf("[Strings]"), kDraft);
    if (!LM().LoadLanguageData("EN", "_EN.lang", std::string_view(text.constData(), text.size()))) return 1;
    both("en_section");
    return 0;
}
