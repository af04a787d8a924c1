/*
 * Builds the modal upgrader dialog and drives its three steps through the session link: Connect
 * calls OnConnect and runs ConnectToBootloader, opening a file connects again, parses it with
 * ReadUpgradeFile and runs OfferFile, and Update runs RunUpdate with a BeforeErase hook that backs
 * up the controller's settings. Each job runs in link_.Run with a job context; Hooks queues trace
 * lines and progress back to this window's thread and routes questions and warnings through the
 * context's Ask. Every job result comes back as a TUpgraderView, which Show copies into labels and
 * button states, and busy_ keeps clicks and closing out while an update runs.
 */
#include "upgrade/ui/FUpgrader.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <chrono>
#include <thread>

#include "Version.h"
#include "config/ConfigFile.h"
#include "config/ConfigFileTransfers.h"
#include "config/ui/ConfigFileActions.h"
#include "session/link/Link.h"
#include "settings/AppConfig.h"
#include "settings/IniFile.h"
#include "settings/LangManager.h"
#include "settings/LangText.h"
#include "settings/ui/LangWidgets.h"
#include "upgrade/Bootloader40DataManager.h"
#include "upgrade/Upgrader40Logic.h"
#include "widgets/Dialogs.h"

namespace {

// The application's start after the reset, and the way back into the bootloader.
constexpr int kAfterResetMs = 900;
constexpr int kAfterGotoMs = 100;
// The bar always runs 0..100; ShowProgress scales done/total into it.
constexpr int kProgressMax = 100;

// Looks up the translated text for key, falling back to the built-in text.
QString Lang(const char* key, const char* builtIn) {
    return QString::fromStdString(lang::Text(key, builtIn));
}
QString Str(const std::string& s) { return QString::fromStdString(s); }

QPushButton* Button(const char* name, const char* text, QWidget* parent) {
    auto* button = new QPushButton(QString::fromUtf8(text), parent);
    button->setObjectName(QString::fromLatin1(name));
    // Without auto-default a focused button does not become the dialog's default, so Enter does
    // not press it.
    button->setAutoDefault(false);
    return button;
}

QLabel* Label(const char* name, const char* text, QWidget* parent) {
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

QLineEdit* ReadOnly(const char* name, const char* text, QWidget* parent) {
    auto* edit = new QLineEdit(QString::fromUtf8(text), parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setReadOnly(true);
    return edit;
}

QGroupBox* Group(const char* name, const char* caption, QWidget* parent) {
    auto* box = new QGroupBox(QString::fromUtf8(caption), parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

// Blocks the calling thread; installed as the hooks' Wait, it runs inside link jobs.
void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace

TFormUpgrader::TFormUpgrader(session::TLink& link, QWidget* parent) : QDialog(parent), link_(link) {
    setObjectName(QStringLiteral("FormUpgrader"));
    setWindowTitle(QStringLiteral("Upgrader"));
    setModal(true);
    // Build must run before the connections, which use the widget pointers it sets.
    Build();
    connect(btBConnect_, &QPushButton::clicked, this, [this] { BtBConnectClick(); });
    connect(btnLoadData_, &QPushButton::clicked, this, [this] { BtnLoadDataClick(); });
    connect(btnUpdate_, &QPushButton::clicked, this, [this] { BtnUpdateClick(); });
    // Close goes through done(), so it is refused while busy and leaves the bootloader first.
    connect(btnClose_, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
    // Applied after Build so every named widget already exists.
    langui::ApplyWindowSection(LM(), this);
}

TFormUpgrader::~TFormUpgrader() = default;

void TFormUpgrader::Build() {
    auto* layout = new QVBoxLayout(this);

    auto* port = new QHBoxLayout;
    lblComm_ = Label("LblComm", "&COMM:", this);
    cmbCommNo_ = new QComboBox(this);
    cmbCommNo_->setObjectName(QStringLiteral("CmBCommNo"));
    // The buddy makes the label's Alt shortcut focus the combo box.
    lblComm_->setBuddy(cmbCommNo_);
    btnOpen_ = Button("BtnOpen", "&Open", this);
    btBConnect_ = Button("BtBConnect", "Connect", this);
    port->addWidget(lblComm_);
    port->addWidget(cmbCommNo_);
    port->addWidget(btnOpen_);
    port->addStretch();
    port->addWidget(btBConnect_);
    layout->addLayout(port);

    auto* versions = new QHBoxLayout;
    auto* boot = Group("PnlBootloaderVer", "Bootloader Version:", this);
    auto* bootLayout = new QVBoxLayout(boot);
    lblBootloaderVer_ = Label("LblBootloaderVer", "-", boot);
    lblBootloaderVer_->setAlignment(Qt::AlignCenter);
    bootLayout->addWidget(lblBootloaderVer_);
    auto* device = Group("PnlFirmwareVer", "Device Version:", this);
    auto* deviceLayout = new QVBoxLayout(device);
    lblFirmwareVer_ = Label("LblFirmwareVer", "-", device);
    lblFirmwareVer_->setAlignment(Qt::AlignCenter);
    deviceLayout->addWidget(lblFirmwareVer_);
    versions->addWidget(boot);
    versions->addWidget(device);
    layout->addLayout(versions);

    auto* file = new QGridLayout;
    btnLoadData_ = Button("BtnLoadData", "Open &file ...", this);
    // Only Show enables it, once the view reports the controller in its bootloader.
    btnLoadData_->setEnabled(false);
    file->addWidget(btnLoadData_, 0, 0);
    auto* fileName = Label("LblFileName", "File name: ", this);
    edtFileName_ = ReadOnly("EdtFileNameName", "---", this);
    file->addWidget(fileName, 1, 0);
    file->addWidget(edtFileName_, 1, 1);
    file->addWidget(Label("LblDescDevice", "Device:", this), 2, 0);
    edtDescDevice_ = ReadOnly("EdtDescDevice", "-", this);
    file->addWidget(edtDescDevice_, 2, 1);
    file->addWidget(Label("LblDescFile", "File:", this), 3, 0);
    edtDescFile_ = ReadOnly("EdtDescFile", "-", this);
    file->addWidget(edtDescFile_, 3, 1);
    layout->addLayout(file);

    // Every update writes the default settings: the box stays checked and out of reach.
    chbWriteDefaults_ = new QCheckBox(QStringLiteral("Write default settings (update data)"), this);
    chbWriteDefaults_->setObjectName(QStringLiteral("ChBWriteDefaultSettings"));
    chbWriteDefaults_->setChecked(true);
    chbWriteDefaults_->hide();
    layout->addWidget(chbWriteDefaults_);

    pnlUpdate_ = new QWidget(this);
    pnlUpdate_->setObjectName(QStringLiteral("PnlUpdate"));
    auto* update = new QVBoxLayout(pnlUpdate_);
    update->setContentsMargins(0, 0, 0, 0);
    btnUpdate_ = Button("BtnUpdate", "Update firmware", pnlUpdate_);
    // Show enables it only when a file is loaded and the controller is in its bootloader.
    btnUpdate_->setEnabled(false);
    update->addWidget(btnUpdate_);
    update->addWidget(Label("LblProgress", "Progress", pnlUpdate_));
    prBProgram_ = new QProgressBar(pnlUpdate_);
    prBProgram_->setObjectName(QStringLiteral("PrBProgram"));
    prBProgram_->setRange(0, kProgressMax);
    prBProgram_->setValue(0);
    update->addWidget(prBProgram_);
    layout->addWidget(pnlUpdate_);

    // The service panel holds the frame trace; it is not offered to the user.
    auto* service = Group("PnlService", "Service", this);
    auto* serviceLayout = new QVBoxLayout(service);
    memoDump_ = new QPlainTextEdit(service);
    memoDump_->setObjectName(QStringLiteral("MemoDump"));
    memoDump_->setReadOnly(true);
    // Beyond 5000 lines the oldest are dropped.
    memoDump_->setMaximumBlockCount(5000);
    serviceLayout->addWidget(memoDump_);
    service->setEnabled(false);
    service->hide();
    layout->addWidget(service);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    btnClose_ = Button("BtnClose", "Close", this);
    bottom->addWidget(btnClose_);
    layout->addLayout(bottom);
    setMinimumWidth(460);
}

// Hides the port choice and Open, leaving Connect as the only port control.
void TFormUpgrader::HidePortControls() {
    lblComm_->hide();
    cmbCommNo_->hide();
    btnOpen_->hide();
}

// The DataFolder callback wins when set; otherwise the configured data folder is used.
std::string TFormUpgrader::Folder() const { return DataFolder ? DataFolder() : AppConfig().DataFolder; }

void TFormUpgrader::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    btnLoadData_->setFocus();
}

// ---- Hooks: the link thread's side hands everything the user sees to this window's thread.

void TFormUpgrader::Trace(const QString& line) { memoDump_->appendPlainText(line); }

void TFormUpgrader::ShowProgress(int done, int total) {
    // Multiplied in long long before dividing, so done 10 of total 13 shows 1000 / 13 = 76; a zero
    // total shows 0.
    prBProgram_->setValue(total > 0 ? static_cast<int>(static_cast<long long>(done) * kProgressMax / total)
                                    : 0);
}

upgrade::TUpgradeHooks TFormUpgrader::Hooks(session::TJobContext& c) {
    upgrade::TUpgradeHooks hooks;
    // Trace and progress are called from the job's side: they copy their values and queue the
    // drawing to this window's thread.
    hooks.Trace = [this](const std::string& line) {
        QMetaObject::invokeMethod(
            this, [this, text = Str(line)] { Trace(text); }, Qt::QueuedConnection);
    };
    hooks.Progress = [this](int done, int total) {
        QMetaObject::invokeMethod(
            this, [this, done, total] { ShowProgress(done, total); }, Qt::QueuedConnection);
    };
    // The context is captured by reference, so these hooks must not outlive the job they were made
    // for. Only the device-update question has a built-in fallback; any other missing key shows
    // the key itself.
    hooks.Ask = [&c](const std::string& key) {
        const std::string text = lang::Text(
            key, key == "strQuestUpdProgramDevice" ? "Czy zaktualizować oprogramowanie sterownika?" : key);
        return c.Ask([&text] { return dialogs::AskYesNo(Str(text)); });
    };
    hooks.Show = [&c](const std::string& text, upgrade::TMessageCaption) {
        // Both captions end as the application's title: a box without a caption of its own has it.
        c.Ask([&text] { dialogs::ShowWarning(Str(text)); });
    };
    hooks.Wait = Sleep;
    return hooks;
}

bool TFormUpgrader::TakeBackup(session::TJobContext& c, const upgrade::TUpgradeHooks& hooks,
                               const std::string& dataFolder) {
    // The controller waits in its bootloader: its application is started to read the settings,
    // then sent back, as the connection sequence does to read its identity.
    upgrade::Bootloader40Manager().ResetDevice();
    // The wait gives the restarted application time to come up before its version is read.
    hooks.Wait(kAfterResetMs);
    TDataManager& manager = c.Manager();
    config::TReadResult read;
    // Without a version the settings are not read, and "version" becomes the reason shown to the
    // user.
    if (!manager.ReadVersion()) {
        read.Ok = false;
        read.Failed = "version";
    } else {
        read = config::ReadForFile(manager);
    }
    // The serial is taken only from a complete read; otherwise it stays empty.
    const std::string serial = read.Ok ? manager.SerialText() : std::string();
    const TZefroData record = c.Data();
    // The controller is sent back to the bootloader before saving and whatever the read gave, so
    // the erase that follows finds it there.
    upgrade::UpgraderLogic().GotoBootloader();
    hooks.Wait(kAfterGotoMs);

    std::string error = read.Failed;
    if (read.Ok) {
        std::filesystem::path written;
        // A saved backup records its path in backupPath_ and lets the erase go ahead without
        // asking.
        if (SaveRecordBackup(record, serial, dataFolder, error, &written)) {
            backupPath_ = written;
            return true;
        }
    }
    const QString question =
        Lang("strUpdBackupFailed", "Nie udało się zapisać kopii ustawień sterownika przed aktualizacją.") +
        QStringLiteral("\n") + Str(error) + QStringLiteral("\n\n") +
        Lang("strQuestUpdWithoutBackup", "Aktualizacja skasuje ustawienia sterownika. Czy kontynuować?");
    // With no backup, the user's answer decides whether the update continues.
    return c.Ask([&question] { return dialogs::AskYesNo(question); });
}

// ---- Refreshes

void TFormUpgrader::Show(const upgrade::TUpgraderView& view) {
    view_ = view;
    lblBootloaderVer_->setText(Str(view.BootloaderVersion));
    lblFirmwareVer_->setText(Str(view.FirmwareVersion));
    edtDescDevice_->setText(Str(view.DeviceDescription));
    edtDescFile_->setText(Str(view.FileDescription));
    btnLoadData_->setEnabled(view.InBootloader);
    // Update needs both a loaded file and the bootloader; Load needs only the bootloader.
    btnUpdate_->setEnabled(file_.has_value() && view.InBootloader);
}

// ---- Operations

bool TFormUpgrader::Connect() {
    const upgrade::TUpgradeResult r = link_.Run([this](session::TJobContext& c) {
        return upgrade::ConnectToBootloader(c.Manager().Port(), Hooks(c));
    });
    Show(r.View);
    // After a failed connect, focus returns to Connect for another try.
    if (!r.Ok) btBConnect_->setFocus();
    return r.Ok;
}

void TFormUpgrader::BtBConnectClick() {
    if (busy_) return;
    // Connect needs OnConnect set by the owner; without it only an error is shown.
    if (!OnConnect) {
        dialogs::ShowError(QStringLiteral(
            "FormUpgrader.OnConnect should point to the procedure that would reset current COM port"));
        return;
    }
    OnConnect();
    Connect();
}

void TFormUpgrader::BtnLoadDataClick() {
    if (busy_) return;
    // Opening a file always reconnects first, and stops if that fails.
    if (!Connect()) return;
    const QString path = ChooseFile ? ChooseFile()
                                    : QFileDialog::getOpenFileName(this, QString(), Str(Folder()),
                                                                   QStringLiteral("Upgrade files (*.upg)"));
    // A cancelled choice returns here and keeps any file already loaded.
    if (path.isEmpty()) return;
    // The old file is dropped before reading, so a failed read leaves none and the reset view
    // disables Update.
    file_.reset();
    edtFileName_->setText(path);
    prBProgram_->setValue(0);
    std::string message;
    std::optional<upgrade::TUpgradeFile> file = upgrade::ReadUpgradeFile(path.toStdString(), message);
    if (!file) {
        dialogs::ShowWarning(Str(message));
        Show(upgrade::View());
        return;
    }
    file_ = std::move(file);
    const upgrade::TUpgradeResult r = link_.Run(
        [this](session::TJobContext& c) { return upgrade::OfferFile(c.Manager().Port(), *file_, Hooks(c)); });
    Show(r.View);
}

void TFormUpgrader::BtnUpdateClick() {
    if (busy_ || !file_) return;
    busy_ = true;
    setCursor(Qt::WaitCursor);
    pnlUpdate_->setEnabled(false);
    // The checkbox is read here on the window's thread and handed to the job by value.
    const bool writeDefaults = chbWriteDefaults_->isChecked();
    // Cleared so that backupPath_ afterwards names only this run's backup.
    backupPath_.clear();
    const std::string folder = Folder();
    const upgrade::TUpgradeResult r = link_.Run([this, writeDefaults, &folder](session::TJobContext& c) {
        upgrade::TUpgradeHooks hooks = Hooks(c);
        // The hook captures a copy of hooks taken before BeforeErase was set, and folder by
        // reference, which lives until Run returns.
        hooks.BeforeErase = [this, &c, hooks, &folder] { return TakeBackup(c, hooks, folder); };
        return upgrade::RunUpdate(c.Manager().Port(), *file_, hooks, writeDefaults);
    });
    // The trace and the progress that the job queued are drawn before the window is given back.
    QCoreApplication::processEvents();
    Show(r.View);
    // A failed run leaves updated_ as it was.
    if (r.Ok) updated_ = true;
    pnlUpdate_->setEnabled(true);
    unsetCursor();
    busy_ = false;
}

void TFormUpgrader::done(int result) {
    // Closing is refused while an update runs; otherwise a controller still in its bootloader is
    // sent out of it before the dialog closes.
    if (busy_) return;
    if (upgrade::View().InBootloader)
        link_.Run(
            [this](session::TJobContext& c) { upgrade::LeaveBootloader(c.Manager().Port(), Hooks(c)); });
    QDialog::done(result);
}
