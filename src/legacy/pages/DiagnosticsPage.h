#pragma once
// oxel::TDiagnosticsPage: the page "Diagnostyka (F6)" of Oxel, with the oscilloscope (live traces,
// optionally recorded to a file in the user's data folder) and the trouble codes (read on entering
// the sheet, cleared on request).

#include <QWidget>

#include "legacy/pages/OxelPage.h"
#include "legacy/pages/PageParts.h"

class QTabWidget;

namespace oxel {

class TOscilloscopeSheet;
class TTroubleCodesSheet;

class TDiagnosticsPage : public QWidget, public TOxelPage {
public:
    enum ESheet : int { SheetOscilloscope = 0, SheetTroubleCodes = 1 };

    explicit TDiagnosticsPage(TLink& link, QWidget* parent = nullptr);
    ~TDiagnosticsPage() override;

    void ShowSheet(int sheet);
    int CurrentSheet() const;

    // Every tick while the oscilloscope runs, whichever page shows: one sample.
    void Tick(const TTickResult& result, const TSnapshot& snapshot, bool shown) override;
    // The trouble codes are read on entering the page (and on switching to their sheet).
    void Enter() override;
    void LanguageChanged() override;

    // The window closes: a running oscilloscope stops (the rest of its samples appended, the
    // controller told).
    void StopOscilloscope();

    TFileHooks& Files() { return files_; }
    TOscilloscopeSheet& Oscilloscope() { return *osc_; }
    TTroubleCodesSheet& TroubleCodes() { return *codes_; }

private:
    TLink& link_;
    TFileHooks files_;
    QTabWidget* tabs_ = nullptr;
    TOscilloscopeSheet* osc_ = nullptr;
    TTroubleCodesSheet* codes_ = nullptr;
};

}  // namespace oxel
