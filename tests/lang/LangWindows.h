#pragma once
// The program's windows as the language files address them, created offscreen for the
// completeness test and the drafting tool. Each window class that exists in this build is
// created; a window that a later feature adds goes into LangWindows.cpp.

#include <QObject>
#include <QString>
#include <memory>
#include <vector>

class QObject;
class QWidget;

namespace langcheck {

struct TLangWindow {
    QString Section;            // the language file's section ("FormMain")
    QString Label;              // what was created, for messages ("TFormMain -OFFLINE")
    QObject* Root;              // its controls are under this object
    bool CheckCaption = false;  // the window's title comes from the file's "[Section]=" line
};

class TLangWindows {
public:
    // Needs a QApplication. Settings go to a private folder, dialogs answer themselves.
    TLangWindows();
    ~TLangWindows();
    TLangWindows(const TLangWindows&) = delete;
    TLangWindows& operator=(const TLangWindows&) = delete;

    const std::vector<TLangWindow>& Windows() const { return windows_; }

private:
    void Add(QString section, QString label, QObject* root, bool checkCaption);

    std::unique_ptr<QObject> link_;  // the configuration page's link, outliving the windows
    std::vector<std::unique_ptr<QWidget>> owned_;
    std::vector<TLangWindow> windows_;
};

// Creates the offscreen QApplication once (QT_QPA_PLATFORM=offscreen unless set).
void EnsureApplication();

}  // namespace langcheck
