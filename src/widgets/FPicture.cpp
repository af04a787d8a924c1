/*
 * Shows item pictures in a single shared tool window that stays on top and does not take focus.
 * PictureWindow creates it on first use and returns the same one after that. LoadPicture picks the
 * item's shared picture or the fallback, and ShowBeside places the window at a page's top right
 * and shows it. Closing it through the strip, Esc or the window frame runs OnClose.
 */
#include "widgets/FPicture.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <algorithm>

#include "settings/LangManager.h"
#include "settings/LangText.h"
#include "settings/ui/LangPictures.h"

namespace {

constexpr int kPictureWidth = 320;
constexpr int kPictureHeight = 240;
constexpr int kStripHeight = 20;
constexpr int kGap = 4;

// A QPointer turns null when the window is destroyed, so the next PictureWindow call makes a new
// one instead of using a dangling pointer.
QPointer<TFormPicture>& TheWindow() {
    static QPointer<TFormPicture> window;
    return window;
}

QString UnknownText() { return QString::fromStdString(lang::Text("strUnknown", "nieznany")); }

}  // namespace

// For example, "Sensor A/B" becomes "_Sensor_A_B"; every other character is kept.
std::string PictureFileName(std::string_view itemText) {
    std::string name = "_";
    name += itemText;
    for (char& c : name)
        if (c == ' ' || c == '/') c = '_';
    return name;
}

TFormPicture::TFormPicture(QWidget* owner) : QWidget(owner, Qt::Tool | Qt::WindowStaysOnTopHint) {
    setObjectName("FormPicture");
    // The window appears without taking focus from the window the user works in.
    setAttribute(Qt::WA_ShowWithoutActivating);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::WindowText, Qt::black);
    setPalette(white);
    setAutoFillBackground(true);

    imgPicture_ = new QLabel(this);
    imgPicture_->setObjectName("ImgPicture");
    imgPicture_->setGeometry(0, 0, kPictureWidth, kPictureHeight);
    imgPicture_->setAlignment(Qt::AlignCenter);

    // This text label covers the same area as the picture and is shown over it only when no
    // picture could be loaded.
    lblFilename_ = new QLabel(this);
    lblFilename_->setObjectName("LblFilename");
    lblFilename_->setGeometry(0, 0, kPictureWidth, kPictureHeight);
    lblFilename_->setAlignment(Qt::AlignCenter);
    lblFilename_->hide();

    lblPictureClose_ = new QLabel(QString::fromUtf8("Kliknij aby zamknąć to okno"), this);
    lblPictureClose_->setObjectName("LblPictureClose");
    lblPictureClose_->setGeometry(0, kPictureHeight, kPictureWidth, kStripHeight);
    lblPictureClose_->setAlignment(Qt::AlignCenter);
    lblPictureClose_->setCursor(Qt::PointingHandCursor);
    lblPictureClose_->setAutoFillBackground(true);
    QPalette strip = lblPictureClose_->palette();
    strip.setColor(QPalette::Window, QColor(0xE8, 0xE8, 0xE8));
    lblPictureClose_->setPalette(strip);
    lblPictureClose_->installEventFilter(this);

    setFixedSize(kPictureWidth, kPictureHeight + kStripHeight);
}

bool TFormPicture::LoadPicture(const std::string& itemText) { return LoadPicture(LM(), itemText); }

bool TFormPicture::LoadPicture(const TLM& languages, const std::string& itemText) {
    // An empty item text loads nothing, so the picture is cleared and the unknown text stays
    // hidden, leaving a blank window.
    QImage picture;
    const bool loaded = !itemText.empty() &&
                        (langui::LoadSharedPicture(languages, picture, PictureFileName(itemText), ".jpg") ||
                         langui::LoadSharedPicture(languages, picture, "NO", ".jpg"));
    if (loaded) {
        QPixmap pixmap = QPixmap::fromImage(picture);
        // Only larger pictures are scaled, keeping their aspect ratio: 640 x 480 becomes 320 x 240
        // and 800 x 300 becomes 320 x 120, while smaller ones keep their size, centred.
        if (pixmap.width() > kPictureWidth || pixmap.height() > kPictureHeight)
            pixmap =
                pixmap.scaled(kPictureWidth, kPictureHeight, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        imgPicture_->setPixmap(pixmap);
        lblFilename_->hide();
        return true;
    }
    imgPicture_->clear();
    lblFilename_->setText(UnknownText());
    lblFilename_->setVisible(!itemText.empty());
    return false;
}

void TFormPicture::ShowBeside(QWidget* page, const QString& caption) {
    setWindowTitle(caption);
    RetranslateTexts();
    if (page) {
        // Right of the page's top right corner, kept on the page's screen.
        const QPoint corner = page->mapToGlobal(QPoint(page->width(), 0));
        // The window's right edge sits 4 pixels inside the page's right edge: for a page ending at
        // global x 1000, x is 1000 - 320 - 4 = 676.
        QPoint at(corner.x() - width() - kGap, corner.y() + kGap);
        if (const QScreen* screen = page->screen()) {
            const QRect room = screen->availableGeometry();
            // The upper bound is kept at least the lower one, as std::clamp needs, so a window
            // larger than the available area is pinned to its top left.
            at.setX(std::clamp(at.x(), room.left(), std::max(room.left(), room.right() - width())));
            at.setY(std::clamp(at.y(), room.top(), std::max(room.top(), room.bottom() - height())));
        }
        move(at);
    }
    // The active window is remembered and activated again after showing, so keyboard focus stays
    // where it was.
    QWidget* had = QApplication::activeWindow();
    show();
    raise();
    if (had && had != this) had->activateWindow();
}

void TFormPicture::RetranslateTexts() {
    lblPictureClose_->setText(
        QString::fromStdString(lang::Text("LblPictureClose", "Kliknij aby zamknąć to okno")));
    // The unknown text is rewritten only while it is shown.
    if (!lblFilename_->isHidden()) lblFilename_->setText(UnknownText());
}

void TFormPicture::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TFormPicture::closeEvent(QCloseEvent* event) {
    if (OnClose) OnClose();
    event->accept();
}

bool TFormPicture::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lblPictureClose_ && event->type() == QEvent::MouseButtonRelease) {
        close();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

TFormPicture& PictureWindow(QWidget* owner) {
    QPointer<TFormPicture>& window = TheWindow();
    // owner is used only when the window is created, and later calls ignore it.
    if (!window) window = new TFormPicture(owner);
    return *window;
}

void HidePictureWindow() {
    if (TFormPicture* window = TheWindow()) window->hide();
}
