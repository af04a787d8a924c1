// The real program on a controller of the current generation: Oxel, started as the other program
// starts it ("/nologo", the port), starts the sibling program from its own folder with "/nologo"
// and the port, and ends. The sibling here is a script that writes down its arguments.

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

TEST(OxelProgram, HandsACurrentGenerationControllerToItsSibling) {
    const fs::path folder = "/tmp/oxel-handoff-" + std::to_string(::getpid());
    fs::remove_all(folder);
    fs::create_directories(folder / "home");
    // The program in a folder of its own, with the language files it finds beside it.
    const fs::path program = folder / "Oxel-1.3.0.0";
    fs::copy_file(fs::canonical(OXEL_PATH), program);
    fs::create_directory_symlink(fs::canonical(OXEL_PATH).parent_path() / "lang", folder / "lang");
    const fs::path started = folder / "started";
    const fs::path sibling = folder / "zefrocfg-3.0.3.3";
    std::ofstream(sibling) << "#!/bin/sh\necho \"$@\" > '" << started.string() << ".part' && mv '"
                           << started.string() << ".part' '" << started.string() << "'\n";
    fs::permissions(sibling, fs::perms::owner_all);

    const std::string link = (folder / "link").string();
    sim::SimProcess simulator;
    std::string error;
    ASSERT_TRUE(simulator.Start(ZEFROSIM_PATH, {"--fw", "30", "--no-pace", "--link", link}, error)) << error;

    QProcess oxel;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("HOME", QString::fromStdString((folder / "home").string()));
    env.remove("XDG_CONFIG_HOME");
    oxel.setProcessEnvironment(env);
    oxel.start(QString::fromStdString(program.string()), {"/nologo", "--port", QString::fromStdString(link)});
    ASSERT_TRUE(oxel.waitForStarted());
    // Limits only against a hang: the program ends by itself once the sibling started.
    EXPECT_TRUE(oxel.waitForFinished(60000)) << "Oxel is still running";
    for (int i = 0; i < 600 && !fs::exists(started); ++i) QThread::msleep(50);
    std::ifstream in(started);
    std::string args;
    std::getline(in, args);
    EXPECT_EQ(args, "/nologo --port " + link);
    if (oxel.state() != QProcess::NotRunning) {
        oxel.kill();
        oxel.waitForFinished();
    }
    simulator.Stop();
    fs::remove_all(folder);
}

}  // namespace
