/*
 * Edits the injection model: a slope shown both as text and as a percentage spin that follow each
 * other, an offset, and four segment thresholds with their enrichments. The model is drawn as a
 * curve over a base line against petrol time. ShowModel fills every field under filling_, so the
 * change handlers and Redraw stay quiet until it ends and then draw once. Read and Write run
 * synchronous jobs on the link: Write takes its model from Fields, and LoadFromFile shows a file's
 * model and offers to write it. Each tick while the sheet shows updates the live point and the
 * readings row, and SetFit adds the map sheet's fit points.
 */
#include "legacy/pages/ModelSheet.h"

#include <QChart>
#include <QChartView>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QPushButton>
#include <QScatterSeries>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

#include "legacy/calc/OxelFiles.h"
#include "widgets/Dialogs.h"
#include "widgets/DigitalDisplay.h"
#include "widgets/Page.h"

namespace oxel {
namespace {

// Ranges of the spins: segment times in whole ms, enrichments and the slope's change in %.
constexpr int kPointMax = 50;
constexpr int kEnrichmentMin = -99;
constexpr int kEnrichmentMax = 200;
constexpr int kPercentMin = -99;
constexpr int kPercentMax = 200;
// The chart's height at least, and the step its top is rounded up to (ms).
constexpr double kMinTopMs = 25.0;
constexpr double kTopStepMs = 5.0;
// The displays' height: seven of them fit the sheet's width.
constexpr int kDisplayHeight = 38;

QString Fixed2(double value) { return QString::number(value, 'f', 2); }

// A decimal text with a point or a comma.
bool ParseDecimal(const QString& text, double& out) {
    bool ok = false;
    // Example: " 1,25 " and "1.25" both give 1.25; text that does not parse fails, and so does a
    // non-finite result.
    out = QString(text).trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    return ok && std::isfinite(out);
}

QSpinBox* Spin(const QString& name, int min, int max, QWidget* parent) {
    auto* spin = new QSpinBox(parent);
    spin->setObjectName(name);
    spin->setRange(min, max);
    return spin;
}

QLineEdit* Edit(const char* name, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setMaximumWidth(80);
    return edit;
}

QList<QPointF> ListOf(const std::vector<TChartPoint>& points) {
    QList<QPointF> list;
    for (const TChartPoint& p : points) list.append({p.X, p.Y});
    return list;
}

}  // namespace

TModelSheet::TModelSheet(TLink& link, const TFileHooks& files, QWidget* parent)
    : QWidget(parent), link_(link), files_(files) {
    setObjectName(QStringLiteral("PnlCalModel"));
    Build();
    ConnectHandlers();
    // The sheet starts on the factory model until a read or a connection fills it.
    ShowModel(FactoryModel());
}

void TModelSheet::Build() {
    auto* outer = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(BuildFields());

    chart_ = new QChart;
    chart_->legend()->hide();
    base_ = new QLineSeries(chart_);
    base_->setColor(QColor(128, 128, 128));
    curve_ = new QLineSeries(chart_);
    curve_->setColor(QColor(0, 0, 255));
    curve_->setPointsVisible(true);
    fit_ = new QScatterSeries(chart_);
    fit_->setColor(QColor(255, 128, 0));
    fit_->setMarkerSize(7);
    live_ = new QScatterSeries(chart_);
    live_->setColor(QColor(255, 0, 0));
    live_->setMarkerSize(12);
    auto* axisX = new QValueAxis(chart_);
    // The x axis stays fixed at 0..ChartEndMs; only the y axis is rescaled in Redraw.
    axisX->setRange(0, ChartEndMs);
    axisX->setTitleText(QStringLiteral("Tb [ms]"));
    axisX->setLabelFormat(QStringLiteral("%d"));
    auto* axisY = new QValueAxis(chart_);
    axisY->setRange(0, kMinTopMs);
    axisY->setTitleText(QStringLiteral("Tg [ms]"));
    axisY->setLabelFormat(QStringLiteral("%d"));
    chart_->addAxis(axisX, Qt::AlignBottom);
    chart_->addAxis(axisY, Qt::AlignLeft);
    for (QXYSeries* s : std::initializer_list<QXYSeries*>{base_, curve_, fit_, live_}) {
        chart_->addSeries(s);
        s->attachAxis(axisX);
        s->attachAxis(axisY);
    }
    view_ = new QChartView(chart_, this);
    view_->setObjectName(QStringLiteral("ChartModel"));
    view_->setRenderHint(QPainter::Antialiasing);
    view_->setMinimumSize(360, 260);
    top->addWidget(view_, 1);
    outer->addLayout(top, 1);
    outer->addWidget(BuildDisplays());
}

QWidget* TModelSheet::BuildFields() {
    auto* box = new QWidget(this);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);

    auto* model = new QGroupBox(box);
    model->setObjectName(QStringLiteral("GrBModModel"));
    auto* grid = new QGridLayout(model);
    mult_ = Edit("EdtModMULT", model);
    percent_ = Spin(QStringLiteral("UpDModMult"), kPercentMin, kPercentMax, model);
    // The spin's own edit is the percentage field.
    if (auto* percentText = percent_->findChild<QLineEdit*>())
        percentText->setObjectName(QStringLiteral("YEdModMULT"));
    offset_ = Edit("YEdModOffset", model);
    grid->addWidget(pages::Label("LblModMult", "Mnożnik", model), 0, 0);
    grid->addWidget(mult_, 0, 1);
    grid->addWidget(percent_, 0, 2);
    grid->addWidget(pages::Label("LblModMultPercent", "%", model), 0, 3);
    grid->addWidget(pages::Label("LblModOffset", "Przesunięcie [ms]", model), 1, 0);
    grid->addWidget(offset_, 1, 1);
    column->addWidget(model);

    auto* segments = new QGroupBox(box);
    segments->setObjectName(QStringLiteral("GrBModSegments"));
    auto* table = new QGridLayout(segments);
    table->addWidget(pages::Label("LblModProg", "Próg [ms]", segments), 0, 1);
    table->addWidget(pages::Label("LblModWzbogacenie", "Wzbogacenie [%]", segments), 0, 2);
    // The letters A to D name the four rows' spins, while their labels show 1 to 4.
    static constexpr const char* kLetters[4] = {"A", "B", "C", "D"};
    for (int k = 0; k < 4; ++k) {
        const QString letter = QString::fromLatin1(kLetters[k]);
        table->addWidget(new QLabel(QString::number(k + 1), segments), k + 1, 0);
        points_[k] = Spin(QStringLiteral("UpDProg") + letter, 0, kPointMax, segments);
        enrichments_[k] =
            Spin(QStringLiteral("UpDWzbogacenieProg") + letter, kEnrichmentMin, kEnrichmentMax, segments);
        table->addWidget(points_[k], k + 1, 1);
        table->addWidget(enrichments_[k], k + 1, 2);
    }
    column->addWidget(segments);

    read_ = pages::Button("BtBModRead", "Odczytaj", box);
    write_ = pages::Button("BtBModWrite", "Zapisz", box);
    defaults_ = pages::Button("BtBModDefault", "Standardowe ustawienia", box);
    fromFile_ = pages::Button("SpBModReadFrom", "Wczytaj model z pliku...", box);
    auto* buttons = new QGridLayout;
    buttons->addWidget(read_, 0, 0);
    buttons->addWidget(write_, 0, 1);
    buttons->addWidget(defaults_, 1, 0, 1, 2);
    buttons->addWidget(fromFile_, 2, 0, 1, 2);
    column->addLayout(buttons);
    column->addStretch(1);
    return box;
}

QWidget* TModelSheet::BuildDisplays() {
    auto* row = new QWidget(this);
    auto* grid = new QGridLayout(row);
    grid->setContentsMargins(0, 0, 0, 0);
    struct TDisplayRow {
        const char* Label;
        const char* LabelName;
        const char* Name;
        TDigitalDisplay** Target;
        int Cells;  // the widest text: "-65.6", "12.34", "0.00", "2500"
    };
    // Each entry writes its display into the member its Target points at, so the order here is the
    // column order.
    const TDisplayRow rows[] = {
        {"Temp. reduktora [°C]", "LblModTred", "DgDModTred", &reducerTemp_, 5},
        {"Ciśnienie [bar]", "LblModPsys", "DgDModPsys", &pressure_, 4},
        {"Temp. gazu [°C]", "LblModTgas", "DgDModTgas", &gasTemp_, 5},
        {"Tb [ms]", "LblModTb", "DgDModTb", &petrolTime_, 5},
        {"Tg [ms]", "LblModTg", "DgDModTg", &gasTime_, 5},
        {"RPM", "LblModRPM", "DgDModRPM", &rpm_, 4},
        {"Lambda [V]", "LblModLambda", "DgDModLambda", &lambda_, 4},
    };
    int column = 0;
    for (const TDisplayRow& r : rows) {
        grid->addWidget(pages::Label(r.LabelName, r.Label, row), 0, column, Qt::AlignHCenter);
        *r.Target = pages::Display(r.Name, row, r.Cells, kDisplayHeight);
        grid->addWidget(*r.Target, 1, column);
        ++column;
    }
    petrolLabel_ = pages::Label("LblModBenzyna", "BENZYNA", row);
    lpgLabel_ = pages::Label("LblModLPG", "LPG", row);
    QFont bold = petrolLabel_->font();
    bold.setBold(true);
    bold.setPointSize(bold.pointSize() + 4);
    for (QLabel* l : {petrolLabel_, lpgLabel_}) l->setFont(bold);
    // The fuel labels take the column after the seven displays, one above the other.
    grid->addWidget(petrolLabel_, 0, column);
    grid->addWidget(lpgLabel_, 1, column);
    return row;
}

void TModelSheet::ConnectHandlers() {
    connect(read_, &QPushButton::clicked, this, [this] { Read(); });
    connect(write_, &QPushButton::clicked, this, [this] { Write(); });
    connect(defaults_, &QPushButton::clicked, this, [this] { LoadStandardSettings(); });
    connect(fromFile_, &QPushButton::clicked, this, [this] { ChooseAndLoad(); });
    // The spin and the slope text update each other, and filling_ breaks the loop: SlopeEdited
    // sets the spin under filling_, so PercentChanged ignores that change and does not rewrite the
    // text being typed.
    connect(percent_, &QSpinBox::valueChanged, this, [this](int value) { PercentChanged(value); });
    connect(mult_, &QLineEdit::textEdited, this, [this] { SlopeEdited(); });
    connect(offset_, &QLineEdit::textEdited, this, [this] { Redraw(); });
    for (QSpinBox* spin : points_) connect(spin, &QSpinBox::valueChanged, this, [this] { Redraw(); });
    for (QSpinBox* spin : enrichments_) connect(spin, &QSpinBox::valueChanged, this, [this] { Redraw(); });
}

void TModelSheet::ShowModel(const TModel& model) {
    // filling_ holds off PercentChanged and Redraw while the fields change one by one, so the
    // chart is never drawn from half-filled fields.
    filling_ = true;
    mult_->setText(Fixed2(model.Mult));
    // The spin follows the text while filling_ is set, so the text keeps the exact slope rather
    // than one rebuilt from the spin.
    percent_->setValue(SlopeSpinPosition(model.Mult));
    offset_->setText(Fixed2(model.Offset));
    for (int k = 0; k < 4; ++k) {
        points_[k]->setValue(model.P[k]);
        enrichments_[k]->setValue(model.E[k]);
    }
    filling_ = false;
    Redraw();
}

bool TModelSheet::Fields(TModel& out) const {
    // A fresh model is built and written to out only when both texts parse; on failure out is left
    // as it was.
    TModel model;
    if (!ParseDecimal(mult_->text(), model.Mult) || !ParseDecimal(offset_->text(), model.Offset))
        return false;
    for (int k = 0; k < 4; ++k) {
        model.P[k] = points_[k]->value();
        model.E[k] = enrichments_[k]->value();
    }
    out = model;
    return true;
}

bool TModelSheet::Read() {
    struct TRead {
        bool Ok = false;
        TModel Model;
    };
    // The model is read and copied out of the controller data inside the job, and the sheet waits
    // for the result.
    const TRead read = link_.Run([](TJobContext& c) {
        const bool ok = c.Manager().ReadModel();
        return TRead{ok, ModelOf(c.Data())};
    });
    // A model that did not arrive reads as zeros: the fields keep what they show, so a later
    // "Zapisz" cannot send zeros by mistake.
    if (read.Ok) ShowModel(read.Model);
    return read.Ok;
}

bool TModelSheet::Write() {
    TModel model;
    if (!Fields(model)) {
        dialogs::ShowError(pages::Text("strModelNotNumber", "Mnożnik i przesunięcie muszą być liczbami."));
        return false;
    }
    const bool written = link_.Run([model](TJobContext& c) {
        // The fields go into the link's data before WriteModel sends it.
        PutModel(c.Data(), model);
        return c.Manager().WriteModel();
    });
    Redraw();
    if (!written) ShowWriteFailed("0x11");
    return written;
}

void TModelSheet::LoadStandardSettings() {
    // Only the segments change; the slope and offset stay as typed.
    filling_ = true;
    for (int k = 0; k < 4; ++k) {
        points_[k]->setValue(StandardP[k]);
        enrichments_[k]->setValue(StandardE[k]);
    }
    filling_ = false;
    Redraw();
}

bool TModelSheet::LoadFromFile(const QString& path) {
    TModel model;
    const TFileRead read = ReadModelFile(path.toStdString(), model);
    if (!read.Ok) {
        dialogs::ShowError(QString::fromStdString(read.Error));
        return false;
    }
    // The model shows before the question, so the user sees what would be written; answering no
    // leaves it shown but unsent. The result is true once the file loaded, whatever the write
    // does.
    ShowModel(model);
    if (dialogs::AskYesNo(
            pages::Text("strSaveCnf", "Ustawienia zostały wczytane z pliku. Czy zapisać je w sterowniku?"),
            pages::Text("strSaveCnfT", "Zapis ustawień")))
        Write();
    return true;
}

void TModelSheet::ChooseAndLoad() {
    const QString path =
        files_.OpenFile(this, QString(), pages::Text("strFilterSettings", "Ustawienia (*.ddf)"));
    if (!path.isEmpty()) LoadFromFile(path);
}

void TModelSheet::PercentChanged(int percent) {
    if (filling_) return;
    // The spin's percentage becomes the slope text with two decimals, then the chart follows.
    mult_->setText(Fixed2(SlopeOfSpin(percent)));
    Redraw();
}

void TModelSheet::SlopeEdited() {
    double mult = 0;
    // A text that does not parse leaves the spin where it is, and Redraw then waits as well.
    if (ParseDecimal(mult_->text(), mult)) {
        filling_ = true;
        percent_->setValue(SlopeSpinPosition(mult));
        filling_ = false;
    }
    Redraw();
}

void TModelSheet::Redraw() {
    if (filling_) return;
    TModel model;
    if (!Fields(model)) return;  // a field being typed: the chart waits for a number
    const auto base = BaseLine(model);
    base_->replace(ListOf({base.begin(), base.end()}));
    curve_->replace(ListOf(ModelCurve(model)));
    // The top is the highest y across all four series, at least 25 ms, rounded up to the next 5.
    // For example, a highest point of 27.3 ms gives a top of 30 ms with 7 ticks.
    double top = kMinTopMs;
    for (const QXYSeries* s : std::initializer_list<const QXYSeries*>{base_, curve_, fit_, live_})
        for (const QPointF& p : s->points()) top = std::max(top, p.y());
    top = std::ceil(top / kTopStepMs) * kTopStepMs;
    if (auto* axisY = qobject_cast<QValueAxis*>(chart_->axes(Qt::Vertical).value(0))) {
        axisY->setRange(0, top);
        // lround keeps a quotient such as 5.9999 from being truncated to one tick too few.
        axisY->setTickCount(static_cast<int>(std::lround(top / kTopStepMs)) + 1);
    }
}

void TModelSheet::SetFit(const std::vector<QPointF>& points) {
    // The fit points stay until the next fit; ShowModel does not clear them.
    fit_->replace(QList<QPointF>(points.begin(), points.end()));
    Redraw();
}

void TModelSheet::Tick(const TTickResult& result, const TSnapshot& snapshot, bool shown) {
    // While the sheet is hidden or the readings poll failed, the displays keep what they show.
    if (!shown || !result.PollOk) return;
    const TZefroData& d = snapshot.Record;
    // When LivePoint yields nothing, the marker is removed rather than left at an old spot.
    if (const auto live = LivePoint(d))
        live_->replace(QList<QPointF>{{live->X, live->Y}});
    else
        live_->clear();

    reducerTemp_->SetCaption(QString::fromStdString(TemperatureText(d.ReducerTemp)));
    pressure_->SetCaption(QString::fromStdString(PressureText(d.SysPressure)));
    gasTemp_->SetCaption(QString::fromStdString(TemperatureText(d.GasTemp)));
    petrolTime_->SetCaption(Fixed2(AveragePetrolMs(d)));
    gasTime_->SetCaption(Fixed2(AverageGasMs(d)));
    rpm_->SetCaption(QString::number(Rpm(d.RpmCode)));
    lambda_->SetCaption(Fixed2(LambdaVolts(d.Lambda, d.LambdaType)));

    // On gas the LPG label turns green and the petrol label black; otherwise the petrol label is
    // red and the LPG label black.
    const bool gas = d.FuelState == FuelGas;
    petrolLabel_->setStyleSheet(gas ? QStringLiteral("color: rgb(0,0,0)")
                                    : QStringLiteral("color: rgb(255,0,0)"));
    lpgLabel_->setStyleSheet(gas ? QStringLiteral("color: rgb(0,160,0)")
                                 : QStringLiteral("color: rgb(0,0,0)"));
}

void TModelSheet::LanguageChanged() {}

std::vector<QPointF> TModelSheet::SeriesPoints(ESeries series) const {
    // series must be one of the four ESeries values, which index the array in the same order.
    const QXYSeries* const all[] = {base_, curve_, fit_, live_};
    const QList<QPointF> points = all[series]->points();
    return {points.begin(), points.end()};
}

}  // namespace oxel
