#pragma once
// TFormInjTest: the gas injector test window "Test wtryskiwaczy gazowych". It starts and stops the
// controller's injector test for the checked injectors, follows it (progress, the injector under
// test, the cycle bars), grades the result and proposes a correction per injector, and reads,
// zeroes and writes the controller's per-injector gas corrections, into which the proposals can be
// copied. A watchdog stops the test when the manifold pressure moves (the engine's load changed).
// Modal; it talks to the controller through jobs on the link and reads the link's snapshot.

#include <QDialog>

#include <array>
#include <cstdint>
#include <optional>

#include "diagnostics/InjectorTest.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTimer;
class QToolButton;
class TChangeHelper;
class TPaintShape;
namespace session {
class TLink;
}

// The bars of the test: one row per injector, Series1 (the cycle values, green, with their values)
// drawn, Series26 (the time values, red) kept but inactive.
class TInjTestChart : public QWidget {
public:
    explicit TInjTestChart(QWidget* parent = nullptr);
    void Clear();
    void Add(int injector, double cycleValue, double timeValue);  // injector 1..8
    const std::array<double, MaxCylinders>& Series1() const { return series1_; }
    const std::array<double, MaxCylinders>& Series26() const { return series26_; }
    int Count() const { return count_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::array<double, MaxCylinders> series1_{};
    std::array<double, MaxCylinders> series26_{};
    int count_ = 0;  // rows drawn
};

class TFormInjTest : public QDialog {
public:
    // FormCreate: the controls, the mask of the controller's injectors, the correction table read,
    // the first refresh; the refresh timer runs. The window takes the loaded language file's
    // "[FormInjTest]" section as it is made.
    explicit TFormInjTest(session::TLink& link, QWidget* parent = nullptr);
    ~TFormInjTest() override;

    // BtnShowTestFormClick: nothing unless the controller is unlocked; otherwise the window is made,
    // centred, shown modally with mainWindow hidden meanwhile (shown again afterwards), and freed.
    static void Open(session::TLink& link, QWidget* mainWindow);

    // The refresh: the test's reads (with a link) and the redraw.
    void InjTestRefresh();
    // One tick of TimerInjectorsEfficiencyTest: the blink toggles, then a refresh whose reads are
    // posted on the link (one at a time).
    void TimerInjectorsEfficiencyTestTimer();
    // One tick of TimerCheckingPcol: a manifold pressure read; a move of more than 10 raw units from
    // the value at the start stops the test and says why.
    void TimerCheckingPcolTimer();
    // Grades the counts and shows the proposals; the grade.
    diagnostics::EInjTestGrade InjTestEvaluate();
    void InjTestLayoutCylinders();
    void InjTestSetModified(bool modified);

    void BtnStartTestClick();
    void BtnCloseClick();
    void BtBSetAllCylindersActiveClick();
    void BtBSetAllCylindersInactiveClick();
    void BtBClearGasInjCorrTabClick();
    void BtBReadGasInjCorrTabClick();
    // True when the controller confirmed the table.
    bool BtBWriteGasInjTabClick();
    void BtBCopyCorrToDeviceClick();

    bool InjTestRunning() const { return running_; }
    bool Modified() const;
    int Cylinders() const { return cylinders_; }
    const diagnostics::TCorrections& CalculatedCorrections() const { return corrections_; }

    // Escape does not close the window; only "Zamknij" does.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void Build();
    QWidget* BuildTestPanel();
    QWidget* BuildCorrections();
    void Redraw(const diagnostics::TInjTestView& view, uint16_t progress);
    // A posted refresh or manifold read came back.
    void RefreshDone(uint16_t progress);
    void ManifoldRead(std::optional<uint8_t> pcol);
    // FormCloseQuery: true when the window may close (the changed table asked about).
    bool FormCloseQuery();
    void CloseWindow();
    diagnostics::TCorrTable TableValues() const;
    void SetTableValues(const diagnostics::TCorrTable& values, bool userChange);
    bool LinkOk() const;

    session::TLink& link_;
    TChangeHelper* changeHelper_ = nullptr;
    QTimer* refreshTimer_ = nullptr;
    QTimer* pcolTimer_ = nullptr;
    bool running_ = false;  // InjTestRunning
    bool blink_ = false;    // InjTestBlink
    bool layoutDone_ = false;
    bool refreshing_ = false;  // a posted refresh has not come back yet
    bool reading_ = false;     // a posted manifold read has not come back yet
    bool closing_ = false;     // the close was decided: closeEvent lets it through
    bool starting_ = false;    // BtnStartTestClick waits for the controller
    uint8_t referencePcol_ = 0;
    int cylinders_ = 0;
    std::array<uint16_t, MaxCylinders> counts_{};  // the counts last graded
    diagnostics::TCorrections corrections_{};

    std::array<TPaintShape*, MaxCylinders> markers_{};
    std::array<QCheckBox*, MaxCylinders> mask_{};
    std::array<QLabel*, MaxCylinders> proposalLabels_{};
    std::array<QLineEdit*, MaxCylinders> proposals_{};
    std::array<QLabel*, MaxCylinders> tableLabels_{};
    std::array<QSpinBox*, MaxCylinders> table_{};
    QWidget* maskPanel_ = nullptr;
    QGroupBox* deviceCorrection_ = nullptr;
    TInjTestChart* chart_ = nullptr;
    QPushButton* startButton_ = nullptr;
    QProgressBar* gauge_ = nullptr;
    QWidget* resultPanel_ = nullptr;
    QLabel* result_ = nullptr;
    QToolButton* allActive_ = nullptr;
    QToolButton* allInactive_ = nullptr;
    QPushButton* copyButton_ = nullptr;
    QPushButton* readButton_ = nullptr;
    QPushButton* writeButton_ = nullptr;
    QPushButton* clearButton_ = nullptr;
    QPushButton* closeButton_ = nullptr;
};
