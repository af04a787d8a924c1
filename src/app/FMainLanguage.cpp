// What the main window does when the language changes.

#include "app/FMain.h"
#include "settings/LanguageMenu.h"

void TFormMain::ConnectLanguageHooks() {}
