#pragma once
// oxel::TModelSheet: the sheet "    Modelowanie   ": the controller's injection model (slope,
// offset, four segment times with their enrichments) in fields, drawn as a chart of petrol against
// gas time with the engine's live point, read, written, set to the standard segments or taken from
// a settings file. The map sheet's fit shows on the same chart.

#include <QPointF>
#include <QWidget>

#include <array>
#include <vector>

#include "legacy/calc/OxelModel.h"
#include "legacy/link/OxelLink.h"
#include "legacy/pages/PageParts.h"

class QChart;
class QChartView;
class QLabel;
class QLineEdit;
class QLineSeries;
class QPushButton;
class QScatterSeries;
class QSpinBox;
class TDigitalDisplay;

namespace oxel {

class TModelSheet : public QWidget {
public:
    TModelSheet(TLink& link, const TFileHooks& files, QWidget* parent = nullptr);

    // "Odczytaj" (also on entering): the model into the fields; false when the controller did not
    // answer (the fields then stay as they are).
    bool Read();
    // "Zapisz": the fields into the record, then the model write; a failed write is said and the
    // fields stay as they are. False when the fields are not numbers or the write failed.
    bool Write();
    // "Standardowe ustawienia": the segment times 5, 10, 15, 20 and no enrichment in the spins;
    // nothing is written.
    void LoadStandardSettings();
    // "Wczytaj model z pliku...": the model of a settings file in the fields, then the question
    // whether to write it. False when the file could not be read.
    bool LoadFromFile(const QString& path);

    // The record's model in the fields (a connection, a settings file the window loaded).
    void ShowModel(const TModel& fields);
    // The fields as they are; false when the slope or offset text is not a number.
    bool Fields(TModel& out) const;

    // The map fit's points on the chart (empty clears them).
    void SetFit(const std::vector<QPointF>& points);
    // Every tick while the sheet shows: the live point, the displays and the fuel labels.
    void Tick(const TTickResult& result, const TSnapshot& snapshot, bool shown);
    void LanguageChanged();

    // The chart's series.
    enum ESeries : int { SeriesBase, SeriesCurve, SeriesFit, SeriesLive };
    std::vector<QPointF> SeriesPoints(ESeries series) const;

private:
    void Build();
    QWidget* BuildFields();
    QWidget* BuildDisplays();
    void ConnectHandlers();
    void Redraw();
    void PercentChanged(int percent);
    void SlopeEdited();
    void ChooseAndLoad();

    TLink& link_;
    const TFileHooks& files_;
    bool filling_ = false;

    QLineEdit* mult_ = nullptr;         // EdtModMULT
    QLineEdit* multPercent_ = nullptr;  // YEdModMULT
    QSpinBox* percent_ = nullptr;       // UpDModMult
    QLineEdit* offset_ = nullptr;       // YEdModOffset
    std::array<QSpinBox*, 4> points_{};
    std::array<QSpinBox*, 4> enrichments_{};
    QPushButton* read_ = nullptr;
    QPushButton* write_ = nullptr;
    QPushButton* defaults_ = nullptr;
    QPushButton* fromFile_ = nullptr;

    QChart* chart_ = nullptr;
    QChartView* view_ = nullptr;
    QLineSeries* base_ = nullptr;
    QLineSeries* curve_ = nullptr;
    QScatterSeries* fit_ = nullptr;
    QScatterSeries* live_ = nullptr;

    TDigitalDisplay* reducerTemp_ = nullptr;
    TDigitalDisplay* pressure_ = nullptr;
    TDigitalDisplay* gasTemp_ = nullptr;
    TDigitalDisplay* petrolTime_ = nullptr;
    TDigitalDisplay* gasTime_ = nullptr;
    TDigitalDisplay* rpm_ = nullptr;
    TDigitalDisplay* lambda_ = nullptr;
    QLabel* petrolLabel_ = nullptr;
    QLabel* lpgLabel_ = nullptr;
};

}  // namespace oxel
