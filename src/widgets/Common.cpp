#include "widgets/Common.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QStyle>
#include <QTabWidget>

#include "settings/LangManager.h"
#include "widgets/Dialogs.h"

namespace common {
namespace {

const char* const kChangesName = "SheetChangeHandlers";
const char* const kCoverName = "LblPanelCover";
// Remembered on a button at its first highlight: the text colour it had.
const char* const kNormalTextColor = "zefroNormalTextColor";
// Set on a panel whose mouse transparency the covering label's rule switched on.
const char* const kCoveredPanel = "zefroCoveredPanel";

// The changing and change events of one tab widget, kept as its child.
class TSheetChanges final : public QObject {
public:
    TSheetChanges(QTabWidget* pages, TSheetChanging changing, TSheetChanged changed)
        : QObject(pages),
          Changing(std::move(changing)),
          Changed(std::move(changed)),
          pages_(pages),
          shown_(pages->currentWidget()) {
        setObjectName(kChangesName);
        QObject::connect(pages, &QTabWidget::currentChanged, this,
                         [this](int index) { CurrentChanged(index); });
    }
    TSheetChanges(const TSheetChanges&) = delete;
    TSheetChanges& operator=(const TSheetChanges&) = delete;

    QWidget* Shown() const { return shown_; }
    // The sheet SwitchToSheet has already asked about; its change is not asked again.
    QWidget* Approved = nullptr;
    TSheetChanging Changing;
    TSheetChanged Changed;

private:
    void CurrentChanged(int index) {
        if (reverting_) return;
        QWidget* entered = index >= 0 ? pages_->widget(index) : nullptr;
        if (entered == shown_) return;
        const bool asked = entered != nullptr && entered == Approved;
        Approved = nullptr;
        if (!asked && Changing && shown_ && pages_->indexOf(shown_) >= 0 && !Changing(shown_, entered)) {
            reverting_ = true;
            pages_->setCurrentWidget(shown_);
            reverting_ = false;
            return;
        }
        shown_ = entered;
        if (Changed) Changed(entered);
    }

    QTabWidget* pages_;
    QPointer<QWidget> shown_;
    bool reverting_ = false;
};

TSheetChanges* ChangesOf(QTabWidget* pages) {
    for (QObject* child : pages->children())
        if (child->objectName() == QLatin1String(kChangesName))
            if (auto* changes = dynamic_cast<TSheetChanges*>(child)) return changes;
    return nullptr;
}

// A transparent label over the whole of its parent, below the parent's other children, so the
// pointer reaches it wherever no enabled control is: over the disabled panel and the bare parent.
class TCoverLabel final : public QLabel {
public:
    explicit TCoverLabel(QWidget* parent) : QLabel(parent) {
        setObjectName(kCoverName);
        setCursor(Qt::ForbiddenCursor);
        setGeometry(parent->rect());
        parent->installEventFilter(this);
        lower();
        show();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
        return QLabel::eventFilter(watched, event);
    }
};

// A disabled panel lets the pointer through to the label below it (as the system does with
// disabled windows); enabling gives it back its own.
void SetPanelCovered(QWidget* panel, bool covered) {
    if (covered) {
        if (panel->testAttribute(Qt::WA_TransparentForMouseEvents)) return;
        panel->setAttribute(Qt::WA_TransparentForMouseEvents, true);
        panel->setProperty(kCoveredPanel, true);
    } else if (panel->property(kCoveredPanel).toBool()) {
        panel->setAttribute(Qt::WA_TransparentForMouseEvents, false);
        panel->setProperty(kCoveredPanel, QVariant());
    }
}

}  // namespace

void SetSheetChangeHandlers(QTabWidget* pages, TSheetChanging changing, TSheetChanged changed) {
    if (!pages) return;
    if (TSheetChanges* changes = ChangesOf(pages)) {
        changes->Changing = std::move(changing);
        changes->Changed = std::move(changed);
        return;
    }
    new TSheetChanges(pages, std::move(changing), std::move(changed));
}

bool SwitchToSheet(QTabWidget* pages, QWidget* sheet) {
    if (!pages || !sheet) return false;
    const int index = pages->indexOf(sheet);
    if (index < 0 || !pages->isTabVisible(index)) return false;
    if (pages->currentWidget() == sheet) return true;
    TSheetChanges* changes = ChangesOf(pages);
    if (changes) {
        QWidget* from = changes->Shown();
        if (changes->Changing && from && !changes->Changing(from, sheet)) return false;
        // The question may have run a nested event loop: look again.
        if (pages->indexOf(sheet) < 0) return false;
        changes->Approved = sheet;
    }
    pages->setCurrentWidget(sheet);
    if (changes) changes->Approved = nullptr;
    return pages->currentWidget() == sheet;
}

QLabel* CoveringLabel(QWidget* parent) {
    if (!parent) return nullptr;
    return parent->findChild<QLabel*>(kCoverName, Qt::FindDirectChildrenOnly);
}

void SetPanelEnabled(QWidget* panel, bool enabled, bool deep) {
    if (!panel) return;
    // The panel's own state, whatever its parents' state is.
    if (!panel->testAttribute(Qt::WA_ForceDisabled) == enabled) return;
    panel->setEnabled(enabled);
    if (deep) {
        for (QWidget* control : panel->findChildren<QWidget*>()) control->setEnabled(enabled);
        return;
    }
    QWidget* parent = panel->parentWidget();
    if (!parent) return;
    SetPanelCovered(panel, !enabled);
    QLabel* cover = CoveringLabel(parent);
    if (!enabled && !cover) new TCoverLabel(parent);
    if (enabled && cover) delete cover;
}

void HighlightWriteButton(QAbstractButton* button, bool on) {
    if (!button) return;
    QPalette palette = button->palette();
    if (!button->property(kNormalTextColor).isValid())
        button->setProperty(kNormalTextColor, palette.color(QPalette::ButtonText));
    const QColor normal = button->property(kNormalTextColor).value<QColor>();
    palette.setColor(QPalette::ButtonText, on ? QColor(255, 0, 0) : normal);
    button->setPalette(palette);
    QFont font = button->font();
    font.setBold(on);
    button->setFont(font);
    button->setIcon(on ? SharedImage(0) : QIcon());
}

QIcon SharedImage(int index) {
    if (index != 0) return {};
    return QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
}

QString DecimalText(const QString& text) {
    return LM().CurrentCode() == "EN" ? QString(text).replace(',', '.') : QString(text).replace('.', ',');
}

bool ConfirmLeave(bool modified, const std::function<bool()>& write) {
    if (!modified) return true;
    switch (dialogs::AskSaveChanges()) {
        case dialogs::EModalResult::Yes: return write && write();
        case dialogs::EModalResult::No: return true;
        default: return false;
    }
}

}  // namespace common
