// Map read cost: zefrosim at 9600 baud (firmware 30, revision F, the engine off) holding full petrol
// and gas maps (127 points each, 8 pages each) and a full stored map in both tables. After one
// connection, reads the counts, both maps and both stored tables the way the map page does
// (calibration::ReadMaps, "MapG3" ticked), several times. Prints each read's elapsed time, the wire
// time of the bytes it exchanged (10 bits a byte at 9600 baud) and their ratio; then the same
// transfers one kind at a time, so an overhead above the wire time shows per transaction.
// Usage: bench_map_read [reads]

#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "SimOnState.h"
#include "WireCount.h"
#include "calibration/MapTransfers.h"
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
constexpr int kPoints = 127;

// A state file with both maps full and every stored bin valid. Points of range 2 spread over the
// pressure codes, times rising with them; the stored bins hold a time, a speed and a sample count.
std::string FullMapsState() {
    std::string text = "[memory]\n198 = 7F 7F\n";
    for (const bool gas : {false, true}) {
        text += gas ? "456 =" : "200 =";
        for (int i = 0; i < kPoints; ++i) {
            const int code = i % 25;
            const int time = 12 + code + (gas ? 3 : 0);
            const int word = 2 << 13 | code << 7 | time;
            char bytes[8];
            std::snprintf(bytes, sizeof bytes, " %02X %02X", word >> 8, word & 0xFF);
            text += bytes;
        }
        text += "\n";
    }
    text += "[storedmap]\n";
    for (const char* table : {"petrol", "gas"}) {
        text += std::string(table) + " =";
        for (int bin = 0; bin < 40; ++bin)
            text += " " + std::to_string(0x8000 | (374 + 40 * bin)) + " " + std::to_string(0x8000 | 1250) +
                    " " + std::to_string(0x8000 | 12);
        text += "\n";
    }
    return text;
}

struct Measure {
    std::string Name;
    int Transactions = 0;
    std::function<bool()> Run;
};

}  // namespace

int main(int argc, char** argv) {
    const int reads = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    sim::SimProcess simulator;
    if (!bench::StartSimOnState(argv[0], "bench_map_read", FullMapsState(), simulator)) return 1;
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

    // The map page's read as a whole.
    std::vector<double> elapsed, ratios;
    double wire = 0;
    int failures = 0;
    size_t petrolPoints = 0, gasPoints = 0;
    for (int i = 0; i < reads; ++i) {
        *counts = Counts{};
        const auto t0 = std::chrono::steady_clock::now();
        const calibration::TMapRead read = calibration::ReadMaps(manager, {.SecondTable = true});
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        wire = WireMs(*counts);
        if (!read.Ok || !read.StoredRead || !read.SecondRead || read.Petrol.Count != kPoints ||
            read.Gas.Count != kPoints)
            ++failures;
        petrolPoints = read.Petrol.Points.size(), gasPoints = read.Gas.Points.size();
        elapsed.push_back(ms);
        ratios.push_back(ms / wire);
    }
    std::sort(elapsed.begin(), elapsed.end());
    std::sort(ratios.begin(), ratios.end());
    std::printf("firmware          30 rev F, maps of %zu and %zu points, stored map 2 x 40 bins\n",
                petrolPoints, gasPoints);
    std::printf("reads             %d (failed %d)\n", reads, failures);
    std::printf("wire time         %.1f ms at 9600 baud\n", wire);
    std::printf("elapsed           median %.1f ms, min %.1f ms, max %.1f ms\n", elapsed[elapsed.size() / 2],
                elapsed.front(), elapsed.back());
    std::printf("ratio             median %.4f, min %.4f, max %.4f (target <= 1.05)\n",
                ratios[ratios.size() / 2], ratios.front(), ratios.back());

    // The same transfers one kind at a time: the time above the wire time per transaction.
    std::array<uint16_t, 16> page{};
    const Measure parts[] = {
        {"count word (memory read)", 1,
         [&] {
             manager.ReadMemWord(calibration::MapCountAddress);
             return manager.Link.LinkOk;
         }},
        {"map pages (16 x 35 bytes)", 16,
         [&] {
             bool ok = true;
             for (uint8_t k = 0; k < 8; ++k)
                 ok = manager.ReadMapPage(false, k, page) && manager.ReadMapPage(true, k, page) && ok;
             return ok;
         }},
        {"stored bins (80 x 9 bytes)", 80,
         [&] {
             bool ok = true;
             for (uint8_t n = 0; n < 40; ++n)
                 ok = manager.ReadMapG3Row(1, n) && manager.ReadMapG3Row(2, n) && ok;
             return ok;
         }},
    };
    for (const auto& part : parts) {
        *counts = Counts{};
        const auto t0 = std::chrono::steady_clock::now();
        const bool ok = part.Run();
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        const double partWire = WireMs(*counts);
        std::printf("%-27s %s elapsed %7.1f ms, wire %7.1f ms, ratio %.4f, %+.2f ms a transaction\n",
                    part.Name.c_str(), ok ? "  " : "!!", ms, partWire, ms / partWire,
                    (ms - partWire) / part.Transactions);
    }
    return failures == 0 ? 0 : 1;
}
