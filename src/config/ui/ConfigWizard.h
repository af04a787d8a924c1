#pragma once
// TConfigWizard: the page "Asystent konfiguracji (F3)" (firmware 0x30). Seven steps in the page
// control PgCConfWizard: engine data, gas installation, switch-over conditions, advanced options,
// verification at idle, the idle autocalibration (a step the window hosts) and the closing page.
// Entering a step reads the configuration fresh and shows it; "DALEJ" writes it back and moves on;
// the progress is recorded in the controller's markers. The controls are bound to configuration
// keys (FieldControls), the wizard's own rules are in config/Wizard.h.

#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "config/ConfigWrite.h"
#include "config/ui/FieldControls.h"
#include "widgets/Page.h"

class QGridLayout;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class TPageControl;
class TWizardLiveDisplays;
class TFormPicture;
namespace session {
class TLink;
}

class TConfigWizard : public QWidget, public TPage {
public:
    explicit TConfigWizard(session::TLink& link, QWidget* parent = nullptr);
    ~TConfigWizard() override;

    // The wizard page entered: the shown step is entered.
    void Enter() override;
    // A poll while the page shows: the step's live values (and the hosted step's).
    void Refresh(const session::TPageValues& values) override;
    // Leaving the wizard page: the shown step's unsaved changes are asked about.
    bool CanLeave(bool modified) override;
    // "ZAPISZ": the configuration written (beep while an autocalibration runs); true when written.
    bool Write() override;
    void Fill() override;
    void Clear() override;
    void SetLocked(bool locked) override { locked_ = locked; }
    void LanguageChanged() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

public:
    // The autocalibration step on page 5: its content and its page.
    void HostAutocalStep(QWidget* content, TPage* page);
    // The step shown now (objectName of its sheet).
    std::string CurrentStep() const;
    TPageControl* Steps() const { return steps_; }
    int Level() const { return level_; }
    // "Widok zaawansowany": the controls of the advanced view shown or hidden.
    void SetAdvancedView(bool on);
    // The injector models offered, by code.
    void SetInjectorCodes(std::span<const uint8_t> codes);
    // The pressure sensors offered, by code.
    void SetPressureSensorCodes(std::span<const uint8_t> codes);
    // The count list for the hardware's channels.
    void RebuildCountList(uint8_t injHW);
    // The controls' choices as the write takes them.
    config::TConfigChoices Choices() const;

    // "DALEJ", "WSTECZ", "ODCZYTAJ".
    void Next();
    void Prev();
    void Read();

    // ---- Hooks of the main window (each may stay empty)
    std::function<void(bool)> SetPollTimerActive;
    std::function<bool()> PollTimerActive;
    std::function<void(bool)> SetModified;  // the change marker
    std::function<bool()> IsModified;
    std::function<bool()> AutocalBusy;  // an autocalibration runs
    // Yes to the injector-change question, after the configuration was written: the standard model
    // of the new injector written.
    std::function<void()> WriteStandardModel;
    // The adaptation box of the model page (ticked or not; empty: the controller's state is kept).
    std::function<std::optional<bool>()> AdaptationBox;
    // The pressure sensor shown (code 0: none): the readings page's info text, the model page's
    // adaptation tab (not for code 1).
    std::function<void(uint8_t code, const QString& info)> PressureSensorChanged;
    // The quick settings and the closing page's buttons; a button whose hook is empty stays off.
    std::function<void()> LoadFile;          // "Odczyt z pliku..."
    std::function<void()> FactorySettings;   // "Ustawienia fabryczne"
    std::function<void()> Upgrade;           // "Aktualizacja sterownika"
    std::function<void()> OpenDocs;          // "Dokumentacja..."
    std::function<void()> SaveFile;          // "Zapis do pliku..."
    std::function<void()> CollectPetrolMap;  // "ZBIERZ MAPĘ BENZYNY"

    // The hooks are set: their buttons follow them.
    void HooksSet();

private:
    void Build();
    QWidget* BuildEngine(QWidget* sheet);
    QWidget* BuildStepPage(int page, QWidget* sheet);
    QWidget* BuildVerify(QWidget* sheet);
    QWidget* BuildFinish(QWidget* sheet);
    void AlignLabelColumns();
    void ConnectHandlers();
    // The rules between controls (ConfigWizardRules.cpp).
    void ConnectRules();
    void ApplyRules();
    void ApplyBoxRule(std::string_view box);
    void ApplyEmulatorRule();
    void ApplyRpmWireRule();
    void PressureSensorChosen();        // a sensor chosen by the user
    void ApplyPressureSensorEffects();  // what follows from the sensor shown
    void ShowEngineNotes();             // horse power and the suggested nozzle
    void DetectInjSystem();             // "Wykryj"
    void SwitchValve();                 // the valve switch
    // The photo buttons: one picture window for the item of the list beside the button that is down.
    void ConnectPhotos();
    void ShowPhoto();
    void OpenLevelSensor();  // "Konfiguracja..."
    // Another gas injector chosen: the standard model offered (written after the configuration),
    // and from revision D the stored injector corrections offered to be cleared.
    void InjectorChosen();

    bool StepChanging(QWidget* from, QWidget* to);
    void StepChanged(QWidget* sheet);
    void EnterStep(int page);
    void FillControls();
    void ShowButtons();
    void ShowFinishLabels();
    void ShowSummaries();
    void Edited();
    bool WriteMarkers();
    bool Unlocked() const;

    session::TLink& link_;
    config::TFieldControls fields_;
    TPageControl* steps_ = nullptr;
    TPage* autocalPage_ = nullptr;
    bool locked_ = false;
    bool filling_ = false;
    int level_ = 6;
    bool startPending_ = false;          // a connection asks for the start page on the next entry
    bool standardModelPending_ = false;  // the standard model follows the next write
    std::vector<QWidget*> sheets_;
    std::vector<std::pair<int, QGridLayout*>> labelGrids_;  // the steps' grids, by page
    std::vector<QPlainTextEdit*> memos_;                    // pages 1 to 4
    QPushButton* prev_ = nullptr;
    QPushButton* next_ = nullptr;
    QPushButton* read_ = nullptr;
    QPushButton* write_ = nullptr;
    QLabel* counter_ = nullptr;
    QLabel* finishWarning_ = nullptr;
    TWizardLiveDisplays* liveInstallation_ = nullptr;
    TWizardLiveDisplays* liveVerification_ = nullptr;
    QPushButton* valve_ = nullptr;
    TFormPicture* picture_ = nullptr;
    std::vector<QLabel*> finishLabels_;
};
