/*
 * Shows one image scaled to fit the scroll area's viewport with its aspect ratio kept, and
 * rescales it after every resize.
 */
#include "legacy/ui/SchemaSheet.h"

#include <QLabel>
#include <QPixmap>

namespace oxel::ui {

TSchemaSheet::TSchemaSheet(QWidget* parent) : QScrollArea(parent) {
    setObjectName("ScBSchema");
    image_ = new QLabel;
    image_->setObjectName("ImgSchema");
    image_->setAlignment(Qt::AlignCenter);
    setWidget(image_);
    setWidgetResizable(true);
    setAlignment(Qt::AlignCenter);
}

void TSchemaSheet::SetPicture(const QImage* picture) {
    // Keeps its own QImage, so the caller's image need not outlive the call.
    picture_ = picture ? *picture : QImage();
    ShowPicture();
}

void TSchemaSheet::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    ShowPicture();
}

void TSchemaSheet::ShowPicture() {
    if (picture_.isNull()) {
        image_->clear();
        return;
    }
    // Scaling always starts from the stored original, so repeated resizes never compound the
    // smoothing losses.
    const QSize room = viewport()->size();
    image_->setPixmap(
        QPixmap::fromImage(picture_.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

}  // namespace oxel::ui
