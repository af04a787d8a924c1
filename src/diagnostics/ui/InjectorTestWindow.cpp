/*
 * Runs a gas injector test on the controller through a session link in a modal window, draws
 * per-injector results as bars, grades them into a verdict with proposed corrections, and edits
 * the controller's stored correction table. A one-second timer posts status reads to the link and
 * redraws from the link's record when each read comes back. A 100 ms watchdog runs only while a
 * test runs: it posts manifold reads and stops the test when the load moves away from the
 * reference taken at start. The flags refreshing_ and reading_ keep at most one posted read of
 * each kind outstanding, and QPointer keeps late callbacks from touching a destroyed window. The
 * window closes only through its close button, which stops the test, settles unsaved table edits
 * and sets closing_ so closeEvent lets the close through.
 */
#include "diagnostics/ui/InjectorTestWindow.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "session/link/Link.h"
#include "settings/LangManager.h"
#include "settings/LangText.h"
#include "settings/ui/LangWidgets.h"
#include "widgets/ChangeHelper.h"
#include "widgets/Common.h"
#include "widgets/Dialogs.h"
#include "widgets/Page.h"
#include "widgets/PaintShape.h"

namespace dg = diagnostics;

namespace {

// Period of the status refresh, which also sets the marker blink rate, since blink_ flips once per
// tick.
constexpr int kRefreshMs = 1000;
// Period of the load watchdog that runs while a test is in progress.
constexpr int kWatchdogMs = 100;
constexpr int kMarkerSize = 16;
constexpr int kChartWidth = 320;
constexpr int kChartRowHeight = 26;
constexpr int kChartLabelWidth = 22;
constexpr int kValueMargin = 48;  // room right of the longest bar for its value

const QColor kGreen(0x00, 0x80, 0x00);
const QColor kRed(0xFF, 0x00, 0x00);

// Passes the key and its Polish fallback text to lang::Text and converts the result for Qt.
QString Text(const char* key, const char* polish) { return QString::fromStdString(lang::Text(key, polish)); }

// Builds numbered object names, e.g. Name("ChB", 3) gives "ChB3".
QString Name(const char* prefix, int i) { return QString::fromLatin1(prefix) + QString::number(i); }

// Sets the object name and returns the same pointer, so a widget can be made and named in one
// expression.
template <typename T>
T* Named(T* widget, const QString& name) {
    widget->setObjectName(name);
    return widget;
}

QPushButton* Button(const char* name, const char* text, QWidget* parent) {
    auto* button = Named(new QPushButton(QString::fromUtf8(text), parent), QString::fromLatin1(name));
    button->setAutoDefault(false);  // Enter starts nothing
    return button;
}

QToolButton* ToolButton(const char* name, const char* text, const char* hint, QWidget* parent) {
    auto* button = Named(new QToolButton(parent), QString::fromLatin1(name));
    button->setText(QString::fromUtf8(text));
    button->setToolTip(QString::fromUtf8(hint));
    return button;
}

// A value as the chart's marks show it: "#,##0.#".
QString MarkText(double value) {
    // The English locale fixes a comma for grouping and a dot for decimals whatever the system
    // locale is. For example, 1234.5 gives "1,234.5", and 12.0 gives "12.0", which the chop turns
    // into "12".
    QString text = QLocale(QLocale::English).toString(value, 'f', 1);
    if (text.endsWith(QStringLiteral(".0"))) text.chop(2);
    return text;
}

// Shows the main window again however the test window ends.
struct TShowAgain {
    QWidget* Window;
    ~TShowAgain() {
        if (Window) Window->show();
    }
};

}  // namespace

// ---- The chart

TInjTestChart::TInjTestChart(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ChartGasEfficiencyTest"));
    // The height gives one kChartRowHeight row per possible cylinder, so the bars line up with the
    // markers and check boxes beside them.
    setMinimumSize(kChartWidth, kChartRowHeight * MaxCylinders);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
}

void TInjTestChart::Clear() {
    // Both series go to zero and count_ to 0, so no bars are drawn until Add is called again.
    series1_.fill(0);
    series26_.fill(0);
    count_ = 0;
    update();
}

void TInjTestChart::Add(int injector, double cycleValue, double timeValue) {
    // Injector numbers are 1-based, and anything outside 1..MaxCylinders is ignored. count_
    // becomes the highest injector added, so rows below it that were never added draw zero-length
    // bars after a Clear.
    if (injector < 1 || injector > MaxCylinders) return;
    series1_[static_cast<size_t>(injector - 1)] = cycleValue;
    series26_[static_cast<size_t>(injector - 1)] = timeValue;
    count_ = std::max(count_, injector);
    update();
}

void TInjTestChart::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    // The full height is shared among MaxCylinders rows whatever count_ is, so row positions never
    // shift as bars are added.
    const double rowHeight = static_cast<double>(height()) / MaxCylinders;
    const int left = kChartLabelWidth;
    // Width left for bars after the labels and the value margin, never below 1. For example, a
    // width of 320 leaves 320-22-48 = 250.
    const int room = std::max(1, width() - left - kValueMargin);
    double top = 0;
    // The longest cycle value among the drawn rows gets the full room and the others are scaled to
    // it. With values 50 and 100 and room 250, the bars are 125 and 250. If every value is 0, top
    // stays 0 and every length is 0, which avoids a division by zero.
    for (int i = 0; i < count_; ++i) top = std::max(top, series1_[static_cast<size_t>(i)]);
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawLine(left, 0, left, height());
    for (int i = 0; i < MaxCylinders; ++i) {
        const QRectF row(0, i * rowHeight, width(), rowHeight);
        painter.setPen(Qt::black);
        painter.drawText(QRectF(0, row.top(), left - 4, rowHeight), Qt::AlignRight | Qt::AlignVCenter,
                         QString::number(i + 1));
        // Rows past count_ show only their number.
        if (i >= count_) continue;
        const double value = series1_[static_cast<size_t>(i)];
        const double length = top > 0 ? value / top * room : 0;
        // The bar fills the middle 60% of the row's height.
        const QRectF bar(left, row.top() + rowHeight * 0.2, length, rowHeight * 0.6);
        painter.fillRect(bar, kGreen);
        painter.drawText(QRectF(bar.right() + 4, row.top(), kValueMargin, rowHeight),
                         Qt::AlignLeft | Qt::AlignVCenter, MarkText(value));
    }
}

// ---- The window

TFormInjTest::TFormInjTest(session::TLink& link, QWidget* parent) : QDialog(parent), link_(link) {
    setObjectName(QStringLiteral("FormInjTest"));
    setWindowTitle(QStringLiteral("Test wtryskiwaczy gazowych"));
    setModal(true);
    // No close button: the window closes through "Zamknij" only.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // Build must come first, because the connections below use the widget pointers it sets.
    Build();

    refreshTimer_ = Named(new QTimer(this), QStringLiteral("TimerInjectorsEfficiencyTest"));
    refreshTimer_->setInterval(kRefreshMs);
    // Both timers are created stopped. The refresh timer starts at the end of the constructor, and
    // the watchdog starts only when a test is started.
    connect(refreshTimer_, &QTimer::timeout, this, [this] { TimerInjectorsEfficiencyTestTimer(); });
    pcolTimer_ = Named(new QTimer(this), QStringLiteral("TimerCheckingPcol"));
    pcolTimer_->setInterval(kWatchdogMs);
    connect(pcolTimer_, &QTimer::timeout, this, [this] { TimerCheckingPcolTimer(); });

    changeHelper_ = new TChangeHelper(this);
    // Any change the helper sees in the watched table marks the window modified. Watch is called
    // only in showEvent, so the constructor's initial read does not count as an edit.
    changeHelper_->OnModified = [this](QObject*) { InjTestSetModified(true); };

    connect(startButton_, &QPushButton::clicked, this, [this] { BtnStartTestClick(); });
    connect(closeButton_, &QPushButton::clicked, this, [this] { BtnCloseClick(); });
    connect(allActive_, &QToolButton::clicked, this, [this] { BtBSetAllCylindersActiveClick(); });
    connect(allInactive_, &QToolButton::clicked, this, [this] { BtBSetAllCylindersInactiveClick(); });
    connect(clearButton_, &QPushButton::clicked, this, [this] { BtBClearGasInjCorrTabClick(); });
    connect(readButton_, &QPushButton::clicked, this, [this] { BtBReadGasInjCorrTabClick(); });
    connect(writeButton_, &QPushButton::clicked, this, [this] { BtBWriteGasInjTabClick(); });
    connect(copyButton_, &QPushButton::clicked, this, [this] { BtBCopyCorrToDeviceClick(); });

    // Made after the language was loaded: the loaded file's section applies now.
    langui::ApplyWindowSection(LM(), this);

    // FormCreate: the controller's injectors are checked, the table read, the test shown.
    cylinders_ = std::min<int>(link_.Record().InjSW, MaxCylinders);
    for (int i = 0; i < cylinders_; ++i) mask_[static_cast<size_t>(i)]->setChecked(true);
    // The stored table is read before the window appears, and InjTestRefresh draws the current
    // state synchronously, so the first frame is already filled in.
    BtBReadGasInjCorrTabClick();
    InjTestRefresh();
    refreshTimer_->start();
}

TFormInjTest::~TFormInjTest() {
    refreshTimer_->stop();
    pcolTimer_->stop();
}

void TFormInjTest::Build() {
    // The injectors to test.
    auto* injectors =
        Named(new QGroupBox(QStringLiteral("Testowane wtryskiwacze"), this), QStringLiteral("GrBInjectors"));
    maskPanel_ = Named(new QWidget(injectors), QStringLiteral("PnlActiveCylindersMask"));
    auto* maskLayout = new QVBoxLayout(maskPanel_);
    maskLayout->setContentsMargins(0, 0, 0, 0);
    maskLayout->setSpacing(0);
    for (int i = 1; i <= MaxCylinders; ++i) {
        auto* box =
            Named(new QCheckBox(QString::number(i), maskPanel_), Name("ChBTestActiveCylinderMask", i));
        // Tag holds this injector's bit, e.g. 4 for injector 3.
        box->setProperty("Tag", 1 << (i - 1));
        // This matches the chart's row height, so each box sits level with its marker and bar.
        box->setMinimumHeight(kChartRowHeight);
        mask_[static_cast<size_t>(i - 1)] = box;
        maskLayout->addWidget(box);
    }
    allActive_ = ToolButton("BtBSetAllCylindersActive", "+", "Zaznacz wszystkie", injectors);
    allInactive_ = ToolButton("BtBSetAllCylindersInactive", "-", "Odznacz wszystkie", injectors);
    auto* allRow = new QHBoxLayout;
    allRow->addWidget(allActive_);
    allRow->addWidget(allInactive_);
    auto* injectorsLayout = new QVBoxLayout(injectors);
    injectorsLayout->addWidget(maskPanel_);
    injectorsLayout->addLayout(allRow);

    // Start, progress and the result.
    startButton_ = Button("BtnStartTest", "START", this);
    startButton_->setMinimumHeight(40);
    gauge_ = Named(new QProgressBar(this), QStringLiteral("GaugeInjTest"));
    gauge_->setRange(0, 100);
    // Its room stays while it is hidden, so the window keeps its size as the test starts and ends.
    QSizePolicy keep = gauge_->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    gauge_->setSizePolicy(keep);
    gauge_->hide();
    resultPanel_ = Named(new QWidget(this), QStringLiteral("PnlTestResultLabel"));
    result_ = Named(new QLabel(resultPanel_), QStringLiteral("LblTestResult"));
    QFont bold = result_->font();
    bold.setBold(true);
    bold.setPointSize(bold.pointSize() + 2);
    result_->setFont(bold);
    result_->setAlignment(Qt::AlignCenter);
    result_->hide();
    auto* resultLayout = new QHBoxLayout(resultPanel_);
    resultLayout->addWidget(result_);
    // The panel keeps the height of one bold line plus 12 px even while the label is hidden, so
    // the window does not grow when a result appears.
    resultPanel_->setMinimumHeight(result_->fontMetrics().height() + 12);

    auto* side = new QVBoxLayout;
    side->addWidget(startButton_);
    side->addWidget(gauge_);
    side->addStretch(1);

    auto* top = new QHBoxLayout;
    top->addWidget(injectors);
    top->addWidget(BuildTestPanel(), 1);
    top->addLayout(side);

    closeButton_ = Button("BtnClose", "Zamknij", this);
    auto* closeRow = new QHBoxLayout;
    closeRow->addStretch(1);
    closeRow->addWidget(closeButton_);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(resultPanel_);
    layout->addWidget(BuildCorrections());
    layout->addLayout(closeRow);
    // The window's size follows the layout's size hint and cannot be resized by the user.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

QWidget* TFormInjTest::BuildTestPanel() {
    auto* panel = Named(new QWidget(this), QStringLiteral("PnlGasEfficiencyTest"));
    auto* markers = new QVBoxLayout;
    markers->setSpacing(0);
    for (int i = 1; i <= MaxCylinders; ++i) {
        auto* shape = Named(new TPaintShape(panel), Name("ShpActiveGasInjector", i));
        shape->SetShape(TPaintShape::TShapeType::stRoundRect);
        shape->SetBrush(kRed);
        shape->setFixedSize(kMarkerSize, kMarkerSize);
        markers_[static_cast<size_t>(i - 1)] = shape;
        auto* cell = new QWidget(panel);
        // Each marker cell is one chart row high, which keeps markers level with the bars.
        cell->setFixedHeight(kChartRowHeight);
        auto* cellLayout = new QHBoxLayout(cell);
        cellLayout->setContentsMargins(0, 0, 0, 0);
        cellLayout->addWidget(shape);
        markers->addWidget(cell);
    }
    chart_ = new TInjTestChart(panel);
    auto* layout = new QHBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(markers);
    layout->addWidget(chart_, 1);
    return panel;
}

QWidget* TFormInjTest::BuildCorrections() {
    auto* holder = new QWidget(this);
    // The proposals.
    auto* calculated = Named(new QGroupBox(QStringLiteral("Obliczone korekty"), holder),
                             QStringLiteral("GrBCalculatedCorrValues"));
    auto* calcGrid = new QGridLayout(calculated);
    // The stored table.
    deviceCorrection_ =
        Named(new QGroupBox(QStringLiteral("Zapamiętane korekty dla wtryskiwaczy gazowych"), holder),
              QStringLiteral("GrBDeviceCorrection"));
    auto* tableGrid = new QGridLayout(deviceCorrection_);
    for (int i = 1; i <= MaxCylinders; ++i) {
        const auto k = static_cast<size_t>(i - 1);
        // Four injectors go in each grid row, and each takes a label column and a field column.
        // For example, injector 6 (k = 5) goes in row 1, with its label in column 2 and its field
        // in column 3.
        const int column = (i - 1) % 4 * 2;
        const int row = (i - 1) / 4;
        const QString caption = QString::number(i) + QLatin1Char(':');
        proposalLabels_[k] = Named(new QLabel(caption, calculated), Name("LblCalculatedCorrCyl", i));
        proposals_[k] =
            Named(new QLineEdit(QStringLiteral("0%"), calculated), Name("EdtCalculatedCorrCyl", i));
        proposals_[k]->setReadOnly(true);
        // Wide enough for "-000%" plus 12 px of padding.
        proposals_[k]->setFixedWidth(proposals_[k]->fontMetrics().horizontalAdvance(QStringLiteral("-000%")) +
                                     12);
        calcGrid->addWidget(proposalLabels_[k], row, column, Qt::AlignRight);
        calcGrid->addWidget(proposals_[k], row, column + 1);

        tableLabels_[k] = Named(new QLabel(caption, deviceCorrection_), Name("LblCorrGasInj", i));
        table_[k] = Named(new QSpinBox(deviceCorrection_), Name("UpDCorrGasInj", i));
        // setValue clamps into this range, so stored or copied values outside it are shown at the
        // nearest limit.
        table_[k]->setRange(dg::GasInjCorrMin, dg::GasInjCorrMax);
        // The edit inside the up-down carries the edit's name.
        table_[k]->findChild<QLineEdit*>()->setObjectName(Name("EdtCorrGasInj", i));
        tableGrid->addWidget(tableLabels_[k], row, column, Qt::AlignRight);
        tableGrid->addWidget(table_[k], row, column + 1);
    }
    copyButton_ = Button("BtBCopyCorrToDevice", "&Przepisz korekty", calculated);
    // Row 2 sits below the two rows of injectors and spans all eight grid columns.
    calcGrid->addWidget(copyButton_, 2, 0, 1, 8, Qt::AlignRight);
    readButton_ = Button("BtBReadGasInjCorrTab", "&Odczytaj", deviceCorrection_);
    writeButton_ = Button("BtBWriteGasInjTab", "&Zapisz", deviceCorrection_);
    clearButton_ = Button("BtBClearGasInjCorrTab", "&Wyzeruj", deviceCorrection_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(readButton_);
    buttons->addWidget(clearButton_);
    buttons->addWidget(writeButton_);
    tableGrid->addLayout(buttons, 2, 0, 1, 8);

    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(calculated);
    layout->addWidget(deviceCorrection_);
    return holder;
}

void TFormInjTest::Open(session::TLink& link, QWidget* mainWindow) {
    // The window opens only when the controller record is in the unlocked state; otherwise the
    // call returns without showing anything.
    if (link.Record().LockState != LockStateUnlocked) return;
    // Declared before the window, so it is destroyed after it and the main window reappears only
    // once the test window is gone.
    TShowAgain showAgain{mainWindow};
    TFormInjTest window(link, mainWindow);
    // Sizing comes before centering so that rect() already has the final size.
    window.adjustSize();
    // Centers on the main window's screen, or on the primary screen without one. If no screen is
    // found, the window keeps its default position.
    if (const QScreen* screen = mainWindow ? mainWindow->screen() : QGuiApplication::primaryScreen())
        window.move(screen->availableGeometry().center() - window.rect().center());
    if (mainWindow) mainWindow->hide();
    // Blocks until CloseWindow calls accept. reject is empty, so Escape does not end the loop.
    window.exec();
}

void TFormInjTest::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous show events, such as a restore from the window system, only call the base class.
    // layoutDone_ makes the rest run a single time.
    if (event->spontaneous() || layoutDone_) return;
    setWindowTitle(windowTitle() + QStringLiteral(" - ") + dialogs::CurrentApplicationTitle());
    // Once, when first shown: the cylinders' controls, and the table's changes watched from now on.
    layoutDone_ = true;
    // Uses the cylinders_ set by the constructor's refresh.
    InjTestLayoutCylinders();
    // Clears any mark left by the initial read before watching begins.
    changeHelper_->SetModified(false);
    changeHelper_->Watch(deviceCorrection_);
}

bool TFormInjTest::LinkOk() const { return link_.Snapshot().Link.LinkOk; }

bool TFormInjTest::Modified() const { return changeHelper_->Modified(); }

void TFormInjTest::InjTestLayoutCylinders() {
    for (int i = 0; i < MaxCylinders; ++i) {
        const auto k = static_cast<size_t>(i);
        // Controls past cylinders_ are disabled but stay visible.
        const bool on = i < cylinders_;
        for (QWidget* w : std::initializer_list<QWidget*>{markers_[k], mask_[k], proposalLabels_[k],
                                                          proposals_[k], tableLabels_[k], table_[k]})
            w->setEnabled(on);
    }
}

void TFormInjTest::InjTestSetModified(bool modified) {
    // Without a link, neither the mark nor the write button's highlight changes in either
    // direction.
    if (!LinkOk()) return;
    changeHelper_->SetModified(modified);
    common::HighlightWriteButton(writeButton_, modified);
}

// ---- Refresh

void TFormInjTest::InjTestRefresh() {
    dg::TInjTestStatus status;
    // The read runs synchronously, and only when the link is up. Otherwise status stays
    // default-constructed and its progress is whatever that default holds.
    if (LinkOk()) status = link_.Run([](session::TJobContext& c) { return dg::ReadInjTest(c.Manager()); });
    Redraw(dg::InjTestViewOf(link_.Record()), status.Progress);
}

void TFormInjTest::TimerInjectorsEfficiencyTestTimer() {
    // The blink flips on every tick, even offline or while a read is still outstanding.
    blink_ = !blink_;
    if (!LinkOk()) {
        Redraw(dg::InjTestViewOf(link_.Record()), 0);
        return;
    }
    // Set until RefreshDone clears it, so ticks that come while a read is pending post nothing.
    if (refreshing_) return;
    refreshing_ = true;
    // Shared ownership lets the job and the completion callback use the same status independently
    // of the window's lifetime.
    auto status = std::make_shared<dg::TInjTestStatus>();
    // The window may be gone when the reads come back.
    QPointer<TFormInjTest> self(this);
    link_.Post([status](session::TJobContext& c) { *status = dg::ReadInjTest(c.Manager()); },
               [self, status] {
                   // If the window was destroyed, self is null and the result is dropped.
                   if (TFormInjTest* w = self.data()) w->RefreshDone(status->Progress);
               });
}

void TFormInjTest::Redraw(const dg::TInjTestView& view, uint16_t progress) {
    // Without a link four cylinders are assumed.
    cylinders_ = LinkOk() ? view.Cylinders : dg::InjTestOfflineCylinders;
    chart_->Clear();
    running_ = view.Running;
    startButton_->setText(running_ ? Text("strStop", "Stop") : Text("strStart", "Start"));
    common::SetPanelEnabled(maskPanel_, !running_, false);
    gauge_->setVisible(running_);
    // Progress values above 100 are shown as 100.
    if (running_) gauge_->setValue(std::min<int>(progress, 100));
    for (int i = 1; i <= cylinders_; ++i) {
        const auto k = static_cast<size_t>(i - 1);
        // UnderTest is zero-based: a value of 2 means cylinder 3, whose bars are drawn at zero
        // while it is being measured.
        const bool underTest = running_ && i == view.UnderTest + 1;
        chart_->Add(i, underTest ? 0 : dg::CycleBarValue(view.Counts[k]),
                    underTest ? 0 : dg::TimeBarValue(view.Times[k]));
        const auto colour = dg::MarkerColour(i, running_, mask_[k]->isChecked(), view.UnderTest, blink_);
        markers_[k]->SetBrush(colour == dg::EMarkerColour::Green ? kGreen : kRed);
    }
    if (!view.ResultsReady) {
        result_->hide();
        return;
    }
    const std::span<const uint16_t> counts(view.Counts.data(), static_cast<size_t>(cylinders_));
    // When every active cylinder reports InjTestNoResult, the grade is ValveCorrupted without an
    // evaluation, so the proposals and corrections_ keep their earlier values.
    const bool noResult =
        std::all_of(counts.begin(), counts.end(), [](uint16_t c) { return c == dg::InjTestNoResult; });
    // Kept for InjTestEvaluate, which reads the first cylinders_ counts.
    counts_ = view.Counts;
    const dg::EInjTestGrade grade = noResult ? dg::EInjTestGrade::ValveCorrupted : InjTestEvaluate();
    const dg::TGradeText text = dg::GradeText(grade);
    result_->setText(Text(text.Key, text.Polish));
    result_->show();
}

dg::EInjTestGrade TFormInjTest::InjTestEvaluate() {
    const dg::TInjTestEvaluation e =
        dg::InjTestEvaluate(std::span<const uint16_t>(counts_.data(), static_cast<size_t>(cylinders_)));
    // Kept for the copy button, which moves these proposals into the table.
    corrections_ = e.Corrections;
    for (int i = 0; i < cylinders_; ++i)
        proposals_[static_cast<size_t>(i)]->setText(
            QString::fromStdString(dg::CorrectionText(corrections_[static_cast<size_t>(i)])));
    return e.Grade;
}

// ---- Start, stop and the watchdog

void TFormInjTest::BtnStartTestClick() {
    // Guards against re-entry while the synchronous link calls below run, and also makes the
    // watchdog skip its ticks.
    if (starting_) return;
    starting_ = true;
    const bool warm = link_.Run([](session::TJobContext& c) { return dg::ReducerWarmEnough(c.Manager()); });
    // The check comes before both branches, so a click meant to stop the test also depends on it.
    if (!warm) {
        starting_ = false;
        dialogs::ShowWarning(Text("strTredLow60", "Temperatura reduktora jest niższa niż 60 °C.") +
                             QLatin1Char(' ') + Text("strTryAgain", "Spróbuj ponownie."));
        return;
    }
    // This flips the running state. When starting, the controller's answer then decides whether
    // the test really runs.
    running_ = !running_;
    if (running_) {
        std::array<bool, MaxCylinders> checked{};
        for (size_t k = 0; k < checked.size(); ++k) checked[k] = mask_[k]->isChecked();
        const uint8_t mask = dg::InjTestMask(checked);
        const dg::TInjTestStart start =
            link_.Run([mask](session::TJobContext& c) { return dg::StartInjTest(c.Manager(), mask); });
        running_ = start.Started;
        // This is the load reference the watchdog compares against. The watchdog starts even if
        // the start was refused, and then stops itself on its next tick because running_ is false.
        referencePcol_ = start.ReferencePcol;
        pcolTimer_->start();
    } else {
        link_.Run([](session::TJobContext& c) { return dg::StopInjTest(c.Manager()); });
        pcolTimer_->stop();
    }
    starting_ = false;
    // The controller's state at once rather than at the next tick.
    InjTestRefresh();
}

void TFormInjTest::TimerCheckingPcolTimer() {
    // Skips the tick while a read is outstanding, while a start or stop is in progress, or while
    // the link is down.
    if (reading_ || starting_ || !LinkOk()) return;
    // A test that ended (by itself or refused) has nothing left to abort.
    if (!running_) {
        pcolTimer_->stop();
        return;
    }
    reading_ = true;
    // Stays empty when ReadManifold fails, and ManifoldRead then does nothing.
    auto pcol = std::make_shared<std::optional<uint8_t>>();
    QPointer<TFormInjTest> self(this);
    link_.Post(
        [pcol](session::TJobContext& c) {
            if (c.Manager().ReadManifold()) *pcol = c.Data().PcolRaw;
        },
        [self, pcol] {
            if (TFormInjTest* w = self.data()) w->ManifoldRead(*pcol);
        });
}

void TFormInjTest::RefreshDone(uint16_t progress) {
    refreshing_ = false;
    Redraw(dg::InjTestViewOf(link_.Record()), progress);
}

void TFormInjTest::ManifoldRead(std::optional<uint8_t> pcol) {
    reading_ = false;
    // Aborts only after a successful read, while the test still runs and no start or stop is in
    // progress, and only when LoadChanged reports a change against the reference.
    if (!pcol || !running_ || starting_ || !dg::LoadChanged(referencePcol_, *pcol)) return;
    // With running_ true this takes the stop branch, which is still subject to the reducer
    // temperature check.
    BtnStartTestClick();
    dialogs::ShowError(
        Text("strInjTestLoadChanged",
             "UWAGA!!! Test zostal przerwany z powodu \r\nwykrycia znacznej zmiany obciążenia."),
        Text("strInjTestErrorCaption", "Błąd"));
}

// ---- Mask buttons

void TFormInjTest::BtBSetAllCylindersActiveClick() {
    // The mask cannot change during a test, and only the first cylinders_ boxes are affected.
    if (running_) return;
    for (int i = 0; i < cylinders_; ++i) mask_[static_cast<size_t>(i)]->setChecked(true);
}

void TFormInjTest::BtBSetAllCylindersInactiveClick() {
    if (running_) return;
    for (int i = 0; i < cylinders_; ++i) mask_[static_cast<size_t>(i)]->setChecked(false);
}

// ---- The correction table

dg::TCorrTable TFormInjTest::TableValues() const {
    dg::TCorrTable values{};
    // Reads every spin box, including the disabled ones past cylinders_.
    for (size_t k = 0; k < values.size(); ++k) values[k] = table_[k]->value();
    return values;
}

void TFormInjTest::SetTableValues(const dg::TCorrTable& values, bool userChange) {
    bool changed = false;
    for (size_t k = 0; k < values.size(); ++k) {
        // The spin boxes emit no signals while they are set here. The comparison is made before
        // setValue clamps the value.
        const QSignalBlocker quiet(table_[k]);
        changed |= table_[k]->value() != values[k];
        table_[k]->setValue(values[k]);
    }
    // The buttons change the table as an edit would.
    if (userChange && changed) InjTestSetModified(true);
}

void TFormInjTest::BtBReadGasInjCorrTabClick() {
    // The job's result is not checked. The table is then taken from the link's record whatever the
    // read did.
    link_.Run([](session::TJobContext& c) { return dg::ReadGasInjCorrections(c.Manager()); });
    const dg::TCorrTable stored = dg::GasInjCorrections(link_.Record());
    dg::TCorrTable values = TableValues();
    // Only the first cylinders_ entries take the stored values; the rest keep what they showed.
    for (int i = 0; i < cylinders_; ++i) values[static_cast<size_t>(i)] = stored[static_cast<size_t>(i)];
    SetTableValues(values, false);
    InjTestSetModified(false);
}

bool TFormInjTest::BtBWriteGasInjTabClick() {
    const dg::TCorrTable values = TableValues();
    const int n = cylinders_;
    // Run hands back the job's result, so the job has finished using the local values when it
    // returns.
    const bool written = link_.Run(
        [&values, n](session::TJobContext& c) { return dg::WriteGasInjCorrections(c.Manager(), values, n); });
    if (!written) {
        // The controller does not hold what the window shows: the mark stays.
        ShowWriteFailed("94 InjCorr1-InjCorr8");
        return false;
    }
    InjTestSetModified(false);
    return true;
}

// An empty initializer gives an all-zero table; the window is marked modified only if some entry
// was not already zero.
void TFormInjTest::BtBClearGasInjCorrTabClick() { SetTableValues({}, true); }

void TFormInjTest::BtBCopyCorrToDeviceClick() {
    // CopyProposals combines the current table with the last evaluation's proposals for the first
    // cylinders_ injectors.
    SetTableValues(dg::CopyProposals(TableValues(), corrections_, cylinders_), true);
}

// ---- Closing

void TFormInjTest::BtnCloseClick() {
    // The question is asked only during a test, and answering No leaves everything as it was.
    if (running_ && !dialogs::AskYesNo(Text("strGasInjFrmCloseQ",
                                            "Test wtryskiwaczy trwa. Czy go przerwać i zamknąć okno?")))
        return;
    // The stop is sent even when no test is running.
    link_.Run([](session::TJobContext& c) { return dg::StopInjTest(c.Manager()); });
    pcolTimer_->stop();
    // Returns false when the user cancels the save question or the write fails.
    if (!FormCloseQuery()) {
        // The window stays: it shows the stopped test at once.
        InjTestRefresh();
        return;
    }
    CloseWindow();
}

bool TFormInjTest::FormCloseQuery() {
    if (!Modified()) return true;
    switch (dialogs::AskSaveChanges()) {
        // A failed write returns false, so the window stays open with its edits.
        case dialogs::EModalResult::Yes: return BtBWriteGasInjTabClick();
        case dialogs::EModalResult::No: return true;
        default: return false;  // Cancel, or no question could be shown: the window stays
    }
}

void TFormInjTest::CloseWindow() {
    // closing_ lets closeEvent accept the close, and accept ends exec.
    closing_ = true;
    refreshTimer_->stop();
    pcolTimer_->stop();
    QDialog::accept();
}

// Empty, so Escape and any other reject request leave the window open.
void TFormInjTest::reject() {}

// Close requests from the window system are ignored unless CloseWindow has set closing_.
void TFormInjTest::closeEvent(QCloseEvent* event) {
    if (closing_)
        QDialog::closeEvent(event);
    else
        event->ignore();
}
