#pragma once
// The language file's window lines applied to Qt windows: controls are found by objectName and
// take captions, hints, list lines and memo lines by their kind.

#include <QString>
#include <string>
#include <string_view>

#include "settings/LangManager.h"

class QObject;
class QWidget;

namespace langui {

// The control named name in window: the window's direct children first, then a depth-first
// search of all its descendants. Null when there is none.
QObject* FindControl(QObject* window, const QString& name);

// A text value by the control's kind: menu items, buttons, check and radio boxes, labels and
// panels take it as caption; group boxes as title; tab pages as tab text; combo boxes and memos
// clear on "^" and append any other value as a line. Other kinds ignore it. The items that follow
// a list's "^" take the values (item data) of the items they replace, in order, and the list keeps
// its selected position: a translated list stores and selects the same values.
void ApplyText(QObject* control, const QString& value);
// The hint of a control (its tool tip); group boxes and tab pages take none.
void ApplyHint(QObject* control, const QString& hint);

// The application's top-level windows, found by objectName ("FormMain").
class TQtLangWindows final : public ILangWindows {
public:
    bool HasWindow(std::string_view window) override;
    void SetCaption(std::string_view window, const std::string& caption) override;
    // Qt fonts are Unicode: the character set needs no application.
    void SetCharset(std::string_view window, int charset) override;
    bool SetHint(std::string_view window, std::string_view control, const std::string& hint) override;
    bool SetText(std::string_view window, std::string_view control, const std::string& value) override;
    void SetStatusFieldCharset(int charset) override;

    static QWidget* FindWindow(std::string_view window);
};

// Gives window (a window created after the language was loaded, such as "FormAbout") its section
// of the loaded language file: caption, captions, hints and lists. False when there is none.
bool ApplyWindowSection(TLM& languages, QWidget* window);

}  // namespace langui
