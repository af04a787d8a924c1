#pragma once
// oxel::TCalibrationPage: the page "Kalibracja (F4)" of Oxel, with its three sheets: the
// controller's autocalibration at idle, the injection model (read, edited, drawn, written) and the
// two load maps the controller collects while driving, with the fit that proposes model settings
// from them. Every exchange with the controller is a job on the link; the sheets read the link's
// snapshot.

#include <QWidget>

#include "legacy/pages/OxelPage.h"
#include "legacy/pages/PageParts.h"

class QTabWidget;

namespace oxel {

class TAutocalSheet;
class TModelSheet;
class TMapSheet;

class TCalibrationPage : public QWidget, public TOxelPage {
public:
    enum ESheet : int { SheetAutocal = 0, SheetModel = 1, SheetMap = 2 };

    explicit TCalibrationPage(TLink& link, QWidget* parent = nullptr);
    ~TCalibrationPage() override;

    // The window's F8, F9, F10: shows a sheet (entering it when the page shows).
    void ShowSheet(int sheet);
    int CurrentSheet() const;

    // The autocalibration sheet reads the calibration speed and skips the readings poll; the map
    // sheet reads the speed after the manifold pressure.
    TPollPlan Plan() const override;
    // The autocalibration's progress and end (whichever page shows), the displays and the live
    // points of the sheet shown, the maps' auto refresh.
    void Tick(const TTickResult& result, const TSnapshot& snapshot, bool shown) override;
    // The sheet shown is entered: the model sheet reads the model.
    void Enter() override;
    // A connection: the model of the record on the model sheet.
    void Fill() override;
    void Clear() override;
    void LanguageChanged() override;

    // The file dialogs' folder and the test seams; the window sets them once.
    TFileHooks& Files() { return files_; }

    TAutocalSheet& Autocal() { return *autocal_; }
    TModelSheet& Model() { return *model_; }
    TMapSheet& Map() { return *map_; }

private:
    TLink& link_;
    TFileHooks files_;
    QTabWidget* tabs_ = nullptr;
    TAutocalSheet* autocal_ = nullptr;
    TModelSheet* model_ = nullptr;
    TMapSheet* map_ = nullptr;
};

}  // namespace oxel
