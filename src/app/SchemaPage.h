#pragma once
// The schema page "Schemat (F5)": the current language's wiring schema, the picture ImgSchema in
// the scroll box ScBSchema. The picture fits the page with its aspect kept; a double click shows it
// at its own size, where dragging with the left button moves it under the mouse, and another double
// click fits it again.

#include <QImage>
#include <QPoint>
#include <QScrollArea>

class QLabel;

namespace app {

class TSchemaPage : public QScrollArea {
public:
    explicit TSchemaPage(QWidget* parent = nullptr);

    // The language's schema; null clears the picture.
    void SetPicture(const QImage* picture);
    const QImage& Picture() const { return picture_; }

    // Fitted to the page (the start) or at the picture's own size.
    bool FitsPage() const { return fit_; }
    void SetFitsPage(bool fit);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowPicture();
    bool Drag(QEvent* event);

    QImage picture_;
    QLabel* image_;
    bool fit_ = true;
    bool dragging_ = false;
    QPoint pressed_;  // the press point in picture coordinates
};

}  // namespace app
