#pragma once
// TOscStrip: the paint box of one oscilloscope strip. Each column gets the background of its
// sample (white on petrol, pale green on gas), then each trace of the strip is drawn as one
// polyline through all 501 columns of the ring in the trace's colour. The rows were computed when
// the samples came, so a paint converts nothing.

#include <QWidget>

#include <functional>
#include <vector>

#include "diagnostics/Oscilloscope.h"

class TOscStrip : public QWidget {
public:
    // strip: 0 ... 3; buffer: the ring the strip shows (outlives the strip).
    TOscStrip(int strip, const diagnostics::TOscBuffer& buffer, QWidget* parent = nullptr);

    // The traces the strip draws, in order: for the fourth strip the second trace follows the
    // choice of "Sonda Lambda" / "Napięcie zasilania".
    std::function<diagnostics::EOscChoice()> Choice;

    std::vector<diagnostics::EOscTrace> Traces() const;

    // Repaints the columns first ... last (and their neighbours, which the trace joins).
    void UpdateColumns(int first, int last);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int strip_;
    const diagnostics::TOscBuffer& buffer_;
};
