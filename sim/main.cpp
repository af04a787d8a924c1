// zefrosim: a controller on a pseudo-terminal. Prints the slave path as its first line on
// standard output and serves requests until SIGINT or SIGTERM; SIGUSR1 switches
// to the other firmware of --switch-fw and back (see README.md).

#include <atomic>
#include <csignal>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "Controller.h"
#include "Options.h"
#include "PtyHost.h"
#include "StateDump.h"

namespace {

std::atomic<bool> stopRequested{false};
std::atomic<bool> switchRequested{false};

void OnSignal(int) { stopRequested.store(true); }
void OnSwitchSignal(int) { switchRequested.store(true); }

// SIGUSR1: the other controller takes this one's place (or gives it back).
void SwitchIfAsked(sim::Controller& controller) {
    if (!switchRequested.exchange(false)) return;
    if (controller.SwitchController())
        std::fprintf(stderr, "zefrosim: now answering as firmware %X\n", controller.State().Firmware);
    else
        std::fputs("zefrosim: no firmware to switch to (--switch-fw)\n", stderr);
}

void PrintPort(const std::string& path) {
    std::printf("%s\n", path.c_str());
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    const auto parsed = sim::ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.Options) {
        std::fputs(parsed.Message.c_str(), parsed.ExitStatus == 0 ? stdout : stderr);
        return parsed.ExitStatus;
    }
    const sim::SimOptions& options = *parsed.Options;
    sim::ControllerState state;
    sim::EngineOptions engine;
    std::optional<sim::ControllerState> other;
    std::string error;
    if (!sim::BuildSetup(options, state, engine, error, &other)) {
        std::fprintf(stderr, "zefrosim: %s\n", error.c_str());
        return 2;
    }
    sim::FrameLog log;
    if (!options.LogPath.empty() && !log.Open(options.LogPath, error)) {
        std::fprintf(stderr, "zefrosim: %s\n", error.c_str());
        return 1;
    }

    // Signals stay blocked except while the host waits for input, so none is lost between a check
    // of the stop flag and the wait.
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGINT);
    sigaddset(&blocked, SIGTERM);
    sigaddset(&blocked, SIGUSR1);
    sigprocmask(SIG_BLOCK, &blocked, nullptr);
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    sa.sa_handler = OnSwitchSignal;
    sigaction(SIGUSR1, &sa, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    sim::Controller controller(std::move(state), engine);
    if (other) controller.SetOther(std::move(*other));
    sim::PtyHost host(controller, options.Host, sim::FaultPlan(options.Faults, options.Seed),
                      options.LogPath.empty() ? nullptr : &log);
    if (!host.Start(error)) {
        std::fprintf(stderr, "zefrosim: %s\n", error.c_str());
        return 1;
    }
    PrintPort(host.SlavePath());
    host.OnNewPort(PrintPort);
    host.OnWake([&controller] { SwitchIfAsked(controller); });
    const bool vanished = host.Run(stopRequested) == sim::RunEnd::Vanished;
    if (!options.DumpPath.empty()) {
        if (std::FILE* f = std::fopen(options.DumpPath.c_str(), "w")) {
            const std::string text = sim::DumpSettings(controller.State());
            std::fwrite(text.data(), 1, text.size(), f);
            std::fclose(f);
        }
    }
    if (!options.ImagePath.empty()) {
        if (std::FILE* f = std::fopen(options.ImagePath.c_str(), "wb")) {
            const auto& image = controller.State().Image;
            std::fwrite(image.data(), 1, image.size(), f);
            std::fclose(f);
        }
    }
    return vanished ? 3 : 0;
}
