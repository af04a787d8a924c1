#pragma once
// oxel::TMapSheet: the sheet "         Mapa          ": the petrol and gas maps the controller
// collects while driving (manifold pressure against petrol time), read, cleared, saved to and
// loaded from map files, re-read every 5 s when asked, with the engine's live point; "Oblicz
// nastawy" fits them and hands the points to the model sheet.

#include <QPointF>
#include <QWidget>

#include <functional>
#include <vector>

#include "legacy/calc/OxelMaps.h"
#include "legacy/link/OxelLink.h"
#include "legacy/pages/PageParts.h"

class QChart;
class QChartView;
class QCheckBox;
class QPushButton;
class QScatterSeries;
class QTimer;
class TDigitalDisplay;

namespace oxel {

class TMapSheet : public QWidget {
public:
    // Auto refresh every 5 s.
    static constexpr int AutoRefreshMs = 5000;

    TMapSheet(TLink& link, const TFileHooks& files, QWidget* parent = nullptr);

    // "&Odczytaj": both maps from the controller's memory, in a job; the sheet shows them when it
    // is done (a read that failed halfway is said, with the points read before it shown). quiet:
    // the auto refresh, which says nothing and shows no hourglass.
    void Read(bool quiet = false);
    bool Reading() const { return reading_; }
    // "Kasuj MAPĘ Benzyny" / "Kasuj MAPĘ LPG": after the question, the map is cleared and both
    // are read again; a failed clear is said.
    void Clear(bool petrol);
    // "Oblicz nastawy": the fit of the maps shown through the controller's model (read now) handed
    // to Fitted; false, with the reason said, when a map has no points, the petrol points lie at
    // one pressure or the model did not arrive.
    bool Calculate();
    // "Zapisz jako ..." / "Odczytaj z pliku ...": the shown maps to or from a map file.
    bool SaveTo(const QString& path);
    bool LoadFrom(const QString& path);

    // Every tick while the sheet shows: the live point and the displays.
    void Tick(const TTickResult& result, const TSnapshot& snapshot, bool shown);
    // The sheet shows (true) or not: the auto refresh runs only while it shows.
    void SetShown(bool shown);
    void LanguageChanged();

    // The fit's points (petrol time the petrol map predicts, gas time through the model) for the
    // model chart; the page switches to the model sheet after it.
    std::function<void(const std::vector<QPointF>&)> Fitted;

    // The chart's series.
    enum ESeries : int { SeriesPetrol, SeriesGas, SeriesLive };
    std::vector<QPointF> SeriesPoints(ESeries series) const;
    const std::vector<TMapPoint>& PetrolMap() const { return petrolMap_; }
    const std::vector<TMapPoint>& GasMap() const { return gasMap_; }

private:
    void Build();
    void Redraw();
    void UpdateAutoRefresh();
    void SaveAs();
    void ChooseAndLoad();
    void Show(const TMaps& maps);

    TLink& link_;
    const TFileHooks& files_;
    bool shown_ = false;
    bool reading_ = false;
    std::vector<TMapPoint> petrolMap_;
    std::vector<TMapPoint> gasMap_;

    QChart* chart_ = nullptr;
    QChartView* view_ = nullptr;
    QScatterSeries* petrol_ = nullptr;
    QScatterSeries* gas_ = nullptr;
    QScatterSeries* live_ = nullptr;
    QCheckBox* autoRefresh_ = nullptr;
    QTimer* refreshTimer_ = nullptr;
    TDigitalDisplay* collector_ = nullptr;
    TDigitalDisplay* rpm_ = nullptr;
};

}  // namespace oxel
