// Round trip of a 4-byte request and a 27-byte reply through TComMultiPort against zefrosim at
// 9600 baud. Prints the median round trip divided by the wire time of the 31 bytes (10 bits a
// byte): the port's own overhead shows as the ratio above 1.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "SimProcess.h"
#include "comm/ComMultiPort.h"
#include "comm/SharedPort.h"

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 200;
    sim::SimProcess simulator;
    std::string error;
    if (!simulator.Start(sim::DefaultSimulatorPath(argv[0]), {}, error)) {
        std::fprintf(stderr, "cannot start the simulator: %s\n", error.c_str());
        return 1;
    }
    TComMultiPort port;
    ConfigureSharedPort(port);
    port.SetDevicePath(simulator.PortPath());
    port.Open();

    const uint8_t request[] = {0xC0, 0x05, 0x05, 0xCA};
    std::vector<double> ms;
    int failures = 0;
    for (int i = 0; i < rounds; ++i) {
        uint8_t reply[27];
        uint32_t n = 0;
        const auto t0 = std::chrono::steady_clock::now();
        port.Write(request, sizeof request, n);
        const bool ok = port.Read(reply, 1, n) && n == 1 && port.Read(reply + 1, 26, n) && n == 26;
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        if (!ok) ++failures;
    }
    std::sort(ms.begin(), ms.end());
    const double wire = 31 * 10 * 1000.0 / 9600;
    const double median = ms[ms.size() / 2];
    std::printf("rounds            %d (failed %d)\n", rounds, failures);
    std::printf("wire time         %.3f ms (31 bytes at 9600 baud)\n", wire);
    std::printf("round trip        median %.3f ms, min %.3f ms, p95 %.3f ms\n", median, ms.front(),
                ms[ms.size() * 95 / 100]);
    std::printf("port overhead     %.3f ms\n", median - wire);
    std::printf("ratio             %.4f (target <= 1.05)\n", median / wire);
    return failures == 0 ? 0 : 1;
}
