// Draws the user guide's screenshots: zefrocfg's and Oxel's real main windows, offscreen, in
// English, at 1024x768, against the simulator, each page and window saved as a PNG file.
//   guide_shots [FOLDER [RUN...]]   RUN: zefrocfg, zefrocfg15, doctor, upgrade, oxel (default: all)
// Each run is a program of its own (the programs' globals belong to one window per process). The
// settings go to a throwaway home folder, so the user's own settings stay as they are.

#include "GuideShots.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QMenu>
#include <QPixmap>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <map>

#include "settings/LangManager.h"
#include "widgets/Dialogs.h"

namespace guide {

bool TShots::StartSim(std::vector<std::string> args) {
    args.push_back("--no-pace");
    std::string error;
    if (sim_.Start(ZEFROSIM_PATH, args, error)) return true;
    Fail(QStringLiteral("the simulator did not start: ") + QString::fromStdString(error));
    return false;
}

void TShots::Wait(int ms) {
    WaitFor([] { return false; }, ms);
}

bool TShots::WaitFor(const std::function<bool()>& done, int ms) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() >= ms) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

void TShots::Save(QWidget* widget, const QString& name) {
    if (!widget) {
        Fail(name + QStringLiteral(": no window to shoot"));
        return;
    }
    QApplication::processEvents();
    const QString file = QDir(folder_).filePath(name + QStringLiteral(".png"));
    if (!widget->grab().save(file, "PNG")) {
        Fail(QStringLiteral("could not write ") + file);
        return;
    }
    std::printf("%s\n", file.toLocal8Bit().constData());
    std::fflush(stdout);
}

void TShots::SaveModal(const std::function<void()>& open, const QString& name,
                       const std::function<void(QWidget*)>& prepare, int settleMs) {
    std::fprintf(stderr, "guide_shots: opening %s\n", name.toLocal8Bit().constData());
    bool shot = false;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (shot || !modal) return;
        shot = true;
        poll.stop();
        if (prepare) prepare(modal);
        Wait(settleMs);
        Save(modal, name);
        // As the user closes it; a window that closes only through its own button gets a click.
        modal->close();
        if (auto* dialog = qobject_cast<QDialog*>(modal); dialog && dialog->isVisible()) dialog->reject();
        if (auto* button = modal->findChild<QAbstractButton*>(QStringLiteral("BtnClose"));
            button && modal->isVisible())
            button->click();
    });
    poll.start();
    open();
    poll.stop();
    if (!shot) Fail(name + QStringLiteral(": the window did not open"));
}

void TShots::Fail(const QString& what) {
    ++failures_;
    std::fprintf(stderr, "guide_shots: %s\n", what.toLocal8Bit().constData());
}

bool SwitchLanguage(QWidget* window, const std::string& code) {
    const TLanguage* language = FindLanguage(code);
    if (!language) return false;
    // The menu fills its items when it opens.
    for (QMenu* menu : window->findChildren<QMenu*>()) emit menu->aboutToShow();
    auto* item = window->findChild<QAction*>(
        QString::fromLatin1(language->MenuItem.data(), qsizetype(language->MenuItem.size())));
    if (!item) return false;
    item->trigger();
    QApplication::processEvents();
    return LM().CurrentCode() == code;
}

}  // namespace guide

namespace {

// clang-format off
const std::map<QString, std::function<int(const QString&)>> kRuns = {
    {QStringLiteral("zefrocfg"),   [](const QString& f) { return guide::ShootCurrent(f, "30"); }},
    {QStringLiteral("zefrocfg15"), [](const QString& f) { return guide::ShootCurrent(f, "15"); }},
    {QStringLiteral("doctor"),     &guide::ShootDoctor},
    {QStringLiteral("upgrade"),    &guide::ShootUpgrade},
    {QStringLiteral("oxel"),       &guide::ShootOxel},
};
// clang-format on

// Every message the programs would show is answered as a careful user does: OK, and No to a
// question (nothing is written, no file is saved). The texts are printed for the record.
void AnswerMessages() {
    dialogs::SetDialogAnswerer([](const dialogs::TDialogRequest& r) {
        std::fprintf(stderr, "message: %s\n", r.Text.simplified().toLocal8Bit().constData());
        switch (r.Buttons) {
            case dialogs::EDialogButtons::Ok: return dialogs::EModalResult::Ok;
            case dialogs::EDialogButtons::YesNo: return dialogs::EModalResult::No;
            case dialogs::EDialogButtons::YesNoCancel: return dialogs::EModalResult::Cancel;
        }
        return dialogs::EModalResult::Ok;
    });
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // A throwaway home: the windows read and write their settings and data folders there.
    QTemporaryDir home;
    if (!home.isValid()) return 1;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toLocal8Bit());
    QApplication app(argc, argv);
    QStringList args = QApplication::arguments();
    args.removeFirst();
    const QString folder = args.isEmpty() ? QStringLiteral("docs/images") : args.takeFirst();
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "guide_shots: cannot make %s\n", folder.toLocal8Bit().constData());
        return 1;
    }
    if (args.size() == 1) {
        const auto run = kRuns.find(args.front());
        if (run == kRuns.end()) {
            std::fprintf(stderr,
                         "guide_shots: unknown run %s (zefrocfg, zefrocfg15, doctor, upgrade, oxel)\n",
                         args.front().toLocal8Bit().constData());
            return 2;
        }
        AnswerMessages();
        return run->second(folder) == 0 ? 0 : 1;
    }
    // Every run (or the ones asked for), each in a program of its own.
    if (args.isEmpty())
        for (const auto& [name, run] : kRuns) args << name;
    int status = 0;
    for (const QString& run : args) {
        const int code = QProcess::execute(QApplication::applicationFilePath(), {folder, run});
        if (code != 0) {
            std::fprintf(stderr, "guide_shots: the run %s failed (%d)\n", run.toLocal8Bit().constData(),
                         code);
            status = 1;
        }
    }
    return status;
}
