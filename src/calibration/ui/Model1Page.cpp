/*
 * Builds and runs the page that edits a straight-line model bent by four segment points, with the
 * spin boxes and texts in a fixed column beside a chart of the base line and the model. Every user
 * change goes through Edited, which compares Fields() with shown_, pushes the previous values onto
 * undo_, redraws and raises the change mark. While the code fills widgets itself it sets filling_,
 * so the widgets' own signals are not counted as edits. Read and Write run jobs on the link with
 * polling paused, and Fill copies the link's record onto the page. Chart presses move a segment
 * point through DragPress, DragMove and DragRelease. The standard settings, the file load and the
 * fit each show new values, then set shown_ back to the earlier ones, so that a single Edited call
 * records the whole load as one undo step.
 */
#include "calibration/ui/Model1Page.h"

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QMouseEvent>
#include <QPen>
#include <QPushButton>
#include <QScatterSeries>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <string>

#include "calibration/ChartEdit.h"
#include "calibration/InjectorHints.h"
#include "calibration/MapCalculation.h"
#include "calibration/ModelAdvice.h"
#include "calibration/ModelPoints.h"
#include "calibration/ModelTexts.h"
#include "calibration/ModelTransfers.h"
#include "calibration/ui/PageParts.h"
#include "session/link/Link.h"
#include "settings/AppConfig.h"
#include "settings/IniFile.h"
#include "settings/LangText.h"
#include "widgets/Common.h"
#include "widgets/Dialogs.h"

namespace cal = calibration;

// The chart view hands its mouse to the page's dragging.
class TModel1ChartView : public QChartView {
public:
    using QChartView::QChartView;
    // Set by the page in ConnectHandlers; each is called with the position in the view's
    // coordinates before the base class handles the event. Pressed and Released fire only for the
    // left button, while Moved fires for every motion.
    std::function<void(QPointF)> Pressed;
    std::function<void(QPointF)> Moved;
    std::function<void()> Released;

protected:
    // The base handler still runs afterwards, so the chart keeps its own mouse behaviour.
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && Pressed) Pressed(event->position());
        QChartView::mousePressEvent(event);
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (Moved) Moved(event->position());
        QChartView::mouseMoveEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && Released) Released();
        QChartView::mouseReleaseEvent(event);
    }
};

namespace {

// Passes the key and the built-in text to lang::Text and turns the result into a QString.
QString Text(const char* key, const char* builtIn) {
    return QString::fromStdString(lang::Text(key, builtIn));
}
// Conversions for the calibration functions, which take and return std::string.
QString Str(const std::string& s) { return QString::fromStdString(s); }
std::string Std(const QString& s) { return s.toStdString(); }

// The chart's axes, ms.
constexpr double kTbAxisEnd = cal::Model1AxisEnd;
// The top of the Tg axis. The Tb axis ends at the calibration code's Model1AxisEnd.
constexpr double kTgAxisEnd = 35.0;

// Ranges of the segment points "A" ... "D" (ms), the enrichments and the steppers.
// clang-format off
constexpr struct { const char* Name; int Min; int Max; } kPointRows[4] = {
    {"A", 1, 14}, {"B", 2, 16}, {"C", 3, 18}, {"D", 4, 20},
};
// clang-format on
constexpr int kEnrichmentLimit = 50;  // percent
// The slope stepper runs from -40 to +40, the range that the label "(-40%, +40%)" shows.
constexpr int kSlopeLimit = 40;       // percent
// In tenths, ±40 is ±4.0 ms. LoadFromFile multiplies the file's offset by 10 to get this position.
constexpr int kShiftLimit = 40;       // tenths of a ms
// The control column keeps this width, and the chart takes the rest.
constexpr int kControlsWidth = 360;   // the column beside the chart
constexpr int kSpinWidth = 80;

// Field-by-field equality of two page states. Edited uses it to drop signals that leave the values
// as they were, so they create no empty undo step and no change mark. A field added to
// TModel1Fields but left out here would make its edits invisible to Edited.
bool SameFields(const cal::TModel1Fields& a, const cal::TModel1Fields& b) {
    return a.Points == b.Points && a.Enrichments == b.Enrichments && a.SlopePosition == b.SlopePosition &&
           a.SlopeText == b.SlopeText && a.ShiftPosition == b.ShiftPosition && a.ShiftText == b.ShiftText &&
           a.CorrectionPercent == b.CorrectionPercent && a.CorrectionOffsetText == b.CorrectionOffsetText &&
           a.CorrectionMask == b.CorrectionMask;
}

// A label with an object name, so that it can be found by name.
QLabel* Label(const QString& text, const QString& name, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    return label;
}

// What a job brings back; a job that never ran (offline) or threw gives the defaults: not done.
struct TJobOutcome {
    // Default-constructed, as for a job that did not run, Done is false and Failed is empty, so
    // the write counts as failed with no transfer named.
    bool Done = false;
    std::string Failed;
};

}  // namespace

namespace {

// The chart's pixel rules count from a plotting area that starts 20 px from the chart's left and
// reach 3 px below the area's top: this chart's area is placed the same way before they apply.
constexpr double kRuleLeft = 20.0;
constexpr double kRuleTop = 3.0;

// The value under a pixel. X defaults to -1, which matches no model point's x in DragPress.
struct TChartValue {
    int X = -1;  // whole ms
    double Y = 0.0;
};
// Maps the view pixel into chart coordinates, then measures it as if the plot area began 20 px
// further left and 3 px further down, the origin cal::Model1X and cal::ChartY count from. Each of
// them also gets the area's width or height to scale by. For example, a click 100 px right of the
// area's left edge reaches Model1X as 120.
TChartValue ValueAt(const QChartView& view, QPointF pos) {
    const QChart* chart = view.chart();
    const QPointF p = chart->mapFromScene(view.mapToScene(pos.toPoint()));
    const QRectF area = chart->plotArea();
    return {cal::Model1X(p.x() - area.left() + kRuleLeft, area.width()),
            cal::ChartY(p.y() - area.top() + kRuleTop, area.height())};
}

}  // namespace

// The order is needed: ConnectHandlers wires the widgets Build creates, and Clear then resets them
// with filling_ raised, so the start leaves an empty page with no undo step and no change mark.
TModel1Page::TModel1Page(session::TLink& link, QWidget* parent) : QWidget(parent), link_(link) {
    setObjectName(QStringLiteral("TbSModel1Page"));
    Build();
    ConnectHandlers();
    Clear();
}

// A fixed-width column holds the edit panel, the buttons and the advice, and the chart with
// stretch 1 fills the remaining width.
void TModel1Page::Build() {
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 4);

    auto* column = new QWidget(this);
    column->setObjectName(QStringLiteral("PnlModel1Column"));
    column->setFixedWidth(kControlsWidth);
    auto* columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);

    // Everything the user edits sits in one panel: the main window's change tracker watches it.
    auto* panel = new QWidget(column);
    panel->setObjectName(QStringLiteral("PnlModel1Controls"));
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(0, 0, 0, 0);

    auto* pointsBox = new QGroupBox(QString::fromUtf8("Punkty modelu"), panel);
    pointsBox->setObjectName(QStringLiteral("GrBModPoints"));
    auto* grid = new QGridLayout(pointsBox);
    grid->addWidget(Label(QStringLiteral("Punkt [ms]"), QStringLiteral("LblModPoint"), pointsBox), 0, 1);
    grid->addWidget(
        Label(QString::fromUtf8("Wzbogacenie [%]"), QStringLiteral("LblModEnrichment"), pointsBox), 0, 2);
    // One row per segment point: its letter, a position stepper bounded by kPointRows, and an
    // enrichment stepper from -50 to +50 %.
    for (size_t i = 0; i < 4; ++i) {
        const auto& row = kPointRows[i];
        const int r = static_cast<int>(i) + 1;
        const QString name = QString::fromLatin1(row.Name);
        // The letters read the same in every language.
        grid->addWidget(new QLabel(name, pointsBox), r, 0);
        // The object names are built from the letter, for example "UpDProgA" and "UpDModEnrichA".
        points_[i] = calui::NumberSpin("UpDProg" + name, row.Min, row.Max, pointsBox);
        grid->addWidget(points_[i], r, 1);
        enrichments_[i] =
            calui::NumberSpin("UpDModEnrich" + name, -kEnrichmentLimit, kEnrichmentLimit, pointsBox);
        grid->addWidget(enrichments_[i], r, 2);
    }
    for (QSpinBox* spin : points_) spin->setFixedWidth(kSpinWidth);
    for (QSpinBox* spin : enrichments_) spin->setFixedWidth(kSpinWidth);
    grid->setColumnStretch(3, 1);
    panelLayout->addWidget(pointsBox);

    // Slope and shift: a text with its stepper beside it.
    auto* lineBox = new QGroupBox(QString::fromUtf8("Prosta modelu"), panel);
    lineBox->setObjectName(QStringLiteral("GrBModLine"));
    auto* lineGrid = new QGridLayout(lineBox);
    // Each stepper is a spin box from -limit to limit. ConnectHandlers turns its value into the
    // text in the field beside it.
    const auto stepper = [lineBox](const char* name, int limit) {
        QSpinBox* spin = calui::NumberSpin(QString::fromLatin1(name), -limit, limit, lineBox);
        // Only the arrows step it: the keys (Ctrl+Z among them) stay with the page.
        spin->setFocusPolicy(Qt::NoFocus);
        spin->setReadOnly(false);
        return spin;
    };
    lineGrid->addWidget(Label(QStringLiteral("Nachylenie"), QStringLiteral("LblModMult"), lineBox), 0, 0);
    slopeText_ = new QLineEdit(lineBox);
    slopeText_->setObjectName(QStringLiteral("EdtModMult"));
    lineGrid->addWidget(slopeText_, 0, 1);
    slope_ = stepper("UpDModMult", kSlopeLimit);
    slope_->setSuffix(QStringLiteral(" %"));
    lineGrid->addWidget(slope_, 0, 2);
    lineGrid->addWidget(Label(QStringLiteral("(-40%, +40%)"), QStringLiteral("LblModMultRange"), lineBox), 0,
                        3);
    lineGrid->addWidget(
        Label(QString::fromUtf8("Przesunięcie [ms]"), QStringLiteral("LblModOffset"), lineBox), 1, 0);
    shiftText_ = new QLineEdit(lineBox);
    shiftText_->setObjectName(QStringLiteral("EdtModOffset"));
    lineGrid->addWidget(shiftText_, 1, 1);
    shift_ = stepper("UpDModOffset", kShiftLimit);
    lineGrid->addWidget(shift_, 1, 2);
    shiftHint_ = Label(QString(), QStringLiteral("LblModOffsetHint"), lineBox);
    lineGrid->addWidget(shiftHint_, 1, 3);
    for (QLineEdit* edit : {slopeText_, shiftText_}) edit->setMaximumWidth(70);
    lineGrid->setColumnStretch(3, 1);
    panelLayout->addWidget(lineBox);

    // The bank correction: a multiplier in percent, an offset and the injectors it applies to.
    calui::TBankCorrectionControls bank;
    panelLayout->addWidget(
        calui::BuildBankCorrection(QStringLiteral("Korekta"), QStringLiteral("Mod"), bank, panel));
    // BuildBankCorrection fills bank with the widgets it creates, and the page keeps only the
    // pointers it needs in Fields and ShowFields.
    correction_ = bank.Percent;
    correctionOffset_ = bank.Offset;
    mask_ = bank.Mask;
    columnLayout->addWidget(panel);

    // Buttons, two in a row.
    auto* buttons = new QGridLayout;
    const auto button = [column](const char* name, const char* caption) {
        auto* b = new QPushButton(QString::fromUtf8(caption), column);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    defaultButton_ = button("BtBModDefault", "Standardowe ustawienia");
    loadButton_ = button("BtBModLoadFile", "Wczytaj model z pliku...");
    readButton_ = button("BtBModRead", "Odczytaj");
    writeButton_ = button("BtBModWrite", "Zapisz");
    buttons->addWidget(defaultButton_, 0, 0);
    buttons->addWidget(loadButton_, 0, 1);
    buttons->addWidget(readButton_, 1, 0);
    buttons->addWidget(writeButton_, 1, 1);
    columnLayout->addLayout(buttons);

    // The advice is bold and wraps within the fixed column. UpdateAdvice sets its text and clears
    // it on an empty page.
    advice_ = Label(QString(), QStringLiteral("LblModAdvice"), column);
    advice_->setWordWrap(true);
    QFont bold = advice_->font();
    bold.setBold(true);
    advice_->setFont(bold);
    columnLayout->addWidget(advice_);
    columnLayout->addStretch(1);
    outer->addWidget(column);

    // The chart: the base line and the model through the segment points.
    auto* chart = new QChart;
    chart->setTitle(QStringLiteral("Model"));
    chart->legend()->hide();
    chart->setMargins(QMargins(4, 4, 4, 4));
    // A dashed grey line. Redraw gives it only the two end points of the base line.
    baseSeries_ = new QLineSeries(chart);
    baseSeries_->setName(QStringLiteral("Tb"));
    QPen basePen(QColor(128, 128, 128));
    basePen.setStyle(Qt::DashLine);
    baseSeries_->setPen(basePen);
    modelSeries_ = new QLineSeries(chart);
    modelSeries_->setName(QStringLiteral("Model"));
    modelSeries_->setPen(QPen(QColor(200, 0, 0), 2));
    modelSeries_->setPointsVisible(true);
    modelSeries_->setMarkerSize(7);  // the segment points are grabbed here
    // The points calculated from the maps, which "Ustaw model" fits the model to.
    calculatedSeries_ = new QScatterSeries(chart);
    calculatedSeries_->setName(QStringLiteral("MOD_CALC (Obliczone)"));
    calculatedSeries_->setMarkerShape(QScatterSeries::MarkerShapeRectangle);
    calculatedSeries_->setMarkerSize(7);
    calculatedSeries_->setColor(QColor(30, 80, 210));
    calculatedSeries_->setBorderColor(QColor(10, 40, 120));
    chart->addSeries(baseSeries_);
    chart->addSeries(modelSeries_);
    chart->addSeries(calculatedSeries_);
    // The Tb axis has 11 ticks over 0 to kTbAxisEnd, and the Tg axis has 8 ticks over 0 to 35 ms.
    auto* axisX = new QValueAxis(chart);
    axisX->setRange(0, kTbAxisEnd);
    axisX->setTickCount(11);
    axisX->setLabelFormat(QStringLiteral("%d"));
    axisX->setTitleText(QStringLiteral("Tb [ms]"));
    auto* axisY = new QValueAxis(chart);
    axisY->setRange(0, kTgAxisEnd);
    axisY->setTickCount(8);
    axisY->setLabelFormat(QStringLiteral("%d"));
    axisY->setTitleText(QStringLiteral("Tg [ms]"));
    chart->addAxis(axisX, Qt::AlignBottom);
    chart->addAxis(axisY, Qt::AlignLeft);
    // Each series is attached to both axes, so its values are drawn in the axes' ranges.
    for (QXYSeries* s : std::initializer_list<QXYSeries*>{baseSeries_, modelSeries_, calculatedSeries_}) {
        s->attachAxis(axisX);
        s->attachAxis(axisY);
    }
    // ClickFocus lets a click on the chart take the keyboard focus.
    chart_ = new TModel1ChartView(chart, this);
    chart_->setObjectName(QStringLiteral("ChtModel"));
    chart_->setRenderHint(QPainter::Antialiasing);
    chart_->setFocusPolicy(Qt::ClickFocus);
    chart_->setMinimumSize(300, 250);
    outer->addWidget(chart_, 1);
}

void TModel1Page::ConnectHandlers() {
    // Every direct edit goes to Edited(), which ignores signals raised while filling_ is set.
    const auto edited = [this] { Edited(); };
    for (QSpinBox* spin : points_) connect(spin, &QSpinBox::valueChanged, this, edited);
    for (QSpinBox* spin : enrichments_) connect(spin, &QSpinBox::valueChanged, this, edited);
    connect(correction_, &QSpinBox::valueChanged, this, edited);
    for (QCheckBox* box : mask_) connect(box, &QCheckBox::toggled, this, edited);
    // textEdited fires only for typing, not for setText, so the texts that ShowFields or the
    // steppers set do not come back here.
    for (QLineEdit* edit : {slopeText_, shiftText_, correctionOffset_})
        connect(edit, &QLineEdit::textEdited, this, edited);
    // The steppers put their text into the field beside them.
    connect(slope_, &QSpinBox::valueChanged, this, [this](int position) {
        if (filling_) return;
        filling_ = true;
        slopeText_->setText(common::DecimalText(Str(cal::Model1SlopeText(position))));
        filling_ = false;
        Edited();
    });
    // Works the same way as the slope: the shift position becomes the text through cal::ShiftText.
    connect(shift_, &QSpinBox::valueChanged, this, [this](int position) {
        if (filling_) return;
        filling_ = true;
        shiftText_->setText(common::DecimalText(Str(cal::ShiftText(position))));
        filling_ = false;
        Edited();
    });
    connect(readButton_, &QPushButton::clicked, this, [this] { Read(); });
    connect(writeButton_, &QPushButton::clicked, this, [this] { Write(); });
    connect(defaultButton_, &QPushButton::clicked, this, [this] { LoadStandardSettings(); });
    connect(loadButton_, &QPushButton::clicked, this, [this] { ChooseAndLoad(); });
    // The chart view's mouse goes to the page's segment-point dragging.
    chart_->Pressed = [this](QPointF pos) { DragPress(pos); };
    chart_->Moved = [this](QPointF pos) { DragMove(pos); };
    chart_->Released = [this] { DragRelease(); };
}

// Collects the widgets into a TModel1Fields. The mask is the OR of the "tag" property of each
// checked box, so checked boxes tagged 1 and 4 give 5.
cal::TModel1Fields TModel1Page::Fields() const {
    cal::TModel1Fields f;
    for (size_t i = 0; i < 4; ++i) {
        f.Points[i] = points_[i]->value();
        f.Enrichments[i] = enrichments_[i]->value();
    }
    f.SlopePosition = slope_->value();
    f.SlopeText = Std(slopeText_->text());
    f.ShiftPosition = shift_->value();
    f.ShiftText = Std(shiftText_->text());
    f.CorrectionPercent = correction_->value();
    f.CorrectionOffsetText = Std(correctionOffset_->text());
    for (QCheckBox* box : mask_)
        if (box->isChecked())
            f.CorrectionMask = static_cast<uint8_t>(f.CorrectionMask | box->property("tag").toInt());
    return f;
}

// Puts f onto the widgets with filling_ raised, so none of their signals counts as an edit. shown_
// is then read back from the widgets rather than copied from f, so it holds what the spin boxes
// accepted after clamping to their ranges. Callers that want the change undoable set shown_ back
// afterwards and call Edited.
void TModel1Page::ShowFields(const cal::TModel1Fields& f) {
    filling_ = true;
    for (size_t i = 0; i < 4; ++i) {
        points_[i]->setValue(f.Points[i]);
        enrichments_[i]->setValue(f.Enrichments[i]);
    }
    slope_->setValue(f.SlopePosition);
    // The texts pass through common::DecimalText, which writes them with the language's decimal
    // separator.
    slopeText_->setText(common::DecimalText(Str(f.SlopeText)));
    shift_->setValue(f.ShiftPosition);
    shiftText_->setText(common::DecimalText(Str(f.ShiftText)));
    correction_->setValue(f.CorrectionPercent);
    correctionOffset_->setText(common::DecimalText(Str(f.CorrectionOffsetText)));
    for (QCheckBox* box : mask_) box->setChecked((f.CorrectionMask & box->property("tag").toInt()) != 0);
    filling_ = false;
    empty_ = false;
    shown_ = Fields();
    Redraw();
    UpdateAdvice();
}

// Returns false while filling or when the values equal shown_. Otherwise the old shown_ goes onto
// the undo stack, unless undoable is false, as for the later moves of one drag. shown_ then takes
// the new values, the page stops being empty, and the chart, the advice and the change mark
// follow.
bool TModel1Page::Edited(bool undoable) {
    if (filling_) return false;
    const cal::TModel1Fields now = Fields();
    if (SameFields(now, shown_)) return false;
    if (undoable) {
        undo_.Push(shown_);
    }
    shown_ = now;
    empty_ = false;
    Redraw();
    UpdateAdvice();
    if (SetModified) SetModified(true);
    return true;
}

void TModel1Page::Redraw() {
    // An empty page clears both lines, while the calculated points stay.
    if (empty_) {
        baseSeries_->clear();
        modelSeries_->clear();
        return;
    }
    // The line comes from the texts as they stand; an empty text counts as 0.
    cal::TModel1Values v;
    v.Mult = cal::DecimalOr(Std(slopeText_->text()));
    v.Offset = cal::DecimalOr(Std(shiftText_->text()));
    for (size_t i = 0; i < 4; ++i) {
        v.P[i] = points_[i]->value();
        v.E[i] = enrichments_[i]->value();
    }
    // cal::Model1Curve gives the base line and the model's polyline. DragPress later looks through
    // the polyline's points by their x.
    const cal::TModel1Curve curve = cal::Model1Curve(v);
    baseSeries_->replace(
        QList<QPointF>{{curve.Base.From.X, curve.Base.From.Y}, {curve.Base.To.X, curve.Base.To.Y}});
    QList<QPointF> model;
    for (const auto& p : curve.Model) model.append({p.X, p.Y});
    modelSeries_->replace(model);
}

void TModel1Page::UpdateAdvice() {
    if (empty_) {
        advice_->clear();
        return;
    }
    // The advice depends only on the slope text and the four enrichments, and calui::AdviceText
    // turns its key into the text shown.
    const auto advice =
        cal::Model1Advice(Std(slopeText_->text()), enrichments_[0]->value(), enrichments_[1]->value(),
                          enrichments_[2]->value(), enrichments_[3]->value());
    advice_->setText(calui::AdviceText(advice.Key));
}

void TModel1Page::LanguageChanged() {
    // Re-showing the current values rewrites the texts through DecimalText in the new language.
    // shown_ ends equal to those values, so no edit, undo step or mark change follows. An empty
    // page stays empty.
    if (!empty_) ShowFields(Fields());
}

// After the record is shown, the undo stack is emptied, because there is nothing before the record
// to go back to. The shift hint follows the record's injector type name.
void TModel1Page::Fill() {
    const TZefroData& d = link_.Record();
    ShowFields(cal::Model1FieldsOf(d));
    shiftHint_->setText(QString::fromLatin1(cal::Model1ShiftHint(d.InjTypeName)));
    undo_.Clear();
}

// Resets every widget with filling_ raised and marks the page empty, so Redraw and UpdateAdvice
// clear the lines and the advice. shown_ is taken from the cleared widgets, so the first edit is
// compared against them.
void TModel1Page::Clear() {
    filling_ = true;
    for (QSpinBox* spin : points_) spin->setValue(spin->minimum());
    for (QSpinBox* spin : enrichments_) spin->setValue(0);
    for (QSpinBox* spin : {slope_, shift_, correction_}) spin->setValue(0);
    for (QSpinBox* spin : points_) spin->clear();
    for (QSpinBox* spin : enrichments_) spin->clear();
    for (QSpinBox* spin : {slope_, shift_, correction_}) spin->clear();
    for (QLineEdit* edit : {slopeText_, shiftText_, correctionOffset_}) edit->clear();
    for (QCheckBox* box : mask_) box->setChecked(false);
    shiftHint_->clear();
    filling_ = false;
    empty_ = true;
    shown_ = Fields();
    undo_.Clear();
    Redraw();
    UpdateAdvice();
}

void TModel1Page::Enter() { Read(); }

bool TModel1Page::CanLeave(bool modified) { return LeaveAfterAsking(*this, modified); }

bool TModel1Page::Read() {
    // A locked page reads nothing and returns false.
    if (locked_) return false;
    bool ok = false;
    {
        // The pause lives only in this block, so it ends before Fill runs.
        const TPollPause pause(PollTimerActive, SetPollTimerActive);
        ok = link_.Run([](session::TJobContext& c) { return cal::ReadModel1(c.Manager()).Ok; });
    }
    // A failed read, or a job that did not run, leaves the page and its mark as they were.
    if (!ok) return false;
    Fill();
    if (SetModified) SetModified(false);
    return true;
}

bool TModel1Page::Write() {
    if (locked_) return false;
    // The mark is read before the write, because a successful write clears it. ModelWritten is
    // then called only when there were changes to write.
    const bool changed = IsModified && IsModified();
    TJobOutcome outcome;
    {
        const TPollPause pause(PollTimerActive, SetPollTimerActive);
        // The lambda captures a copy of the page's fields. The job stores them into the record,
        // then transfers the model and reports the outcome.
        outcome = link_.Run([fields = Fields()](session::TJobContext& c) {
            cal::StoreModel1Fields(c.Data(), fields);
            const cal::TTransferResult result = cal::WriteModel1(c.Manager());
            return TJobOutcome{result.Ok, result.Failed};
        });
    }
    // On failure the edits and the mark stay, and the failed transfer is named.
    if (!outcome.Done) {
        ShowWriteFailed(outcome.Failed);
        return false;
    }
    Redraw();
    if (SetModified) SetModified(false);
    if (changed && ModelWritten) ModelWritten();
    return true;
}

void TModel1Page::LoadStandardSettings() {
    if (locked_) return;
    // The standard values are derived from the current fields. Resetting shown_ to before makes
    // Edited push before as one undo step and raise the mark.
    const cal::TModel1Fields before = Fields();
    ShowFields(cal::Model1StandardSettings(before));
    shown_ = before;
    Edited();
}

// Reads the "Model" section of the settings file. A missing key gives 0, except CorrectionMult,
// which gives 1.0. Starting from the current fields keeps any field that the file does not set.
bool TModel1Page::LoadFromFile(const QString& path) {
    if (locked_) return false;
    const settings::IniFile ini(path.toStdString());
    const auto real = [&ini](const char* key, double fallback) {
        return ini.ReadFloat("Model", key, fallback);
    };
    const auto whole = [&ini](const char* key) { return ini.ReadInteger("Model", key, 0); };
    const double mult = real("Mult", 0.0);
    const double correctionMult = real("CorrectionMult", 1.0);
    cal::TModel1Fields f = Fields();
    f.Points = {whole("P1"), whole("P2"), whole("P3"), whole("P4")};
    f.Enrichments = {whole("E1"), whole("E2"), whole("E3"), whole("E4")};
    f.ShiftText = cal::Fixed(real("Offset", 0.0), 2);
    // The shift position counts tenths, so an Offset of 1.25 gives the text "1.25" and the
    // position lround(12.5) = 13.
    f.ShiftPosition = static_cast<int>(std::lround(real("Offset", 0.0) * 10.0));
    f.SlopeText = cal::Fixed(mult, 2);
    // The slope position is the percent away from 1, so a Mult of 1.15 gives lround(115 - 100) =
    // 15.
    f.SlopePosition = static_cast<int>(std::lround(mult * 100.0 - 100.0));
    f.CorrectionOffsetText = cal::Fixed(real("CorrectionOffset", 0.0), 2);
    // The correction works the same way, so a CorrectionMult of 0.95 gives -5 %.
    f.CorrectionPercent = static_cast<int>(std::lround(correctionMult * 100.0 - 100.0));
    // Only the low 8 bits of the mask are kept, one bit per injector box tag.
    f.CorrectionMask = static_cast<uint8_t>(whole("CorrectionMask"));
    // before is taken again just ahead of ShowFields, so that the single Edited call below pushes
    // the pre-load values as one undo step.
    const cal::TModel1Fields before = Fields();
    ShowFields(f);
    shown_ = before;
    Edited();
    // A "no" answer leaves the loaded values on the page as an unsaved edit and returns false.
    if (!dialogs::AskYesNo(
            Text("strSaveCnf", "Ustawienia zostały wczytane z pliku. Czy zapisać je w sterowniku?"),
            Text("strSaveCnfT", "Zapis ustawień")))
        return false;
    // A backup that is refused or fails writes nothing, and the loaded values stay on the page.
    if (BackupBeforeFileWrite && !BackupBeforeFileWrite()) return false;
    return Write();
}

void TModel1Page::ChooseAndLoad() {
    if (locked_) return;
    // When the ChooseModelFile hook is set it replaces the dialog. The dialog opens in the data
    // folder and filters settings files.
    const QString path =
        ChooseModelFile
            ? ChooseModelFile()
            : QFileDialog::getOpenFileName(this, QString(), QString::fromStdString(AppConfig().DataFolder),
                                           Text("strFilterSettings", "Ustawienia (*.ddf)"));
    // An empty path, from a cancel, loads nothing.
    if (!path.isEmpty()) LoadFromFile(path);
}

// Keeps a copy for FitToCalculated and draws the points as squares. An empty vector clears them.
void TModel1Page::SetCalculated(const std::vector<cal::TPointMs>& points) {
    calculated_ = points;
    QList<QPointF> list;
    for (const cal::TPointMs& p : points) list.append({p.X, p.Y});
    calculatedSeries_->replace(list);
}

// Counts the points drawn in the series.
int TModel1Page::CalculatedCount() const { return static_cast<int>(calculatedSeries_->count()); }

// The fit starts from the values as the widgets show them, with the texts parsed so that an empty
// one counts as 0, as in Redraw, plus the two stepper positions. A fit problem is shown as a
// warning and returns false. A fit that changes nothing returns true without an edit.
bool TModel1Page::FitToCalculated() {
    if (locked_) return false;
    cal::TModel1Values shown;
    shown.Mult = cal::DecimalOr(Std(slopeText_->text()));
    shown.Offset = cal::DecimalOr(Std(shiftText_->text()));
    for (size_t i = 0; i < 4; ++i) {
        shown.P[i] = points_[i]->value();
        shown.E[i] = enrichments_[i]->value();
    }
    const cal::TModel1Fit fit =
        cal::ModelSegmentsByCalculations(calculated_, shown, slope_->value(), shift_->value());
    if (fit.Problem != cal::ECalcProblem::None) {
        dialogs::ShowWarning(Text(cal::ProblemKey(fit.Problem), cal::ProblemText(fit.Problem)));
        return false;
    }
    if (!fit.SlopeChanged && !fit.EnrichmentsChanged) return true;
    // Only the parts that the fit changed are replaced, and the whole change is recorded as one
    // undoable edit, as the loaders do.
    const cal::TModel1Fields before = Fields();
    cal::TModel1Fields f = before;
    if (fit.SlopeChanged) {
        f.SlopePosition = fit.SlopeStep;
        f.SlopeText = cal::Fixed(fit.Mult, 2);
    }
    if (fit.EnrichmentsChanged) f.Enrichments = fit.E;
    ShowFields(f);
    shown_ = before;
    Edited();
    return true;
}

void TModel1Page::Undo() {
    // An empty stack restores nothing. Otherwise ShowFields makes the restored values shown_, so
    // the next edit pushes them. The mark is raised on every undo that restores something.
    const auto previous = undo_.Undo();
    if (!previous) return;
    ShowFields(*previous);
    if (SetModified) SetModified(true);
}

void TModel1Page::keyPressEvent(QKeyEvent* event) {
    // Ctrl+Z is taken here, and every other key goes to QWidget.
    if (event->matches(QKeySequence::Undo)) {
        Undo();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

// ---- Dragging the segment points

void TModel1Page::DragPress(QPointF pos) {
    // Each left press resets the drag state first. On a non-empty page the press grabs the model
    // point whose x equals the whole ms under the cursor. Points found outside indices 1 to 4 are
    // the curve's ends, which DragMove does not move.
    dragIndex_ = -1;
    dragging_ = false;
    if (empty_) return;
    const int x = ValueAt(*chart_, pos).X;
    const QList<QPointF> model = modelSeries_->points();
    for (int i = 0; i < model.size(); ++i)
        if (model[i].x() == x) {
            dragIndex_ = i;
            break;
        }
    // pressPos_ is kept for the drag distance. dragUndone_ is reset so that the first move that
    // changes the values pushes an undo step.
    pressPos_ = pos;
    dragUndone_ = false;
}

void TModel1Page::DragMove(QPointF pos) {
    if (dragIndex_ < 0) return;
    if (!dragging_) {
        // Nothing happens until the cursor has travelled the platform's drag distance from the
        // press. At that point polling is stopped and its earlier state is kept for DragRelease.
        if ((pos - pressPos_).manhattanLength() < QApplication::startDragDistance()) return;
        // Polling waits while a point is dragged.
        dragging_ = true;
        // With no PollTimerActive hook, polling counts as not running, so DragRelease switches it
        // off.
        pollWasActive_ = PollTimerActive && PollTimerActive();
        if (SetPollTimerActive) SetPollTimerActive(false);
    }
    // Only the segment points move; the ends of the curve stay.
    if (dragIndex_ < 1 || dragIndex_ > 4) return;
    const TChartValue v = ValueAt(*chart_, pos);
    // The curve is rebuilt from the series as drawn. cal::DragSegment returns the point's new
    // position and enrichment, or nothing, in which case this move is dropped.
    std::vector<cal::TPointMs> curve;
    for (const QPointF& p : modelSeries_->points()) curve.push_back({p.x(), p.y()});
    const auto drag = cal::DragSegment(curve, dragIndex_, v.X, v.Y, cal::DecimalOr(Std(slopeText_->text())),
                                       cal::DecimalOr(Std(shiftText_->text())));
    if (!drag) return;
    // Model index 1 to 4 is segment point 0 to 3, so a dragIndex_ of 2 edits point B.
    const auto i = static_cast<size_t>(dragIndex_ - 1);
    // filling_ keeps the two setValue calls from each becoming an edit, and the one Edited call
    // below records both. Edited returns false while nothing changed, so the single undo push
    // waits for the first move that actually changes a value.
    filling_ = true;
    points_[i]->setValue(drag->Position);
    enrichments_[i]->setValue(drag->Enrichment);
    filling_ = false;
    // One drag is one edit for Ctrl+Z.
    if (Edited(!dragUndone_)) dragUndone_ = true;
}

void TModel1Page::DragRelease() {
    // Polling is restored only if a drag began, because a press without movement never stopped it.
    if (dragging_ && SetPollTimerActive) SetPollTimerActive(pollWasActive_);
    dragging_ = false;
    dragIndex_ = -1;
}
