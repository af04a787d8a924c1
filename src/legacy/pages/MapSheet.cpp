/*
 * Shows the controller's petrol and gas maps as scatter series of manifold pressure against petrol
 * time, plus one live point. The maps are held in petrolMap_ and gasMap_, and a controller read, a
 * file load and a clear followed by a read all replace them and go through Redraw, which rebuilds
 * the two map series and rescales the axes. Reads are posted jobs whose result comes back in a
 * callback guarded against the sheet's destruction, and reading_ keeps a second read from starting
 * in the meantime. The refresh timer runs only while the sheet shows and its box is checked.
 * Calculate fits the maps through the controller's model and hands the points to Fitted.
 */
#include "legacy/pages/MapSheet.h"

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLegendMarker>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QScatterSeries>
#include <QTimer>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "legacy/calc/OxelFiles.h"
#include "widgets/Dialogs.h"
#include "widgets/DigitalDisplay.h"

namespace oxel {
namespace {

// The chart's smallest ranges (bar, ms).
constexpr double kMinPressureTop = 1.0;
constexpr double kMinTimeTop = 20.0;
// The axes grow in whole steps of 5 ms and 0.2 bar.
constexpr double kTimeStep = 5.0;
constexpr double kPressureStep = 0.2;

// Empty slots are skipped; each filled point becomes (pressure, time).
QList<QPointF> ListOf(const std::vector<TMapPoint>& map) {
    QList<QPointF> list;
    for (const TMapPoint& p : map)
        if (!p.Empty) list.append({p.Pressure, p.TimeMs});
    return list;
}

bool HasPoints(const std::vector<TMapPoint>& map) {
    return std::any_of(map.begin(), map.end(), [](const TMapPoint& p) { return !p.Empty; });
}

// The locale's decimal separator goes to the map-file writer: a comma when the locale uses one,
// otherwise a point.
char DecimalSeparator() { return QLocale().decimalPoint() == QStringLiteral(",") ? ',' : '.'; }

QValueAxis* Axis(const QString& title, const QString& format, QChart* chart) {
    auto* axis = new QValueAxis(chart);
    axis->setTitleText(title);
    axis->setLabelFormat(format);
    return axis;
}

}  // namespace

TMapSheet::TMapSheet(TLink& link, const TFileHooks& files, QWidget* parent)
    : QWidget(parent), link_(link), files_(files) {
    setObjectName(QStringLiteral("PnlCalMap"));
    Build();
    // LanguageChanged names the petrol series, and Redraw gives the chart its minimum ranges
    // before any map is read.
    LanguageChanged();
    Redraw();
}

void TMapSheet::Build() {
    auto* outer = new QHBoxLayout(this);

    chart_ = new QChart;
    chart_->legend()->setVisible(true);
    chart_->legend()->setAlignment(Qt::AlignTop);
    petrol_ = new QScatterSeries(chart_);
    petrol_->setColor(QColor(255, 0, 0));
    petrol_->setMarkerSize(7);
    gas_ = new QScatterSeries(chart_);
    gas_->setName(QStringLiteral("LPG"));
    gas_->setColor(QColor(0, 0, 255));
    gas_->setMarkerSize(7);
    live_ = new QScatterSeries(chart_);
    live_->setColor(QColor(0, 160, 0));
    live_->setMarkerShape(QScatterSeries::MarkerShapeRectangle);
    live_->setMarkerSize(12);
    QValueAxis* axisX = Axis(QStringLiteral("P [bar]"), QStringLiteral("%.1f"), chart_);
    QValueAxis* axisY = Axis(QStringLiteral("Tb [ms]"), QStringLiteral("%d"), chart_);
    chart_->addAxis(axisX, Qt::AlignBottom);
    chart_->addAxis(axisY, Qt::AlignLeft);
    for (QScatterSeries* s : {petrol_, gas_, live_}) {
        chart_->addSeries(s);
        s->attachAxis(axisX);
        s->attachAxis(axisY);
    }
    // The live point stays off the legend; the check covers a legend that has no marker for it.
    if (!chart_->legend()->markers(live_).isEmpty())
        chart_->legend()->markers(live_).first()->setVisible(false);
    view_ = new QChartView(chart_, this);
    view_->setObjectName(QStringLiteral("ChartMap"));
    view_->setRenderHint(QPainter::Antialiasing);
    view_->setMinimumSize(360, 260);
    outer->addWidget(view_, 1);

    auto* side = new QVBoxLayout;
    QPushButton* read = pages::Button("BtnCalMapRead", "&Odczytaj", this);
    QPushButton* clearPetrol = pages::Button("BtnCalMapPetrolClear", "Kasuj MAPĘ Benzyny", this);
    QPushButton* clearGas = pages::Button("BtnCalMapLPGClear", "Kasuj MAPĘ LPG", this);
    QPushButton* calculate = pages::Button("BtnCalMapCalculate", "Oblicz nastawy", this);
    QPushButton* saveAs = pages::Button("BtnCalMapSaveAs", "Zapisz jako ...", this);
    QPushButton* load = pages::Button("BtnCalMapLoad", "Odczytaj z pliku ...", this);
    autoRefresh_ = new QCheckBox(QStringLiteral("Auto odczyty"), this);
    autoRefresh_->setObjectName(QStringLiteral("ChkCalMapAutoRefresh"));
    for (QWidget* w :
         std::initializer_list<QWidget*>{read, autoRefresh_, clearPetrol, clearGas, calculate, saveAs, load})
        side->addWidget(w);
    side->addSpacing(12);
    auto* displays = new QGridLayout;
    displays->addWidget(pages::Label("LblCalMapPcol", "Pcol [bar]", this), 0, 0);
    collector_ = pages::Display("DgDCalMapPcol", this);
    displays->addWidget(collector_, 1, 0);
    displays->addWidget(pages::Label("LblCalMapRPM", "RPM", this), 2, 0);
    rpm_ = pages::Display("DgDCalMapRPM", this);
    pages::SetPlate(rpm_, pages::RpmColour(0));
    displays->addWidget(rpm_, 3, 0);
    side->addLayout(displays);
    side->addStretch(1);
    outer->addLayout(side);

    refreshTimer_ = new QTimer(this);
    refreshTimer_->setInterval(AutoRefreshMs);
    // Timer reads are quiet: no wait cursor and no error box.
    connect(refreshTimer_, &QTimer::timeout, this, [this] { Read(true); });
    connect(autoRefresh_, &QCheckBox::toggled, this, [this] { UpdateAutoRefresh(); });
    connect(read, &QPushButton::clicked, this, [this] { Read(); });
    connect(clearPetrol, &QPushButton::clicked, this, [this] { Clear(true); });
    connect(clearGas, &QPushButton::clicked, this, [this] { Clear(false); });
    connect(calculate, &QPushButton::clicked, this, [this] { Calculate(); });
    connect(saveAs, &QPushButton::clicked, this, [this] { SaveAs(); });
    connect(load, &QPushButton::clicked, this, [this] { ChooseAndLoad(); });
}

void TMapSheet::SetShown(bool shown) {
    // Calls with the same state do nothing, so each tick can call this.
    if (shown_ == shown) return;
    shown_ = shown;
    UpdateAutoRefresh();
}

void TMapSheet::UpdateAutoRefresh() {
    const bool run = shown_ && autoRefresh_->isChecked();
    // Starting only when inactive keeps a running timer from restarting its 5 s interval on every
    // call.
    if (run && !refreshTimer_->isActive())
        refreshTimer_->start();
    else if (!run)
        refreshTimer_->stop();
}

void TMapSheet::Read(bool quiet) {
    // A read already in flight wins; for example, a timer tick during a manual read is dropped.
    if (reading_) return;
    reading_ = true;
    if (!quiet) QApplication::setOverrideCursor(Qt::WaitCursor);
    // The job fills a shared buffer and the callback reads it, so the result outlives the job's
    // scope.
    auto maps = std::make_shared<TMaps>();
    // If the sheet is destroyed before the job finishes, the QPointer turns null and the callback
    // only restores the cursor, which it does before the null check so the override is always
    // balanced.
    QPointer<TMapSheet> self(this);
    link_.Post(
        [maps](TJobContext& c) { *maps = ReadMaps(c.Manager()); },
        [self, maps, quiet] {
            if (!quiet) QApplication::restoreOverrideCursor();
            TMapSheet* sheet = self.data();
            if (sheet == nullptr) return;
            sheet->reading_ = false;
            sheet->Show(*maps);
            if (!maps->Ok && !quiet)
                dialogs::ShowError(pages::Text("strMapReadErr", "Nie udało się odczytać map ze sterownika."));
        });
}

void TMapSheet::Show(const TMaps& maps) {
    petrolMap_ = maps.Petrol;
    gasMap_ = maps.Gas;
    Redraw();
}

void TMapSheet::Clear(bool petrol) {
    if (!dialogs::AskYesNo(pages::Text("strQuestMapClear", "Czy skasować mapę?"))) return;
    // Runs synchronously; only a successful clear leads to a full, non-quiet read of both maps. If
    // a read is already running, that read is skipped.
    const bool cleared = link_.Run([petrol](TJobContext& c) { return ClearMap(c.Manager(), petrol); });
    if (!cleared) {
        dialogs::ShowError(pages::Text("strMapClear", "Nie udało się skasować mapy."));
        return;
    }
    Read();
}

bool TMapSheet::Calculate() {
    // Each map needs at least one filled point.
    if (!HasPoints(petrolMap_) || !HasPoints(gasMap_)) {
        dialogs::ShowInfo(
            pages::Text("strNoPoints", "Brak punktów mapy. Zbierz mapy benzyny i gazu podczas jazdy."));
        return false;
    }
    // The fit passes the gas points through the controller's model as it is now.
    const auto [read, model] = link_.Run([](TJobContext& c) {
        const bool ok = c.Manager().ReadModel();
        return std::make_pair(ok, ModelOf(c.Data()));
    });
    if (!read) {
        // A model that did not arrive reads as zeros: no fit through it.
        dialogs::ShowError(pages::Text("strModelReadErr", "Nie udało się odczytać modelu ze sterownika."));
        return false;
    }
    const auto fit = FitMaps(petrolMap_, gasMap_, model.Mult, model.Offset);
    if (!fit) {
        dialogs::ShowInfo(pages::Text("strFitOnePressure",
                                      "Wszystkie punkty mapy benzyny leżą przy jednym ciśnieniu; nie można "
                                      "z nich wyznaczyć nastaw."));
        return false;
    }
    std::vector<QPointF> points;
    for (const auto& [x, y] : *fit) points.emplace_back(x, y);
    // With no Fitted set, the fit is computed but goes nowhere; the page's handler puts it on the
    // model sheet and switches to that sheet.
    if (Fitted) Fitted(points);
    return true;
}

bool TMapSheet::SaveTo(const QString& path) {
    std::string error;
    // On failure, the writer's error text is shown as it stands.
    if (SaveMapFile(path.toStdString(), petrolMap_, gasMap_, DecimalSeparator(), &error)) return true;
    dialogs::ShowError(QString::fromStdString(error));
    return false;
}

bool TMapSheet::LoadFrom(const QString& path) {
    const TMapFileRead read = ReadMapFile(path.toStdString());
    if (!read.Ok) {
        dialogs::ShowError(QString::fromStdString(read.Error));
        return false;
    }
    // A loaded file replaces both maps at once, and the controller is not touched.
    petrolMap_ = read.Petrol;
    gasMap_ = read.Gas;
    Redraw();
    return true;
}

void TMapSheet::SaveAs() {
    QString path = files_.SaveFile(this, QString(), pages::Text("strFilterMapSave", "Zefro map (*.dmf)"));
    if (path.isEmpty()) return;
    // Example: a chosen name "car" becomes "car.dmf", while "car.txt" keeps its own suffix.
    if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".dmf");
    SaveTo(path);
}

void TMapSheet::ChooseAndLoad() {
    const QString path =
        files_.OpenFile(this, QString(), pages::Text("strFilterMapOpen", "Ustawienia (*.dmf)"));
    if (!path.isEmpty()) LoadFrom(path);
}

void TMapSheet::Redraw() {
    petrol_->replace(ListOf(petrolMap_));
    gas_->replace(ListOf(gasMap_));
    // The floor is 1 bar and 20 ms, so an empty chart still has a scale; the live point also
    // counts toward the ranges.
    double xTop = kMinPressureTop;
    double yTop = kMinTimeTop;
    for (const QScatterSeries* s : {petrol_, gas_, live_})
        for (const QPointF& p : s->points()) {
            xTop = std::max(xTop, p.x());
            yTop = std::max(yTop, p.y());
        }
    // Whole steps on both axes, a grid line at each.
    const int xSteps = static_cast<int>(std::ceil(xTop / kPressureStep - 1e-9));
    const int ySteps = static_cast<int>(std::ceil(yTop / kTimeStep - 1e-9));
    // The first horizontal and first vertical axes are the ones added in Build.
    if (auto* x = qobject_cast<QValueAxis*>(chart_->axes(Qt::Horizontal).value(0))) {
        x->setRange(0, xSteps * kPressureStep);
        x->setTickCount(xSteps + 1);
    }
    if (auto* y = qobject_cast<QValueAxis*>(chart_->axes(Qt::Vertical).value(0))) {
        y->setRange(0, ySteps * kTimeStep);
        y->setTickCount(ySteps + 1);
    }
}

void TMapSheet::Tick(const TTickResult& result, const TSnapshot& snapshot, bool shown) {
    // Nothing updates while the sheet is hidden or when the link failed this tick, so the last
    // live point stays.
    if (!shown || !result.LinkOk) return;
    const TZefroData& d = snapshot.Record;
    const auto [pressure, time] = MapLivePoint(d);
    // The live series holds one point, replaced each tick. Ticks do not call Redraw, so the axes
    // follow a live point outside them only at the next redraw.
    live_->replace(QList<QPointF>{{pressure, time}});
    collector_->SetCaption(QString::fromStdString(PressureText(d.Collector)));
    const int rpm = Rpm(d.CalibrationRpm);
    rpm_->SetCaption(QString::number(rpm));
    pages::SetPlate(rpm_, pages::RpmColour(rpm));
}

void TMapSheet::LanguageChanged() { petrol_->setName(pages::Text("strBenzyna", "BENZYNA").trimmed()); }

std::vector<QPointF> TMapSheet::SeriesPoints(ESeries series) const {
    const QScatterSeries* const all[] = {petrol_, gas_, live_};
    // series must be one of the three ESeries values, which index the array in the same order.
    const QList<QPointF> points = all[series]->points();
    return {points.begin(), points.end()};
}

}  // namespace oxel
