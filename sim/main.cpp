// zefrosim: a controller on a pseudo-terminal. Prints the slave path as its first line on
// standard output and serves requests until SIGINT or SIGTERM.

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Controller.h"
#include "PtyHost.h"

namespace {

std::atomic<bool> stopRequested{false};

void OnSignal(int) { stopRequested.store(true); }

void Usage() {
    std::fprintf(stderr,
                 "usage: zefrosim [--fw CODE] [--rev LETTER] [--no-pace] [--link PATH]\n"
                 "  --fw CODE     firmware version code, hexadecimal (default 30)\n"
                 "  --rev LETTER  hardware revision letter (default F)\n"
                 "  --no-pace     reply at once instead of at 9600 baud\n"
                 "  --link PATH   also make PATH a symbolic link to the port\n");
}

}  // namespace

int main(int argc, char** argv) {
    sim::ControllerOptions controllerOptions;
    sim::HostOptions hostOptions;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--fw" && hasValue) {
            char* end = nullptr;
            const unsigned long code = std::strtoul(argv[++i], &end, 16);
            if (*end != '\0' || code > 0xFF) {
                std::fprintf(stderr, "zefrosim: bad firmware code %s\n", argv[i]);
                return 2;
            }
            controllerOptions.Firmware = static_cast<uint8_t>(code);
        } else if (arg == "--rev" && hasValue && std::strlen(argv[i + 1]) == 1) {
            controllerOptions.Revision = argv[++i][0];
        } else if (arg == "--no-pace") {
            hostOptions.Pace = false;
        } else if (arg == "--link" && hasValue) {
            hostOptions.LinkPath = argv[++i];
        } else {
            Usage();
            return 2;
        }
    }

    // Signals stay blocked except while the host waits for input, so none is lost between a check
    // of the stop flag and the wait.
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGINT);
    sigaddset(&blocked, SIGTERM);
    sigprocmask(SIG_BLOCK, &blocked, nullptr);
    struct sigaction sa{};
    sa.sa_handler = OnSignal;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    sim::Controller controller(controllerOptions);
    sim::PtyHost host(controller, hostOptions);
    std::string error;
    if (!host.Start(error)) {
        std::fprintf(stderr, "zefrosim: %s\n", error.c_str());
        return 1;
    }
    std::printf("%s\n", host.SlavePath().c_str());
    std::fflush(stdout);
    host.Run(stopRequested);
    return 0;
}
