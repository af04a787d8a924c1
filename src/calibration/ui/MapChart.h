#pragma once
// The map page's pictures: TMapChart, the petrol and gas maps over the manifold pressure (points of
// the chosen speed range apart from the others) with the stored map's bins, across or swapped; and
// TMapCoverageBar, the pressure bins that already hold points of both maps.

#include <QWidget>

#include <vector>

#include "calibration/MapData.h"

class QChart;
class QChartView;
class QLineSeries;
class QScatterSeries;
class QValueAxis;

class TMapChart : public QWidget {
    Q_OBJECT
public:
    explicit TMapChart(QWidget* parent = nullptr);

    // The maps (points of range in the front series, the others behind), the stored map's first
    // table (none when not read) and the pressure axis of the engine.
    void Show(const calibration::TMap& petrol, const calibration::TMap& gas, uint8_t range,
              const calibration::TStoredMap* stored, bool turbo);
    // "Zamień osie": the pressure up and the time across.
    void SetSwapped(bool swapped);
    bool Swapped() const { return swapped_; }
    // Points shown per series: current petrol, current gas, other petrol, other gas, stored bins.
    std::vector<int> SeriesCounts() const;

private:
    void Redraw();

    QChart* chart_ = nullptr;
    QChartView* view_ = nullptr;
    QValueAxis* axisX_ = nullptr;
    QValueAxis* axisY_ = nullptr;
    QScatterSeries* petrol_ = nullptr;
    QScatterSeries* gas_ = nullptr;
    QScatterSeries* petrolOther_ = nullptr;
    QScatterSeries* gasOther_ = nullptr;
    QLineSeries* stored_ = nullptr;
    bool swapped_ = false;

    calibration::TMap petrolMap_;
    calibration::TMap gasMap_;
    uint8_t range_ = 0;
    bool storedShown_ = false;
    calibration::TStoredMap storedMap_;
    bool turbo_ = false;
};

// One cell per pressure bin: grey empty, blue petrol only, orange gas only, green both.
class TMapCoverageBar : public QWidget {
public:
    explicit TMapCoverageBar(QWidget* parent = nullptr);
    void SetCoverage(const calibration::TDriveCoverage& coverage);
    QSize sizeHint() const override { return {300, 18}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    calibration::TDriveCoverage coverage_;
};
