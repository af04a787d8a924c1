#pragma once
// TDigitalDisplay: a row of seven-segment characters on a coloured plate, like the display of a
// measuring instrument. The caption is drawn with polygons (see SegmentGeometry.h), right-aligned.
// With Rounded on, a TPaintShape child draws a rounded plate and the characters on it.

#include <QColor>
#include <QFrame>
#include <QRegion>
#include <QString>
#include <functional>

#include "widgets/SegmentGeometry.h"

class QPainter;
class TPaintShape;

class TDigitalDisplay : public QFrame {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(QColor ColorFill READ ColorFill WRITE SetColorFill)
    Q_PROPERTY(QColor ColorBorder READ ColorBorder WRITE SetColorBorder)
    Q_PROPERTY(QColor DigitsColor READ DigitsColor WRITE SetDigitsColor)
    Q_PROPERTY(QColor DigitsBorder READ DigitsBorder WRITE SetDigitsBorder)
    Q_PROPERTY(int PenWidth READ PenWidth WRITE SetPenWidth)
    Q_PROPERTY(int Italic READ Italic WRITE SetItalic)
    Q_PROPERTY(int Weight READ Weight WRITE SetWeight)
    Q_PROPERTY(bool Rounded READ Rounded WRITE SetRounded)

public:
    static constexpr int MaxPenWidth = 50;
    static constexpr int MaxItalic = 100;
    static constexpr int MaxWeight = 200;

    explicit TDigitalDisplay(QWidget* parent = nullptr);

    QString Caption() const { return caption_; }
    void SetCaption(const QString& caption);

    QColor ColorFill() const { return colorFill_; }  // plate colour
    void SetColorFill(const QColor& color);
    QColor ColorBorder() const { return colorBorder_; }  // outline of the rounded plate
    void SetColorBorder(const QColor& color);
    QColor DigitsColor() const { return digitsColor_; }  // fill of the lit segments
    void SetDigitsColor(const QColor& color);
    QColor DigitsBorder() const { return digitsBorder_; }  // outline of the lit segments
    void SetDigitsBorder(const QColor& color);

    // The three integer properties refuse values outside their range with an error box.
    int PenWidth() const { return penWidth_; }  // 0 ... 50, segment outline width
    void SetPenWidth(int width);
    int Italic() const { return italic_; }  // 0 ... 100, slant in percent of the height
    void SetItalic(int italic);
    int Weight() const { return weight_; }  // 0 ... 200, stroke width in thousandths of the height
    void SetWeight(int weight);

    bool Rounded() const { return rounded_; }  // plate drawn as a rounded rectangle
    void SetRounded(bool rounded);

    // The rounded plate while Rounded is on, else nullptr.
    TPaintShape* PlateShape() const { return shape_; }

    // Where the range errors go: text and title. An empty function restores the default, a
    // task-modal error box.
    using RangeErrorReporter = std::function<void(const QString& text, const QString& title)>;
    static void SetRangeErrorReporter(RangeErrorReporter reporter);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    sevenseg::CellArea ClientArea() const;
    void ConvertPoints();
    // Draws the caption's strokes in client coordinates; with a valid area only the cells that
    // reach into it.
    void PaintCaption(QPainter& painter, const QRect& area = {});
    QRect CellBounds(int offsetCells) const;  // pixels a cell's strokes may touch (client)
    QRegion ChangedCells(const QString& from, const QString& to) const;
    bool InRange(int value, int max) const;
    template <typename T>
    void Change(T& field, const T& value);
    void Redraw();

    QString caption_ = QStringLiteral("123");
    QColor colorFill_{220, 216, 0};
    QColor colorBorder_;
    QColor digitsColor_{0, 64, 0};
    QColor digitsBorder_{0, 96, 0};
    int penWidth_ = 1;
    int italic_ = 0;
    int weight_ = 80;
    bool rounded_ = false;

    sevenseg::UnitPoints unitPoints_{};
    sevenseg::PixelPoints pixelPoints_{};
    int pitch_ = 0;
    bool pixelsValid_ = false;
    TPaintShape* shape_ = nullptr;
};
