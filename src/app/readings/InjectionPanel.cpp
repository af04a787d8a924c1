/*
 * Lays out one fuel side by hand, with fixed child geometries. The left part stacks the title, the
 * time display and a ring chart of the load. The bar column on the right holds up to eight rows of
 * number, level bar and load label, with a dark marker beside one row. LayOut places the left part
 * and then calls PlaceBars; resizes rerun LayOut, while count and marker changes rerun only
 * PlaceBars. SetBar, SetLoadText and SetPie change contents only.
 */
#include "app/readings/InjectionPanel.h"

#include <QChart>
#include <QChartView>
#include <QGraphicsLayout>
#include <QLabel>
#include <QPieSeries>
#include <QPieSlice>
#include <algorithm>

#include "app/readings/PageLogic.h"
#include "widgets/DigitalDisplay.h"
#include "widgets/LevelBar.h"

namespace readingspage {
namespace {

constexpr double DisplayAspect = 3.2;
constexpr int MarkerWidth = 6;
constexpr int Margin = 6;
const QColor PieRest(226, 226, 222);

}  // namespace

TInjectionPanel::TInjectionPanel(const TInjectionSideNames& names, QWidget* parent) : QFrame(parent) {
    setObjectName(QString::fromLatin1(names.Panel));
    setFrameStyle(QFrame::StyledPanel | QFrame::Raised);

    title_ = new QLabel(QString::fromUtf8(names.TitleText), this);
    title_->setObjectName(QString::fromLatin1(names.Title));

    display_ = new TDigitalDisplay(this);
    display_->setObjectName(QString::fromLatin1(names.Display));
    display_->SetCaption(QStringLiteral("0.00"));
    display_->SetRounded(true);
    display_->SetWeight(70);

    series_ = new QPieSeries;
    // A hole of half the size turns the pie into a ring. The load slice is appended first and the
    // rest second, the order SetPie relies on; at 0 and 100 the ring starts empty.
    series_->setHoleSize(0.5);
    series_->setPieSize(0.95);
    auto* load = series_->append(QString(), 0);
    auto* rest = series_->append(QString(), 100);
    load->setBrush(names.LoadColor);
    load->setBorderColor(names.LoadColor.darker(130));
    rest->setBrush(PieRest);
    rest->setBorderColor(PieRest.darker(120));
    auto* chart = new QChart;
    chart->addSeries(series_);
    chart->legend()->hide();
    chart->setBackgroundVisible(false);
    chart->setMargins(QMargins(0, 0, 0, 0));
    chart->layout()->setContentsMargins(0, 0, 0, 0);
    chart_ = new QChartView(chart, this);
    chart_->setObjectName(QString::fromLatin1(names.Chart));
    chart_->setToolTip(QString::fromUtf8(names.ChartHint));
    chart_->setRenderHint(QPainter::Antialiasing);
    chart_->setFrameShape(QFrame::NoFrame);
    chart_->setStyleSheet(QStringLiteral("background: transparent"));
    // A child of the chart view, sized to it in LayOut, so the text sits centred in the ring; it
    // is mouse-transparent so the chart's tooltip still shows.
    pieText_ = new QLabel(QStringLiteral("0%"), chart_);
    pieText_->setAlignment(Qt::AlignCenter);
    pieText_->setAttribute(Qt::WA_TransparentForMouseEvents);

    // All eight rows are created once; SetInjectorCount only shows and hides them, and names count
    // from 1.
    for (size_t k = 0; k < bars_.size(); ++k) {
        const QString n = QString::number(k + 1);
        numbers_[k] = new QLabel(n, this);
        numbers_[k]->setAlignment(Qt::AlignCenter);
        bars_[k] = new TLevelBar(this);
        bars_[k]->setObjectName(QString::fromLatin1(names.BarPrefix) + n);
        bars_[k]->setMaximum(static_cast<int>(InjectionBarMaxTicks));
        bars_[k]->SetFillColor(names.LoadColor);
        loads_[k] = new QLabel(QString::fromLatin1(NoLoadText), this);
        loads_[k]->setObjectName(QString::fromLatin1(names.LabelPrefix) + n);
        loads_[k]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    marker_ = new QFrame(this);
    marker_->setObjectName(QString::fromLatin1(names.Marker));
    marker_->setAutoFillBackground(true);
    QPalette pal = marker_->palette();
    pal.setColor(QPalette::Window, QColor(20, 20, 20));
    marker_->setPalette(pal);
    marker_->hide();
    // Only the bars of the first count are shown until a controller tells its count.
    SetInjectorCount(count_);
}

void TInjectionPanel::SetInjectorCount(int count) {
    // Example: 12 becomes 8, and -1 becomes 0, which hides every row.
    count_ = std::clamp(count, 0, static_cast<int>(bars_.size()));
    for (int k = 0; k < static_cast<int>(bars_.size()); ++k) {
        const bool visible = k < count_;
        numbers_[static_cast<size_t>(k)]->setVisible(visible);
        bars_[static_cast<size_t>(k)]->setVisible(visible);
        loads_[static_cast<size_t>(k)]->setVisible(visible);
    }
    PlaceBars();
}

void TInjectionPanel::SetMarker(int injector) {
    // Stored as given. PlaceBars shows the marker only for 1 to the current count, so a marker
    // beyond the count appears once the count grows.
    marked_ = injector;
    PlaceBars();
}

void TInjectionPanel::SetBar(int k, uint32_t ticks) {
    // Example: 6000 ticks clamp to the full scale 25 * 187 = 4675, so the bar stops at full.
    bars_[static_cast<size_t>(k)]->setValue(
        static_cast<int>(std::min<uint32_t>(ticks, InjectionBarMaxTicks)));
}

void TInjectionPanel::SetBarsFull() {
    for (auto* bar : bars_) bar->setValue(bar->maximum());
}

void TInjectionPanel::SetLoadText(int k, const std::string& text) {
    loads_[static_cast<size_t>(k)]->setText(QString::fromStdString(text));
}

void TInjectionPanel::SetPie(const TPie& pie) {
    series_->slices().at(0)->setValue(pie.Load);
    series_->slices().at(1)->setValue(pie.Rest);
    pieText_->setText(QString::number(pie.Load) + QLatin1Char('%'));
}

void TInjectionPanel::LayOut(int displayHeight, int fontPixels) {
    displayHeight_ = displayHeight;
    fontPixels_ = fontPixels;
    QFont f = font();
    f.setPixelSize(fontPixels_);
    for (auto* label : numbers_) label->setFont(f);
    for (auto* label : loads_) label->setFont(f);
    QFont big = f;
    big.setBold(true);
    big.setPixelSize(fontPixels_ * 5 / 4);
    title_->setFont(big);
    pieText_->setFont(big);

    const int w = width();
    const int h = height();
    // Example: a 300-pixel panel gives a bar column of round(300 * 0.55 + 10) = 175, leaving 125
    // pixels for the title, the display and the ring.
    const int left = w - BarColumnWidth(w);
    int y = Margin;
    title_->setGeometry(Margin, y, left - 2 * Margin, fontPixels_ * 2);
    y += fontPixels_ * 2 + 2;
    const TSize d = DisplaySize(left, displayHeight_, DisplayAspect);
    display_->setGeometry((left - d.Width) / 2, y, d.Width, d.Height);
    y += d.Height + Margin;
    // The ring is square, limited by both the left width and the height left below the display,
    // never negative, and centred in that remaining space.
    const int pie = std::max(0, std::min(left - 2 * Margin, h - y - Margin));
    chart_->setGeometry((left - pie) / 2, y + (h - y - Margin - pie) / 2, pie, pie);
    pieText_->setGeometry(0, 0, pie, pie);
    PlaceBars();
}

void TInjectionPanel::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    LayOut(displayHeight_, fontPixels_);
}

void TInjectionPanel::PlaceBars() {
    const int w = width();
    const int x0 = w - BarColumnWidth(w);
    const int top = Margin;
    // Example: a 200-pixel panel with 4 injectors gives round((188 - 5) / 4 - 2) = 44; with a
    // count of 0 the last height stays.
    if (const auto bh = BarHeight(height() - 2 * Margin, static_cast<uint8_t>(count_))) barHeight_ = *bh;
    const int numberWidth = fontPixels_ * 3 / 2;
    const int loadWidth = fontPixels_ * 7 / 2;
    // From the column's left edge: the marker, 2 pixels, the number, the bar, 4 pixels and the
    // load label; the bar takes what is left, at least 10 pixels.
    const int barLeft = x0 + MarkerWidth + 2 + numberWidth;
    const int barWidth = std::max(10, w - Margin - loadWidth - 4 - barLeft);
    // Hidden rows are placed too, so they are already in place when the count grows.
    for (int k = 0; k < static_cast<int>(bars_.size()); ++k) {
        const int y = BarTop(top, barHeight_, k + 1);
        const auto i = static_cast<size_t>(k);
        numbers_[i]->setGeometry(x0 + MarkerWidth + 2, y, numberWidth, barHeight_);
        bars_[i]->setGeometry(barLeft, y, barWidth, barHeight_);
        loads_[i]->setGeometry(barLeft + barWidth + 4, y, loadWidth, barHeight_);
    }
    const bool showMarker = marked_ >= 1 && marked_ <= count_;
    marker_->setVisible(showMarker);
    if (showMarker) marker_->setGeometry(x0, BarTop(top, barHeight_, marked_), MarkerWidth, barHeight_);
}

}  // namespace readingspage
