#include "SimProcess.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace sim {

SimProcess::~SimProcess() { Stop(); }

bool SimProcess::Start(const std::string& program, const std::vector<std::string>& args,
                       std::string& error) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) {
        error = std::strerror(errno);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (rc != 0) {
        ::close(pipeFds[0]);
        error = program + ": " + std::strerror(rc);
        return false;
    }
    pid_ = pid;
    out_ = pipeFds[0];
    // The first line is the port; give the simulator a few seconds on a loaded machine.
    std::string line;
    for (;;) {
        pollfd p{out_, POLLIN, 0};
        if (::poll(&p, 1, 5000) <= 0) break;
        char c = 0;
        if (::read(out_, &c, 1) != 1) break;
        if (c == '\n') {
            portPath_ = line;
            return true;
        }
        line += c;
    }
    error = "the simulator printed no port";
    Stop();
    return false;
}

int SimProcess::Stop() {
    if (pid_ <= 0) return -1;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    if (out_ >= 0) ::close(out_);
    out_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string DefaultSimulatorPath(const std::string& besideProgram) {
    if (const char* env = std::getenv("ZEFROSIM")) return env;
    std::error_code ec;
    const auto self = std::filesystem::canonical(besideProgram, ec);
    const auto dir = ec ? std::filesystem::path(besideProgram).parent_path() : self.parent_path();
    return (dir / "zefrosim").string();
}

}  // namespace sim
