#pragma once
// TFormAbout: the about window. It shows the program's version texts and, with a controller, the
// controller's version, compile time and serial number; clicking the icon copies all of it.

#include <QDialog>
#include <functional>
#include <string>

#include "widgets/VersionInfo.h"

class QLabel;
class QPushButton;
class TDataManager;

// What the about window shows of the controller.
struct TAboutDevice {
    bool Present = false;     // a controller is identified
    std::string Version;      // VersionText
    std::string CompileTime;  // compile date + " " + compile time
    std::string Serial;       // SerialText
};

// Reads the controller's compile information and identification again and takes its texts.
// Without an identified controller nothing is sent and nothing is present.
TAboutDevice ReadAboutDevice(TDataManager& manager);

// The texts of the value labels.
struct TAboutTexts {
    std::string ProductName;  // product name + " " + file description
    std::string FileVersion;
    std::string BuildDate;
    std::string DeviceVersion;
    std::string CompilationTime;
    std::string Serial;
};
TAboutTexts MakeAboutTexts(const TVersionInfo& version, const TAboutDevice& device,
                           const std::string& unknown);

// The captions in front of the values, as currently translated.
struct TAboutCaptions {
    std::string FileVersion = "Wersja programu:";
    std::string BuildDate = "Z dnia:";
    std::string DeviceVersion = "Odczytana wersja urządzenia:";
    std::string Serial = "SN:";
};
// The five lines the icon copies, separated by line feeds.
std::string AboutClipboardText(const TAboutCaptions& captions, const TAboutTexts& texts);

class TFormAbout : public QDialog {
public:
    // The window takes the loaded language file's "[FormAbout]" section as it is made.
    explicit TFormAbout(QWidget* owner = nullptr);

    // Where the controller's texts come from (the main window reads them on its link thread);
    // unset: no controller.
    std::function<TAboutDevice()> ReadDevice;
    // The language folder that may hold the logo "_data.reg" (a JPEG picture); by default
    // the language manager's.
    std::string LangFolder;

    // Fills the window as it is shown: icon, controller texts, logo, version texts.
    void Refresh();
    // Puts the five lines on the clipboard and says so (what a click on the icon does).
    void CopyToClipboard();
    const TAboutTexts& Texts() const { return texts_; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* Caption(const char* name, const char* text);
    void LoadLogo();

    TAboutTexts texts_;
    QLabel* imgIco_;
    QLabel* verProductName_;
    QLabel* verFileVersion_;
    QLabel* verInternalName_;
    QLabel* verDeviceVersion_;
    QLabel* verCompilationTime_;
    QLabel* verSN_;
    QLabel* imageLogo_;
    QLabel* lblFileVersion_;
    QLabel* lblInternalName_;
    QLabel* lblDeviceVersion_;
    QLabel* lblSN_;
    QPushButton* btnOK_;
};
