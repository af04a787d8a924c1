/*
 * Shows the start-up splash: a frameless, always-on-top black window with a painted glow, the
 * program name and a grey notice line. The constructor creates the labels and keeps the picture
 * and notice hidden. ShowSplash fills them, paints the picture at the window size, centres the
 * window and paints it at once, and resizeEvent lays the labels over the picture. The single
 * instance lives in a function-local QPointer, which reads null once the window is deleted.
 */
#include "widgets/Winetka.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPointer>
#include <QRadialGradient>
#include <QScreen>

#include "settings/Editions.h"

namespace {

constexpr int kMargin = 16;
constexpr int kNoticeHeight = 24;

// The QPointer clears itself when the window is destroyed, so the functions below do not keep a
// pointer to a deleted splash.
QPointer<TFrmWinetka>& TheSplash() {
    static QPointer<TFrmWinetka> splash;
    return splash;
}

// The splash picture: a dark blue glow on black with a thin line under the program name.
QPixmap SplashPicture(QSize size) {
    QPixmap picture(size);
    picture.fill(Qt::black);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    // The glow is centred horizontally at 45% of the height, and its radius is 60% of the width.
    QRadialGradient glow(QPointF(size.width() / 2.0, size.height() * 0.45), size.width() * 0.6);
    glow.setColorAt(0.0, QColor(0x16, 0x3A, 0x66));
    glow.setColorAt(1.0, Qt::black);
    painter.fillRect(picture.rect(), glow);
    QLinearGradient line(0, 0, size.width(), 0);
    line.setColorAt(0.0, Qt::transparent);
    line.setColorAt(0.5, QColor(0x4F, 0xA3, 0xE0));
    line.setColorAt(1.0, Qt::transparent);
    // A 2-pixel line runs from 15% to 85% of the width at 58% of the height; resizeEvent ends the
    // name label just above it.
    painter.fillRect(QRectF(size.width() * 0.15, size.height() * 0.58, size.width() * 0.7, 2), line);
    return picture;
}

}  // namespace

TFrmWinetka::TFrmWinetka()
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName("FrmWinetka");
    setWindowTitle(QString::fromUtf8("Uruchamianie programu..."));
    setCursor(Qt::WaitCursor);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    black.setColor(QPalette::WindowText, Qt::white);
    setPalette(black);
    setAutoFillBackground(true);

    imGObrazek_ = new QLabel(this);
    imGObrazek_->setObjectName("ImGObrazek");
    imGObrazek_->setScaledContents(true);
    imGObrazek_->hide();

    lblProgram_ = new QLabel(this);
    lblProgram_->setObjectName("LblProgram");
    lblProgram_->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    QFont big = lblProgram_->font();
    big.setPointSize(24);
    big.setBold(true);
    lblProgram_->setFont(big);

    lblFirma_ = new QLabel(this);
    lblFirma_->setObjectName("LblFirma");
    lblFirma_->setAlignment(Qt::AlignCenter);
    QPalette grey = lblFirma_->palette();
    grey.setColor(QPalette::WindowText, QColor(0xA0, 0xA0, 0xA0));
    lblFirma_->setPalette(grey);
    lblFirma_->hide();

    resize(ClientWidth, ClientHeight);
}

void TFrmWinetka::ShowSplash(const QString& programName) {
    lblProgram_->setText(programName);
    lblFirma_->setText(QString::fromUtf8("Oprogramowanie serwisowe sterowników sekwencyjnego wtrysku gazu"));
    lblFirma_->show();
    resize(ClientWidth, ClientHeight);
    // Painted at the current size so that the picture matches the full-window geometry resizeEvent
    // gives its label.
    imGObrazek_->setPixmap(SplashPicture(size()));
    imGObrazek_->show();
    // Keeps the picture under the two text labels.
    imGObrazek_->lower();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    show();
    raise();
    // Paints synchronously, so the splash is visible before the event loop runs.
    repaint();
}

void TFrmWinetka::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    imGObrazek_->setGeometry(rect());
    // The name label ends 6 pixels above the line drawn at 58%: for a height of 355, 355*58/100 =
    // 205, minus 6 gives 199, so the label spans y 16 to 199.
    const int nameBottom = height() * 58 / 100 - 6;
    lblProgram_->setGeometry(kMargin, kMargin, width() - 2 * kMargin, nameBottom - kMargin);
    // The notice line is 24 pixels high and sits 16 above the bottom, at y 315 for height 355.
    lblFirma_->setGeometry(kMargin, height() - kMargin - kNoticeHeight, width() - 2 * kMargin, kNoticeHeight);
}

TFrmWinetka* ShowStartupSplash() {
    QPointer<TFrmWinetka>& splash = TheSplash();
    // A second call returns the existing splash unchanged.
    if (splash) return splash;
    splash = new TFrmWinetka;
    splash->ShowSplash(QString::fromStdString(TCustomParameters::EditionName(BuildEdition(), true)));
    return splash;
}

TFrmWinetka* StartupSplash() { return TheSplash(); }

void ReleaseStartupSplash() {
    QPointer<TFrmWinetka>& splash = TheSplash();
    if (!splash) return;
    splash->hide();
    // Hidden before deletion, and the pointer is then reset explicitly.
    delete splash.data();
    splash = nullptr;
}
