// Settings-file load cost: zefrosim at 9600 baud (firmware 30, revision F, the engine off) holding a
// full model, injector table, thresholds and a stored map of 40 valid bins. The controller's
// settings are read once as a file would hold them (config::ReadForFile); then that whole file is
// written back into the controller the way a loaded file is (config::WriteLoadedFile: thresholds,
// parameters, the configuration, corrections, injector table, the stored map between two map
// reads, the model and its read-back), several times. Prints each write's elapsed time, the wire
// time of the bytes it exchanged (10 bits a byte at 9600 baud) and their ratio.
// Usage: bench_config_load [writes]

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "SimOnState.h"
#include "WireCount.h"
#include "comm/ComMultiPort.h"
#include "comm/SharedPort.h"
#include "config/ConfigFileTransfers.h"
#include "protocol/DataManager.h"
#include "session/Connection.h"

namespace {

using bench::CountingDevice;
using bench::Counts;
using bench::kBaud;
using bench::kBitsPerByte;
using bench::WireMs;

// Twenty model points (the template the same), a non-zero injector table, thresholds and a stored
// map whose every bin is valid.
std::string FullState() {
    std::string points;
    for (int i = 0; i < 20; ++i) {
        const int x = 280 * i;
        points += " " + std::to_string(x) + " " + std::to_string(187 + x * 6 / 5);
    }
    std::string text = "[controller]\ncylinders = 8\n[model]\npoints =" + points + "\ntemplate =" + points +
                       "\nidle = 561 860 1122 1533\n[injectors]\ntable = 1 -2 3 -4 5 -6 7 -8\n"
                       "[memory]\n100 = C0 90 50 20 10 30 50 70\n[storedmap]\npetrol =";
    for (int bin = 0; bin < 40; ++bin)
        text += " " + std::to_string(0x8000 | (374 + 40 * bin)) + " " + std::to_string(0x8000 | 1250) + " " +
                std::to_string(0x8000 | 12);
    return text + "\n";
}

}  // namespace

int main(int argc, char** argv) {
    const int writes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    sim::SimProcess simulator;
    if (!bench::StartSimOnState(argv[0], "bench_config_load", FullState(), simulator)) return 1;
    auto counts = std::make_shared<Counts>();
    TComMultiPort port(std::make_unique<CountingDevice>(counts));
    ConfigureSharedPort(port);
    port.SetDevicePath(simulator.PortPath());
    TZefroData data;
    TDataManager manager(port, data);
    if (!session::Connect(manager, 1)) {
        std::fprintf(stderr, "no connection to the simulator\n");
        return 1;
    }

    // The file: everything a save reads.
    *counts = Counts{};
    const auto r0 = std::chrono::steady_clock::now();
    const config::TReadResult read = config::ReadForFile(manager);
    const double readMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - r0).count();
    const double readWire = WireMs(*counts);
    if (!read.Ok) {
        std::fprintf(stderr, "reading the settings failed at %s\n", read.Failed.c_str());
        return 1;
    }
    config::TConfigFileLoad load;
    load.Ok = true;
    load.Record = data;
    load.HasModelPoints = load.HasCorrections = load.HasStoredMap = true;

    std::vector<double> elapsed, ratios;
    double wire = 0;
    uint64_t bytes = 0;
    int failures = 0;
    std::string failed;
    for (int i = 0; i < writes; ++i) {
        *counts = Counts{};
        const auto t0 = std::chrono::steady_clock::now();
        const config::TFileWriteResult result = config::WriteLoadedFile(manager, load, {});
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        wire = WireMs(*counts);
        bytes = counts->Written + counts->Read;
        if (!result.Ok) ++failures, failed = result.Failed;
        elapsed.push_back(ms);
        ratios.push_back(ms / wire);
    }
    std::sort(elapsed.begin(), elapsed.end());
    std::sort(ratios.begin(), ratios.end());
    std::printf("firmware          30 rev F, 20 model points, stored map of 40 valid bins\n");
    std::printf("read for a file   elapsed %.1f ms, wire %.1f ms, ratio %.4f\n", readMs, readWire,
                readMs / readWire);
    std::printf("writes            %d (failed %d%s%s)\n", writes, failures,
                failed.empty() ? "" : ", last at ", failed.c_str());
    std::printf("wire time         %.1f ms at 9600 baud (%llu bytes)\n", wire,
                static_cast<unsigned long long>(bytes));
    std::printf("elapsed           median %.1f ms, min %.1f ms, max %.1f ms\n", elapsed[elapsed.size() / 2],
                elapsed.front(), elapsed.back());
    std::printf("ratio             median %.4f, min %.4f, max %.4f (target <= 1.05)\n",
                ratios[ratios.size() / 2], ratios.front(), ratios.back());
    return failures == 0 ? 0 : 1;
}
