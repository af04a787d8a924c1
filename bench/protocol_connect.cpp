// Connection cost: zefrosim at 9600 baud, a fresh TDataManager connects, identifies the controller
// and reads its whole configuration, model and trouble codes, many times. Prints each connection's
// elapsed time divided by the wire time of the bytes it exchanged (10 bits a byte at 9600 baud);
// the manager's and the port's overhead shows as the ratio above 1.
// Usage: bench_protocol_connect [connections] [firmware code, hexadecimal] [revision letter]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "SimProcess.h"
#include "WireCount.h"
#include "comm/ComMultiPort.h"
#include "comm/SharedPort.h"
#include "protocol/DataManager.h"
#include "session/Connection.h"

namespace {

using bench::CountingDevice;
using bench::Counts;
using bench::kBaud;
using bench::kBitsPerByte;
using bench::WireMs;

}  // namespace

int main(int argc, char** argv) {
    const int connections = argc > 1 ? std::atoi(argv[1]) : 15;
    const std::string firmware = argc > 2 ? argv[2] : "30";
    const std::string revision = argc > 3 ? argv[3] : "F";
    sim::SimProcess simulator;
    std::string error;
    if (!simulator.Start(sim::DefaultSimulatorPath(argv[0]), {"--fw", firmware, "--rev", revision}, error)) {
        std::fprintf(stderr, "cannot start the simulator: %s\n", error.c_str());
        return 1;
    }
    auto counts = std::make_shared<Counts>();
    TComMultiPort port(std::make_unique<CountingDevice>(counts));
    ConfigureSharedPort(port);
    port.SetDevicePath(simulator.PortPath());

    std::vector<double> ratios;
    std::vector<double> elapsedMs;
    uint64_t bytes = 0;
    int failures = 0;
    for (int i = 0; i < connections; ++i) {
        TZefroData data;
        TDataManager manager(port, data);
        *counts = Counts{};
        const auto t0 = std::chrono::steady_clock::now();
        const bool ok = session::Connect(manager, 1);
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        const uint64_t exchanged = counts->Written + counts->Read;
        const double wireMs = static_cast<double>(exchanged) * kBitsPerByte * 1000.0 / kBaud;
        if (!ok || data.InjSW == 0) ++failures;
        elapsedMs.push_back(ms);
        ratios.push_back(wireMs > 0 ? ms / wireMs : 0.0);
        bytes = exchanged;
    }
    std::sort(ratios.begin(), ratios.end());
    std::sort(elapsedMs.begin(), elapsedMs.end());
    const double wireMs = static_cast<double>(bytes) * kBitsPerByte * 1000.0 / kBaud;
    std::printf("firmware          %s rev %s\n", firmware.c_str(), revision.c_str());
    std::printf("connections       %d (failed %d)\n", connections, failures);
    std::printf("bytes exchanged   %llu per connection (wire time %.1f ms at 9600 baud)\n",
                static_cast<unsigned long long>(bytes), wireMs);
    std::printf("elapsed           median %.1f ms, min %.1f ms, max %.1f ms\n",
                elapsedMs[elapsedMs.size() / 2], elapsedMs.front(), elapsedMs.back());
    std::printf("ratio             median %.4f, min %.4f, max %.4f (target <= 1.05)\n",
                ratios[ratios.size() / 2], ratios.front(), ratios.back());
    return failures == 0 ? 0 : 1;
}
