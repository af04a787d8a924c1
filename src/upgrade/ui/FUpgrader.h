#pragma once
// TFormUpgrader: the firmware update window. It connects to the controller's bootloader, offers an
// upgrade file from the user's data folder, and runs the update with its progress bar and frame
// trace. Every exchange with the controller is a job on the link thread; the trace, the progress,
// the questions and the messages come back to this window's thread, which keeps painting.
//
// The update erases the controller's settings, so before the first erase the window reads them
// and keeps them as an automatic backup (.ddf in the backup folder, named by the serial text and
// the time); when that fails the user decides whether to go on. The upgrade start offers to write
// the backup back once the controller runs its new firmware.

#include <QDialog>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "upgrade/Upgrade.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QComboBox;
class QWidget;

namespace session {
class TLink;
class TJobContext;
}  // namespace session

class TFormUpgrader : public QDialog {
public:
    explicit TFormUpgrader(session::TLink& link, QWidget* parent = nullptr);
    ~TFormUpgrader() override;

    // The main window's re-identification, run by "Connect" before the connection sequence.
    std::function<void()> OnConnect;
    // The upgrade file the open dialog would return (empty: cancelled). Unset: the dialog.
    std::function<QString()> ChooseFile;
    // The user's data folder (the open dialog's start, the backups' base).
    std::function<std::string()> DataFolder;

    // The connection sequence (also run by the upgrade start before the window shows).
    bool Connect();
    // Opened from the main window: the port controls are not offered.
    void HidePortControls();

    // The buttons.
    void BtBConnectClick();
    void BtnLoadDataClick();
    void BtnUpdateClick();

    bool Busy() const { return busy_; }
    // An update finished successfully in this window.
    bool Updated() const { return updated_; }
    // The automatic backup of the last update (empty: none was written).
    const std::filesystem::path& BackupPath() const { return backupPath_; }

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Build();
    // The hooks of one operation, for a job running on the link thread.
    upgrade::TUpgradeHooks Hooks(session::TJobContext& c);
    // BeforeErase: back into the application, its settings read, back into the bootloader; the
    // backup written; on a failure the user's answer.
    bool TakeBackup(session::TJobContext& c, const upgrade::TUpgradeHooks& hooks,
                    const std::string& dataFolder);
    void Trace(const QString& line);
    void ShowProgress(int done, int total);
    void Show(const upgrade::TUpgraderView& view);
    std::string Folder() const;

    session::TLink& link_;
    std::optional<upgrade::TUpgradeFile> file_;
    upgrade::TUpgraderView view_;
    std::filesystem::path backupPath_;
    bool busy_ = false;
    bool updated_ = false;

    QLabel* lblComm_ = nullptr;
    QComboBox* cmbCommNo_ = nullptr;
    QPushButton* btnOpen_ = nullptr;
    QPushButton* btBConnect_ = nullptr;
    QLabel* lblBootloaderVer_ = nullptr;
    QLabel* lblFirmwareVer_ = nullptr;
    QPushButton* btnLoadData_ = nullptr;
    QLineEdit* edtFileName_ = nullptr;
    QLineEdit* edtDescDevice_ = nullptr;
    QLineEdit* edtDescFile_ = nullptr;
    QCheckBox* chbWriteDefaults_ = nullptr;
    QWidget* pnlUpdate_ = nullptr;
    QPushButton* btnUpdate_ = nullptr;
    QProgressBar* prBProgram_ = nullptr;
    QPushButton* btnClose_ = nullptr;
    QPlainTextEdit* memoDump_ = nullptr;
};
