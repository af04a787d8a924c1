#pragma once
// TPaintShape: a plain shape (rectangle or rounded rectangle with a pen and a brush) that calls a
// paint callback after painting itself, so its owner can draw on top of it.

#include <QBrush>
#include <QPen>
#include <QWidget>
#include <functional>

class QPainter;

class TPaintShape : public QWidget {
    Q_OBJECT
public:
    enum class TShapeType { stRectangle, stRoundRect };

    explicit TPaintShape(QWidget* parent = nullptr);

    TShapeType Shape() const { return shape_; }
    void SetShape(TShapeType shape);
    QPen Pen() const { return pen_; }
    void SetPen(const QPen& pen);
    QBrush Brush() const { return brush_; }
    void SetBrush(const QBrush& brush);

    // Called with the shape's painter after the shape has been painted, when set.
    std::function<void(QPainter&)> OnPaint;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TShapeType shape_ = TShapeType::stRectangle;
    QPen pen_{Qt::black};
    QBrush brush_{Qt::white};
};
