#pragma once
// TExHint: in place of the ordinary tooltip, a small stay-on-top window that shows the control's
// hint as a title and a longer description below it. The owner supplies the description through
// OnNeedData (the main window: the language file's detail of the control under the mouse); a
// control without one keeps its ordinary tooltip.
//
// It watches the application's tooltip requests while it exists and stops when destroyed.

#include <QColor>
#include <QFrame>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

class QAbstractButton;
class QLabel;
class QTimer;
class QToolButton;

// The hint window: title, rule, description, "X" and ">>".
class THintForm : public QWidget {
public:
    THintForm();

    QFrame* PanelBorder = nullptr;
    QLabel* Keyword = nullptr;
    QFrame* Line = nullptr;
    QLabel* Text = nullptr;
    QToolButton* Closing = nullptr;
    QToolButton* MoreButton = nullptr;
    QTimer* HintTimer = nullptr;
    QTimer* InActiveTimer = nullptr;

    bool Showing = false;
    bool MouseInside = false;
};

// What the request knows: the mouse position and the control the hint belongs to.
struct THintInfo {
    QPoint CursorPos;
    QWidget* Control = nullptr;
};

class TExHint : public QObject {
public:
    explicit TExHint(QObject* parent = nullptr);
    ~TExHint() override;
    TExHint(const TExHint&) = delete;
    TExHint& operator=(const TExHint&) = delete;

    // ---- Properties (defaults at creation)
    int DisplayTime = 2500;  // ms the window stays without the mouse over it
    QString KeyHint, DetailHint, MoreButtonHint, CloseButtonHint;  // hints of the window's parts
    bool ShowHintOnHint = false;  // whether the window's own controls show those hints
    int DeltaShowX = 0;
    int DeltaShowY = 20;
    bool MoreButtonExist = false;
    QColor BackgroundColor;  // the system's tooltip background
    QColor TextColor = Qt::black;
    bool CloseAfterMore = true;
    bool WordWrap = true;  // the description wraps at DescriptionWidth and shows its first line only
    int DescriptionWidth = 100;

    // ---- Events
    std::function<void(const QString& key, QStringList& detail, THintInfo& info)> OnNeedData;
    std::function<void(QAbstractButton* button, const QString& key)> OnMoreClick;
    std::function<void(TExHint* sender)> OnClose;

    // A tooltip request for control at the global position pos. True when the ordinary tooltip may
    // show (the control has no description).
    bool ShowHintRequest(QWidget* control, const QPoint& pos);

    THintForm& HintForm() { return *form_; }
    const QString& KeyText() const { return key_; }
    void HideHint();

    // The mouse position of the last accepted request (one per program).
    static QPoint LastPosition();
    static void ResetLastPosition();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowHint(const QPoint& mouse);
    void Apply();
    void InActiveTick();
    void MoreClicked();

    THintForm* form_ = nullptr;
    QString key_;
    QStringList detail_;
};
