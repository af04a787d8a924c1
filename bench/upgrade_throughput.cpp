// Firmware update throughput: a 96 KB image (2731 blocks of 36 bytes) through zefrosim at 9600 baud
// (firmware 30, revision F, the engine off), the whole update as the upgrader window runs it: the
// connection, header, erases, every block, the reset and the connection again. Prints the elapsed
// time, the wire time of the bytes that crossed the port (10 bits a byte at 9600 baud), the
// sequence's fixed waits, and elapsed / (wire + waits); the goal is 1.05 or less.
// Usage: bench_upgrade_throughput [kilobytes]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "SimProcess.h"
#include "WireCount.h"
#include "comm/ComMultiPort.h"
#include "comm/SharedPort.h"
#include "upgrade/Upgrade.h"

namespace {

using bench::CountingDevice;
using bench::Counts;
using bench::WireMs;

// An upgrade file of the given number of blocks whose header describes its image to the
// simulator's bootloader (see sim/README.md, Bootloader), firmware 30, revision G.
std::vector<uint8_t> UpgradeFile(size_t blocks) {
    const std::string time = "12:00:00", date = "Dec 13 2026";
    std::vector<uint8_t> file(blocks * 36);
    for (size_t i = 0; i < file.size(); ++i) file[i] = static_cast<uint8_t>(i * 7 + 3);
    const uint8_t header[] = {'Z',  'F', static_cast<uint8_t>(blocks >> 8), static_cast<uint8_t>(blocks),
                              0x30, 'G'};
    std::copy(std::begin(header), std::end(header), file.begin());
    std::copy(time.begin(), time.end(), file.begin() + 6);
    std::copy(date.begin(), date.end(), file.begin() + 14);
    std::vector<uint8_t> trailer(38, 0);
    for (size_t i = 0; i < 5; ++i) trailer[i] = '#';
    trailer[7] = 0x30;
    trailer[8] = 'G';
    std::copy(time.begin(), time.end(), trailer.begin() + 9);
    trailer[17] = ' ';
    std::copy(date.begin(), date.end(), trailer.begin() + 18);
    unsigned sum = 0;
    for (size_t i = 5; i <= 35; ++i) sum += trailer[i];
    trailer[36] = static_cast<uint8_t>(sum);
    file.insert(file.end(), trailer.begin(), trailer.end());
    file.back() = static_cast<uint8_t>(file.size());
    return file;
}

}  // namespace

int main(int argc, char** argv) {
    const long kilobytes = argc > 1 ? std::max(1L, std::atol(argv[1])) : 96;
    const size_t blocks = (static_cast<size_t>(kilobytes) * 1024 + 35) / 36;
    std::string message;
    const auto file = upgrade::ParseUpgradeFile(UpgradeFile(blocks), message);
    if (!file) {
        std::fprintf(stderr, "the upgrade file is refused: %s\n", message.c_str());
        return 1;
    }

    sim::SimProcess simulator;
    std::string error;
    if (!simulator.Start(sim::DefaultSimulatorPath(argv[0]), {"--fw", "30", "--rev", "F", "--engine", "off"},
                         error)) {
        std::fprintf(stderr, "cannot start the simulator: %s\n", error.c_str());
        return 1;
    }
    auto counts = std::make_shared<Counts>();
    TComMultiPort port(std::make_unique<CountingDevice>(counts));
    ConfigureSharedPort(port);
    port.SetDevicePath(simulator.PortPath());
    port.Open();

    long waitedMs = 0;
    std::vector<std::string> said;
    upgrade::TUpgradeHooks hooks;
    hooks.Wait = [&](int ms) {
        waitedMs += ms;
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    };
    hooks.Show = [&](const std::string& text, upgrade::TMessageCaption) { said.push_back(text); };

    const auto start = std::chrono::steady_clock::now();
    const auto result = upgrade::RunUpdate(port, *file, hooks);
    const double elapsedMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    upgrade::LeaveBootloader(port, hooks);
    port.Close();
    simulator.Stop();

    if (!result.Ok) {
        std::fprintf(stderr, "the update failed: %s\n", result.Message.c_str());
        return 1;
    }
    const double wireMs = WireMs(*counts);
    const double ratio = elapsedMs / (wireMs + static_cast<double>(waitedMs));
    std::printf(
        "update of %zu blocks (%zu bytes): %.0f ms; wire %.0f ms (%llu bytes out, %llu in), waits %ld ms\n",
        blocks, file->Body().size(), elapsedMs, wireMs, static_cast<unsigned long long>(counts->Written),
        static_cast<unsigned long long>(counts->Read), waitedMs);
    std::printf("elapsed / (wire + waits) = %.3f (goal 1.05 or less)\n", ratio);
    return 0;
}
