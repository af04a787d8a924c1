#pragma once
// Oxel's schema page "Schemat (F5)": the current language's wiring schema, fitted to the page.

#include <QImage>
#include <QScrollArea>

class QLabel;

namespace oxel::ui {

class TSchemaSheet : public QScrollArea {
public:
    explicit TSchemaSheet(QWidget* parent = nullptr);
    // The language's schema; null clears the picture.
    void SetPicture(const QImage* picture);
    const QImage& Picture() const { return picture_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void ShowPicture();
    QImage picture_;
    QLabel* image_;
};

}  // namespace oxel::ui
