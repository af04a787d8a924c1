/*
 * Applies an edition to a Qt window: controls are hidden or shown by name, and 0x00BBGGRR colours
 * are turned into QColor.
 */
#include "settings/ui/EditionWidgets.h"

#include <QAction>
#include <QWidget>

#include "settings/Editions.h"
#include "settings/ui/LangWidgets.h"

namespace langui {
namespace {

// Only widgets and actions are affected; a name that is not found, or names some other object,
// changes nothing.
void SetVisible(QWidget* window, const std::string& name, bool visible) {
    QObject* control = FindControl(window, QString::fromStdString(name));
    if (auto* widget = qobject_cast<QWidget*>(control))
        widget->setVisible(visible);
    else if (auto* action = qobject_cast<QAction*>(control))
        action->setVisible(visible);
}

}  // namespace

// Red is the low byte: 0x0000FF gives QColor(255, 0, 0).
QColor ToQColor(uint32_t windowsColor) {
    return QColor(static_cast<int>(windowsColor & 0xFF), static_cast<int>((windowsColor >> 8) & 0xFF),
                  static_cast<int>((windowsColor >> 16) & 0xFF));
}

void ApplyControlVisibility(const TCustomParameters& parameters, QWidget* window) {
    // Shown names are applied after hidden ones, so a name in both lists ends up visible.
    for (const auto& name : parameters.HiddenControls) SetVisible(window, name, false);
    for (const auto& name : parameters.ShownControls) SetVisible(window, name, true);
}

}  // namespace langui
