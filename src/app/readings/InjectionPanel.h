#pragma once
// One fuel side of the readings page: its title, the time display, the load pie and one bar with
// its load label per cylinder, and the marker beside the chosen injector's bar.

#include <QColor>
#include <QFrame>
#include <QString>
#include <array>
#include <string>

class QChartView;
class QLabel;
class QPieSeries;
class TLevelBar;
class TDigitalDisplay;

namespace readingspage {

struct TPie;

// Control names and texts of one side.
struct TInjectionSideNames {
    const char* Panel;
    const char* Title;
    const char* TitleText;
    const char* Display;
    const char* Chart;
    const char* ChartHint;
    const char* BarPrefix;    // bar k is BarPrefix + k
    const char* LabelPrefix;  // load label k is LabelPrefix + k
    const char* Marker;
    QColor LoadColor;  // the bars and the load slice
};

class TInjectionPanel : public QFrame {
public:
    TInjectionPanel(const TInjectionSideNames& names, QWidget* parent = nullptr);

    TDigitalDisplay* Display() const { return display_; }
    QLabel* Title() const { return title_; }

    // Bars and load labels for cylinders 1 ... count; 0 keeps the bar sizes as they are.
    void SetInjectorCount(int count);
    // The marker beside injector n; 0 hides it.
    void SetMarker(int injector);
    // Bar k (0-based) at ticks, limited to the full scale.
    void SetBar(int k, uint32_t ticks);
    void SetBarsFull();
    void SetLoadText(int k, const std::string& text);
    void SetPie(const TPie& pie);
    // Places the children; display height is decided by the page so that all displays match.
    void LayOut(int displayHeight, int fontPixels);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void PlaceBars();

    QLabel* title_ = nullptr;
    TDigitalDisplay* display_ = nullptr;
    QChartView* chart_ = nullptr;
    QPieSeries* series_ = nullptr;
    QLabel* pieText_ = nullptr;
    std::array<QLabel*, 8> numbers_{};
    std::array<TLevelBar*, 8> bars_{};
    std::array<QLabel*, 8> loads_{};
    QFrame* marker_ = nullptr;
    int count_ = 4;
    int marked_ = 0;
    int displayHeight_ = 57;
    int fontPixels_ = 12;
    int barHeight_ = 20;
};

}  // namespace readingspage
