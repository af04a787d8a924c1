// The real programs on the other generation's controller: each, started as the other starts it
// ("/nologo", the port), starts its sibling from its own folder with "/nologo" and the port, and
// ends. The sibling here is a script that writes down its arguments.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "SimProcess.h"

namespace {

namespace fs = std::filesystem;

struct THandOff {
    const char* Firmware;     // the simulated controller
    const char* Program;      // the program started on it, as built
    const char* ProgramName;  // its file name in the test's folder
    const char* Sibling;      // the program it must start
};
constexpr THandOff kHandOffs[] = {
    {"30", OXEL_PATH, "Oxel-1.3.0.0", "zefrocfg-3.0.3.3"},
    {"13", ZEFROCFG_PATH, "zefrocfg-3.0.3.3", "Oxel-1.3.0.0"},
};

TEST(OxelProgram, EachGenerationsProgramHandsTheOtherControllerToItsSibling) {
    for (const THandOff& h : kHandOffs) {
        SCOPED_TRACE(h.ProgramName);
        const fs::path folder = "/tmp/oxel-handoff-" + std::to_string(::getpid());
        fs::remove_all(folder);
        fs::create_directories(folder / "home");
        // The program in a folder of its own, with the language files it finds beside it.
        const fs::path program = folder / h.ProgramName;
        fs::copy_file(fs::canonical(h.Program), program);
        fs::create_directory_symlink(fs::canonical(h.Program).parent_path() / "lang", folder / "lang");
        const fs::path started = folder / "started";
        const fs::path sibling = folder / h.Sibling;
        std::ofstream(sibling) << "#!/bin/sh\necho \"$@\" > '" << started.string() << ".part' && mv '"
                               << started.string() << ".part' '" << started.string() << "'\n";
        fs::permissions(sibling, fs::perms::owner_all);

        const std::string link = (folder / "link").string();
        sim::SimProcess simulator;
        std::string error;
        ASSERT_TRUE(simulator.Start(ZEFROSIM_PATH, {"--fw", h.Firmware, "--no-pace", "--link", link}, error))
            << error;

        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("HOME", QString::fromStdString((folder / "home").string()));
        env.remove("XDG_CONFIG_HOME");
        process.setProcessEnvironment(env);
        process.start(QString::fromStdString(program.string()),
                      {"/nologo", "--port", QString::fromStdString(link)});
        ASSERT_TRUE(process.waitForStarted());
        // Limits only against a hang: the program ends by itself once the sibling started.
        EXPECT_TRUE(process.waitForFinished(60000)) << "the program is still running";
        for (int i = 0; i < 600 && !fs::exists(started); ++i) QThread::msleep(50);
        std::ifstream in(started);
        std::string args;
        std::getline(in, args);
        EXPECT_EQ(args, "/nologo --port " + link);
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
        }
        simulator.Stop();
        fs::remove_all(folder);
    }
}

}  // namespace
