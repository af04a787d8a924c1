#pragma once
// oxel::TOscTraces: the oscilloscope's trace area. Each quantity is drawn on its own fixed full
// scale across the area's height; the samples sweep from left to right, one column each, the
// newest overwriting the oldest, with a gap where the next one goes. A legend names the traces
// with their colours and the newest values.

#include <QWidget>

#include <vector>

#include "legacy/calc/OxelFiles.h"

namespace oxel {

// One trace: what it takes from a sample, its full scale and its colour.
struct TTraceSpec {
    const char* Name;
    double (*Value)(const TScopeSample&);
    double Min;
    double Max;
    unsigned Rgb;  // 0xRRGGBB
    int Decimals;
};
// The traces in drawing order.
const std::vector<TTraceSpec>& TraceSpecs();

class TOscTraces : public QWidget {
public:
    explicit TOscTraces(QWidget* parent = nullptr);

    // The samples to draw: ring[i] at column i of size columns; next: the column taken next.
    void Show(const std::vector<TScopeSample>* ring, int size, int next);
    // Columns the area offers (its inner width).
    int Columns() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const std::vector<TScopeSample>* ring_ = nullptr;
    int size_ = 1;
    int next_ = 0;
};

}  // namespace oxel
