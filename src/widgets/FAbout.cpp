/*
 * Builds the about dialog and the free functions that gather its texts. ReadAboutDevice refreshes
 * the controller's compile information and identification through the data manager. MakeAboutTexts
 * joins that with the program's version information, and AboutClipboardText turns captions and
 * texts into the copied text. Each show of the dialog runs Refresh, which stores the texts in
 * texts_. A left click on the icon then copies texts_ with the captions read back from the labels,
 * so the clipboard matches what the window displays in its current language.
 */
#include "widgets/FAbout.h"

#include <QApplication>
#include <QClipboard>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <filesystem>

#include "protocol/DataManager.h"
#include "settings/AtomicFile.h"
#include "settings/LangManager.h"
#include "settings/LangText.h"
#include "settings/ui/LangPictures.h"
#include "settings/ui/LangWidgets.h"
#include "widgets/Dialogs.h"

namespace {

constexpr int kIconSize = 48;
constexpr int kLogoWidth = 280;
constexpr int kLogoHeight = 128;
const char* const kLogoFile = "_data.reg";

QString Q(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

TAboutDevice ReadAboutDevice(TDataManager& manager) {
    TAboutDevice device;
    // Nothing is sent to the controller while the record has no firmware version yet.
    if (manager.Data().FirmwareVersion == 0) return device;
    manager.ReadCompileInfo();
    manager.ReadIdentification();
    const TZefroData& data = manager.Data();
    // A record whose version is still zero after the two reads leaves Present false and every
    // device text empty.
    if (data.FirmwareVersion == 0) return device;
    device.Present = true;
    device.Version = manager.VersionText();
    device.CompileTime = data.CompileDate + " " + data.CompileTime;
    device.Serial = manager.SerialText();
    return device;
}

// A device that is not present puts the same unknown text into all three device fields, and the
// build date shown is the version information's internal name.
TAboutTexts MakeAboutTexts(const TVersionInfo& version, const TAboutDevice& device,
                           const std::string& unknown) {
    TAboutTexts texts;
    texts.ProductName = version.ProductName() + " " + version.FileDescription();
    texts.FileVersion = version.FileVersion();
    texts.BuildDate = version.InternalName();
    texts.DeviceVersion = device.Present ? device.Version : unknown;
    texts.CompilationTime = device.Present ? device.CompileTime : unknown;
    texts.Serial = device.Present ? device.Serial : unknown;
    return texts;
}

// The device line carries both the version and the compile time after one caption, because the
// compile time row has no caption of its own; for example, caption "SN:" and serial "123" give the
// last line "SN: 123", with no line feed after it.
std::string AboutClipboardText(const TAboutCaptions& captions, const TAboutTexts& texts) {
    return texts.ProductName + "\n" +                               //
           captions.FileVersion + " " + texts.FileVersion + "\n" +  //
           captions.BuildDate + " " + texts.BuildDate + "\n" +      //
           captions.DeviceVersion + " " + texts.DeviceVersion + " " + texts.CompilationTime + "\n" +
           captions.Serial + " " + texts.Serial;
}

TFormAbout::TFormAbout(QWidget* owner) : QDialog(owner) {
    setObjectName("FormAbout");
    setWindowTitle(QString::fromUtf8("Informacje o programie"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    imgIco_ = new QLabel(this);
    imgIco_->setObjectName("ImgIco");
    imgIco_->setFixedSize(kIconSize, kIconSize);
    imgIco_->setCursor(Qt::PointingHandCursor);
    // The dialog filters the icon's events, so a click on the icon reaches eventFilter, which
    // copies the texts.
    imgIco_->installEventFilter(this);

    // Value labels are selectable by mouse, so a single value can be copied without the icon.
    const auto value = [this](const char* name) {
        auto* label = new QLabel(this);
        label->setObjectName(name);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        return label;
    };
    verProductName_ = value("verProductName");
    QFont bold = verProductName_->font();
    bold.setBold(true);
    verProductName_->setFont(bold);
    verFileVersion_ = value("verFileVersion");
    verInternalName_ = value("verInternalName");
    verDeviceVersion_ = value("verDeviceVersion");
    verCompilationTime_ = value("verCompilationTime");
    verSN_ = value("verSN");
    lblFileVersion_ = Caption("LblFileVersion", "Wersja programu:");
    lblInternalName_ = Caption("LblInternalName", "Z dnia:");
    lblDeviceVersion_ = Caption("LblDeviceVersion", "Odczytana wersja urządzenia:");
    lblSN_ = Caption("LblSN", "SN:");

    imageLogo_ = new QLabel(this);
    imageLogo_->setObjectName("ImageLogo");
    imageLogo_->setFixedSize(kLogoWidth, kLogoHeight);
    imageLogo_->setScaledContents(true);
    // The logo stays hidden until LoadLogo decodes a picture; with the fixed size constraint
    // below, a hidden logo takes no room.
    imageLogo_->hide();

    btnOK_ = new QPushButton("OK", this);
    btnOK_->setObjectName("BtnOK");
    btnOK_->setDefault(true);
    connect(btnOK_, &QPushButton::clicked, this, &QDialog::accept);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(6);
    grid->setRowMinimumHeight(0, 24);
    grid->addWidget(verProductName_, 0, 0, 1, 2);
    grid->addWidget(lblFileVersion_, 1, 0);
    grid->addWidget(verFileVersion_, 1, 1);
    grid->addWidget(lblInternalName_, 2, 0);
    grid->addWidget(verInternalName_, 2, 1);
    grid->addWidget(lblDeviceVersion_, 3, 0);
    grid->addWidget(verDeviceVersion_, 3, 1);
    // The compile time sits in the value column under the device version, with no caption.
    grid->addWidget(verCompilationTime_, 4, 1);
    grid->addWidget(lblSN_, 5, 0);
    grid->addWidget(verSN_, 5, 1);
    grid->setColumnStretch(1, 1);

    auto* top = new QHBoxLayout;
    top->setSpacing(16);
    top->addWidget(imgIco_, 0, Qt::AlignTop);
    top->addLayout(grid, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOK_);
    buttons->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 12);
    layout->addLayout(top);
    layout->addSpacing(8);
    layout->addWidget(imageLogo_, 0, Qt::AlignHCenter);
    layout->addLayout(buttons);
    // SetFixedSize makes the window take its layout's size hint, so it grows and shrinks with the
    // texts and the logo and cannot be resized by hand.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // A window made after the language was loaded (the main window makes one per click) takes
    // the loaded file's section now, so it speaks the current language.
    langui::ApplyWindowSection(LM(), this);
}

QLabel* TFormAbout::Caption(const char* name, const char* text) {
    auto* label = new QLabel(QString::fromUtf8(text), this);
    label->setObjectName(name);
    return label;
}

void TFormAbout::Refresh() {
    QIcon icon = QApplication::windowIcon();
    // With no application icon set, the style's information icon is drawn instead.
    if (icon.isNull()) icon = style()->standardIcon(QStyle::SP_MessageBoxInformation);
    imgIco_->setPixmap(icon.pixmap(kIconSize, kIconSize));

    // With no ReadDevice set, the default device has Present false, so the three device values
    // show the unknown text.
    const TAboutDevice device = ReadDevice ? ReadDevice() : TAboutDevice{};
    LoadLogo();
    texts_ = MakeAboutTexts(ProgramVersionInfo(), device, lang::Text("strUnknown", "nieznana"));
    verProductName_->setText(Q(texts_.ProductName));
    verFileVersion_->setText(Q(texts_.FileVersion));
    verInternalName_->setText(Q(texts_.BuildDate));
    verDeviceVersion_->setText(Q(texts_.DeviceVersion));
    verCompilationTime_->setText(Q(texts_.CompilationTime));
    verSN_->setText(Q(texts_.Serial));
    // The window takes the size of its new texts before it is painted.
    layout()->activate();
}

void TFormAbout::LoadLogo() {
    // A LangFolder set on the window overrides the language manager's folder; an empty folder, an
    // unreadable file or bytes that do not decode as JPEG return without touching the logo label.
    const std::filesystem::path folder =
        LangFolder.empty() ? LM().LangFolder : std::filesystem::path(LangFolder);
    std::string bytes;
    QImage logo;
    if (folder.empty() || !settings::ReadWholeFile(folder / kLogoFile, bytes) ||
        !langui::DecodeJpegImage(bytes, logo))
        return;
    imageLogo_->setPixmap(QPixmap::fromImage(logo));
    imageLogo_->show();
}

void TFormAbout::CopyToClipboard() {
    TAboutCaptions captions;
    // Captions are read back from the labels, so a translation applied to the window also reaches
    // the clipboard; texts_ comes from the last Refresh and is empty before the first show.
    captions.FileVersion = lblFileVersion_->text().toStdString();
    captions.BuildDate = lblInternalName_->text().toStdString();
    captions.DeviceVersion = lblDeviceVersion_->text().toStdString();
    captions.Serial = lblSN_->text().toStdString();
    QApplication::clipboard()->setText(Q(AboutClipboardText(captions, texts_)));
    dialogs::ShowInfo(Q(lang::Text("strInfoCopiedToClipboard", "Skopiowano do schowka.")), windowTitle());
}

void TFormAbout::showEvent(QShowEvent* event) {
    // Refresh runs before the base show, so the window is filled and sized before it first
    // appears.
    Refresh();
    QDialog::showEvent(event);
}

bool TFormAbout::eventFilter(QObject* watched, QEvent* event) {
    // Only a left-button release on the icon is consumed; every other event goes on to the
    // dialog's default handling.
    if (watched == imgIco_ && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        CopyToClipboard();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
