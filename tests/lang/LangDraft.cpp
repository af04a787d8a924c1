// lang_draft: prints the lines a language file needs for the windows of this build (their
// current, built-in texts) and the message keys the sources ask for, for writing and checking
// the shipped files by hand.

#include <QTextStream>

#include <iostream>

#include "LangControls.h"
#include "LangSources.h"
#include "LangWindows.h"

int main() {
    langcheck::EnsureApplication();
    QTextStream out(stdout);
    {
        langcheck::TLangWindows windows;
        for (const auto& window : windows.Windows()) {
            out << "; " << window.Label << "\n[" << window.Section << "]\n";
            for (const auto& shown : langcheck::CollectShownTexts(window.Root))
                for (QString line : langcheck::DraftLines(shown)) out << line.replace(u'\n', u' ') << '\n';
        }
    }
    out << "[Strings]\n";
    for (const auto& [key, file] : langcheck::ScanKeys(ZEFRO_SOURCE_DIR, {"legacy"}))
        out << QString::fromStdString(key) << "=  ; " << QString::fromStdString(file) << '\n';
    return 0;
}
