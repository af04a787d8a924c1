// The detector against the simulated controller on its pseudo-terminal.

#include <gtest/gtest.h>

#include "SimProcess.h"
#include "comm/ComMultiPort.h"
#include "comm/SharedPort.h"
#include "protocol/detector/Detector.h"

namespace {

// Each case starts a separate simulator reporting one firmware code. The detector probes once with
// the controller request first in its selection, so the simulator's reply decides the outcome:
// code 13 gives result 1 and generation 1, 14 gives 2 and 2, and 30 gives 4 and 2.
TEST(DetectorWithSimulator, ClassifiesTheControllerGeneration) {
    const struct {
        const char* Firmware;
        int Result;
        int Generation;
    } cases[] = {{"13", 1, 1}, {"14", 2, 2}, {"30", 4, 2}};
    for (const auto& c : cases) {
        sim::SimProcess simulator;
        std::string error;
        ASSERT_TRUE(simulator.Start(ZEFROSIM_PATH, {"--fw", c.Firmware, "--no-pace"}, error)) << error;
        TComMultiPort port;
        ConfigureSharedPort(port);
        port.SetDevicePath(simulator.PortPath());
        port.Open();
        TDetector detector;
        detector.SetDetectedDevices({TDetectedDevice::ddZefro30, TDetectedDevice::ddBootloader40});
        EXPECT_EQ(detector.Probe(port), c.Result) << "firmware " << c.Firmware;
        EXPECT_EQ(detector.Generation(), c.Generation) << "firmware " << c.Firmware;
        port.Close();
    }
}

}  // namespace
