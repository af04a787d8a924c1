/*
 * Shows one image in a scroll area, either scaled into the viewport with its aspect kept or at
 * full size with scroll bars and drag panning. The image is kept as a copy in picture_ and drawn
 * into a label that the scroll area holds. ShowPicture redraws it whenever the picture, the mode
 * or, when fitted, the viewport size changes. The label's mouse events reach the page through the
 * event filter: a left double click toggles the mode, and press, move and release go to Drag.
 */
#include "app/SchemaPage.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QScrollBar>

namespace app {

TSchemaPage::TSchemaPage(QWidget* parent) : QScrollArea(parent) {
    setObjectName(QStringLiteral("ScBSchema"));
    setFrameShape(QFrame::NoFrame);
    setAlignment(Qt::AlignCenter);
    setBackgroundRole(QPalette::Base);
    image_ = new QLabel;
    image_->setObjectName(QStringLiteral("ImgSchema"));
    image_->setAlignment(Qt::AlignCenter);
    image_->installEventFilter(this);
    setWidget(image_);
    // Called rather than left to the member default, so the scroll bar policies and the resizable
    // flag also start in the fitted setting.
    SetFitsPage(true);
}

void TSchemaPage::SetPicture(const QImage* picture) {
    picture_ = picture ? *picture : QImage();
    ShowPicture();
}

void TSchemaPage::SetFitsPage(bool fit) {
    fit_ = fit;
    // Fitted, the picture never needs the scroll bars; at its own size it moves under them.
    const Qt::ScrollBarPolicy bars = fit ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded;
    setHorizontalScrollBarPolicy(bars);
    setVerticalScrollBarPolicy(bars);
    // When resizable, the label follows the viewport and its centred pixmap fills it; otherwise
    // the label keeps the size that ShowPicture gives it.
    setWidgetResizable(fit);
    ShowPicture();
}

void TSchemaPage::ShowPicture() {
    if (picture_.isNull()) {
        image_->clear();
        image_->setCursor(Qt::ArrowCursor);
        return;
    }
    if (fit_) {
        const QSize room = viewport()->size();
        if (room.isEmpty()) return;  // laid out again once the page has a size
        image_->setPixmap(
            QPixmap::fromImage(picture_.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        image_->setCursor(Qt::ArrowCursor);
    } else {
        image_->setPixmap(QPixmap::fromImage(picture_));
        // Needed because at full size the scroll area no longer sizes the label.
        image_->resize(picture_.size());
        image_->setCursor(Qt::OpenHandCursor);
    }
}

void TSchemaPage::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    if (fit_) ShowPicture();
}

bool TSchemaPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched != image_ || picture_.isNull()) return QScrollArea::eventFilter(watched, event);
    if (event->type() == QEvent::MouseButtonDblClick &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        SetFitsPage(!fit_);
        return true;
    }
    if (Drag(event)) return true;
    return QScrollArea::eventFilter(watched, event);
}

// Dragging the picture at its own size: the picture point pressed stays under the mouse.
bool TSchemaPage::Drag(QEvent* event) {
    const auto type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
        return false;
    const auto* mouse = static_cast<QMouseEvent*>(event);
    const QPoint at = mouse->position().toPoint();  // picture coordinates
    if (type == QEvent::MouseButtonPress) {
        // In fit mode the press is passed on, so nothing pans when there is nothing to scroll.
        if (fit_ || dragging_ || mouse->button() != Qt::LeftButton) return false;
        dragging_ = true;
        pressed_ = at;
        QApplication::setOverrideCursor(Qt::ClosedHandCursor);
        return true;
    }
    if (!dragging_) return false;
    if (type == QEvent::MouseMove) {
        // Example: pressed at x 100, with the mouse now at x 90 in label coordinates, the shift is
        // 10. The bar moves 10 right and the label 10 left, so the pressed point is back under the
        // mouse.
        const QPoint shift = pressed_ - at;
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() + shift.x());
        verticalScrollBar()->setValue(verticalScrollBar()->value() + shift.y());
        return true;
    }
    if (mouse->button() != Qt::LeftButton) return false;
    dragging_ = false;
    QApplication::restoreOverrideCursor();
    return true;
}

}  // namespace app
