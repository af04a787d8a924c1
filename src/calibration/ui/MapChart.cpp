/*
 * Draws petrol and LPG map points as pressure against injection time in a Qt chart, with an
 * optional stored-map line, and paints a strip of coverage bins. Show and SetSwapped only store
 * their inputs and call Redraw. Redraw rebuilds every series and both axes from that stored state,
 * so the chart reflects the latest inputs. Points of the chosen speed range go to the strong
 * series and the rest to the pale ones. The coverage bar keeps its own copy and repaints on each
 * SetCoverage.
 */
#include "calibration/ui/MapChart.h"

#include <QChart>
#include <QChartView>
#include <QLineSeries>
#include <QPainter>
#include <QScatterSeries>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>

#include "settings/LangText.h"

namespace cal = calibration;

namespace {

// The time axis reaches past the longest time shown, in whole 5 ms, at least to 10 ms.
double TimeAxisTop(const cal::TMap& petrol, const cal::TMap& gas, const std::vector<QPointF>& stored) {
    double top = 0.0;
    for (const cal::TMap* map : {&petrol, &gas})
        for (const cal::TMapPoint& p : map->Points) top = std::max(top, p.Time);
    for (const QPointF& p : stored) top = std::max(top, p.y());
    // Rounds the largest time up to a whole 5 ms, with a floor of 10: a top of 12.3 gives 15, a
    // top of 4 gives 10, and no points at all give 10.
    return std::max(10.0, std::ceil(top / 5.0) * 5.0);
}

QScatterSeries* Scatter(QChart* chart, const char* name, QScatterSeries::MarkerShape shape, QColor fill,
                        double size) {
    auto* s = new QScatterSeries(chart);
    s->setName(QString::fromLatin1(name));
    s->setMarkerShape(shape);
    s->setMarkerSize(size);
    s->setColor(fill);
    // The border is the fill darkened, so each marker keeps an outline in its own hue.
    s->setBorderColor(fill.darker(140));
    return s;
}

}  // namespace

TMapChart::TMapChart(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ChtCalMap"));
    chart_ = new QChart;
    chart_->legend()->hide();
    chart_->setMargins(QMargins(4, 4, 4, 4));

    // Points of other speed ranges stay pale behind the chosen range's.
    petrolOther_ =
        Scatter(chart_, "BENZYNA (inne)", QScatterSeries::MarkerShapeCircle, QColor(160, 190, 235), 6);
    gasOther_ = Scatter(chart_, "LPG (inne)", QScatterSeries::MarkerShapeCircle, QColor(240, 190, 150), 6);
    stored_ = new QLineSeries(chart_);
    stored_->setName(QStringLiteral("MapG3"));
    stored_->setPen(QPen(QColor(0, 150, 0), 2));
    stored_->setPointsVisible(true);
    petrol_ = Scatter(chart_, "BENZYNA", QScatterSeries::MarkerShapeCircle, QColor(30, 80, 210), 8);
    gas_ = Scatter(chart_, "LPG", QScatterSeries::MarkerShapeTriangle, QColor(230, 110, 0), 10);

    axisX_ = new QValueAxis(chart_);
    axisY_ = new QValueAxis(chart_);
    chart_->addAxis(axisX_, Qt::AlignBottom);
    chart_->addAxis(axisY_, Qt::AlignLeft);
    // Series are added with the pale ones first and the chosen range's gas markers last. All share
    // the same two axes, whose roles Redraw swaps.
    for (QXYSeries* s : std::initializer_list<QXYSeries*>{petrolOther_, gasOther_, stored_, petrol_, gas_}) {
        chart_->addSeries(s);
        s->attachAxis(axisX_);
        s->attachAxis(axisY_);
    }
    view_ = new QChartView(chart_, this);
    view_->setRenderHint(QPainter::Antialiasing);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    setMinimumSize(300, 220);
    // With empty maps, this sets the axes once and the time axis to 0 ... 10.
    Redraw();
}

void TMapChart::Show(const cal::TMap& petrol, const cal::TMap& gas, uint8_t range,
                     const cal::TStoredMap* stored, bool turbo) {
    petrolMap_ = petrol;
    gasMap_ = gas;
    range_ = range;
    // Without a stored map the line is hidden, but the last stored map is kept rather than
    // cleared.
    storedShown_ = stored != nullptr;
    if (stored) storedMap_ = *stored;
    turbo_ = turbo;
    Redraw();
}

void TMapChart::SetSwapped(bool swapped) {
    swapped_ = swapped;
    Redraw();
}

void TMapChart::Redraw() {
    const auto place = [this](double pressure, double time) {
        // Unswapped, pressure is on x and time on y; swapped, the two change places.
        return swapped_ ? QPointF(time, pressure) : QPointF(pressure, time);
    };
    const auto fill = [&](const cal::TMap& map, QScatterSeries* current, QScatterSeries* other) {
        QList<QPointF> mine, rest;
        for (const cal::TMapPoint& p : map.Points)
            (p.Range == range_ ? mine : rest).append(place(p.Pressure, p.Time));
        current->replace(mine);
        other->replace(rest);
    };
    fill(petrolMap_, petrol_, petrolOther_);
    fill(gasMap_, gas_, gasOther_);

    std::vector<QPointF> bins;
    if (storedShown_)
        for (int n = 0; n < cal::StoredMapBins; ++n)
            if (cal::BinValid(storedMap_.First[static_cast<size_t>(n)][0]))
                bins.emplace_back(cal::BinPressure(0, n),
                                  cal::BinMs(storedMap_.First[static_cast<size_t>(n)][0]));
    // bins stays in (pressure, time) form, unswapped, because TimeAxisTop reads the time from y.
    QList<QPointF> line;
    for (const QPointF& b : bins) line.append(place(b.x(), b.y()));
    stored_->replace(line);

    QValueAxis* pressureAxis = swapped_ ? axisY_ : axisX_;
    QValueAxis* timeAxis = swapped_ ? axisX_ : axisY_;
    // The pressure range and tick count follow turbo: 6 ticks with turbo, 11 without.
    pressureAxis->setRange(0.0, cal::PressureAxisMax(turbo_));
    pressureAxis->setTickCount(turbo_ ? 6 : 11);
    pressureAxis->setLabelFormat(QStringLiteral("%.1f"));
    pressureAxis->setTitleText(
        QString::fromStdString(lang::Text("strMapAxisPressure", "Podciśnienie [bar]")));
    // The time axis covers both maps and the stored line, so no drawn point falls above its top.
    timeAxis->setRange(0.0, TimeAxisTop(petrolMap_, gasMap_, bins));
    timeAxis->setTickCount(6);
    timeAxis->setLabelFormat(QStringLiteral("%d"));
    timeAxis->setTitleText(QStringLiteral("Tb [ms]"));
}

std::vector<int> TMapChart::SeriesCounts() const {
    // The order is petrol, gas, pale petrol, pale gas, stored line, which is not the order the
    // series were added in.
    return {static_cast<int>(petrol_->count()), static_cast<int>(gas_->count()),
            static_cast<int>(petrolOther_->count()), static_cast<int>(gasOther_->count()),
            static_cast<int>(stored_->count())};
}

// ---- Coverage

TMapCoverageBar::TMapCoverageBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("PnlCalMapCoverage"));
    setMinimumHeight(16);
}

void TMapCoverageBar::SetCoverage(const cal::TDriveCoverage& coverage) {
    coverage_ = coverage;
    update();
}

void TMapCoverageBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The bin count is the longer of the two vectors; a bin past the end of the shorter one counts
    // as not covered.
    const int bins = static_cast<int>(std::max(coverage_.Petrol.size(), coverage_.Gas.size()));
    if (bins == 0) return;
    const double width = static_cast<double>(this->width()) / bins;
    for (int i = 0; i < bins; ++i) {
        const auto has = [i](const std::vector<bool>& v) {
            return static_cast<size_t>(i) < v.size() && v[i];
        };
        const bool petrol = has(coverage_.Petrol);
        const bool gas = has(coverage_.Gas);
        // Both covered is green, petrol only blue, gas only orange, and neither grey.
        const QColor colour = petrol && gas ? QColor(40, 170, 60)
                              : petrol      ? QColor(90, 130, 220)
                              : gas         ? QColor(240, 150, 40)
                                            : QColor(215, 215, 215);
        // Each cell is inset by one pixel on every side; e.g. a 200 px bar with 20 bins gives 10
        // px slots and 8 px wide cells.
        const QRectF cell(i * width + 1, 1, width - 2, height() - 2);
        painter.fillRect(cell, colour);
    }
}
