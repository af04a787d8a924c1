#pragma once
// The port choice: a small dialog over the ports this machine lists.

#include <optional>
#include <string>

class QWidget;

namespace app {

// Shows the dialog modally with current preselected when listed; the chosen port's path on OK.
std::optional<std::string> ChoosePort(QWidget* parent, const std::string& current);

}  // namespace app
