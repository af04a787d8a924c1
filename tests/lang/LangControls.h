#pragma once
// The named controls of a window that show text, as the language file addresses them.

#include <QString>
#include <QStringList>
#include <vector>

class QObject;
class QWidget;

namespace langcheck {

enum class EShown { Caption, Hint, List };

struct TShownText {
    QStringList Names;  // the control's name, and any other name the file may use for it
    EShown Kind = EShown::Caption;
    QString ControlClass;
    QStringList Texts;  // the caption or hint, or the list's items
    // A list whose items carry values (filled by code from a table). A file's list gives the items
    // new texts, one for one, and the items keep their values.
    bool CarriesValues = false;
    // A list the code fills and refills itself (from message keys, or from names that read the
    // same in every language): the file has no lines for it.
    bool FilledByCode = false;
};

// Every object under root (root included) with a name of its own that shows a caption, a tab
// text, a list of items or a tool tip containing a letter (list items also count with a decimal
// comma, "0,5", which other languages write differently). Menus may be addressed by the name of
// the menu or of its menu item; separators, Qt's internal objects and texts without a letter (a
// value placeholder such as "----") are left out.
std::vector<TShownText> CollectShownTexts(QObject* root);

// The file lines that would give the control its current texts ("Name=Caption", "Name=|Hint",
// "Name=^" and one line per item).
QStringList DraftLines(const TShownText& shown);

}  // namespace langcheck
