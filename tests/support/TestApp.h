#pragma once
// The one QApplication of a window-test program, on the offscreen platform unless one was chosen.
// Never destroyed: once a window was shown, Qt's device and chart globals outlive a static
// application at exit and crash its teardown.

#include <QApplication>

namespace testsupport {

inline QApplication& App(const char* programName) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char* argv[] = {const_cast<char*>(programName), nullptr};
    static auto* app = new QApplication(argc, argv);
    return *app;
}

}  // namespace testsupport
