/*
 * Diagnoses a port after no controller was found there. The platform's open check speaks first,
 * and only a port that opens is probed with the detector, whose result is looked up in the verdict
 * table. A scan puts the platform's adapter checks ahead of each port's findings. The manager's
 * port is closed before and after each examination, so the next connection starts from a closed
 * port.
 */
#include "app/PortDoctor.h"

#include <cerrno>
#include <exception>

#include "comm/ComMultiPort.h"
#include "protocol/DataManager.h"
#include "protocol/detector/Detector.h"

namespace app {
namespace {

using platform::EDoctorFinding;
using platform::TDoctorFinding;

// One row per detector result: rows marked Ours give no finding, and the other rows give the
// finding's kind and the text stored in it.
struct TProbeVerdict {
    int Result;  // the detector's result
    bool Ours;   // a controller this program serves: no finding
    EDoctorFinding Kind;
    const char* Version;
};

// clang-format off
constexpr TProbeVerdict kProbeVerdicts[] = {
    {0, false, EDoctorFinding::NoAnswer,        ""},
    {1, false, EDoctorFinding::OtherGeneration, "13"},
    {2, true,  EDoctorFinding::NoAnswer,        "14"},
    {3, true,  EDoctorFinding::NoAnswer,        "15"},
    {4, true,  EDoctorFinding::NoAnswer,        "30"},
    {5, false, EDoctorFinding::OtherGeneration, "35"},
    {6, false, EDoctorFinding::OtherGeneration, "40"},
    {7, false, EDoctorFinding::Bootloader,      ""},
    {8, false, EDoctorFinding::Bootloader,      ""},
};
// clang-format on

// Every kind the detector knows, probed in its order until one answers.
int ProbeAllKinds(TComMultiPort& port) {
    TDetector detector;
    detector.SetDetectedDevices({TDetectedDevice::ddZefro30, TDetectedDevice::ddBootloader30,
                                 TDetectedDevice::ddZefro40, TDetectedDevice::ddBootloader40});
    // The first nonzero probe result wins, and zero after every kind means nothing answered.
    for (int i = 0; i < TDetector::ProbeKinds; ++i)
        if (const int result = detector.Probe(port); result != 0) return result;
    return 0;
}

}  // namespace

std::vector<TDoctorFinding> ExaminePort(TDataManager& manager, const std::string& path,
                                        const platform::TDoctorRoots& roots) {
    TComMultiPort& port = manager.Port();
    port.Close();
    if (const int code = platform::OpenError(path); code != 0)
        return {platform::DiagnoseOpenError(path, code, roots)};

    int result = 0;
    try {
        port.SetDevicePath(path);
        port.Open();
        result = ProbeAllKinds(port);
    } catch (const std::exception&) {
        // Taken between the check and the open: what the open says now is the finding.
        port.Close();
        const int code = platform::OpenError(path);
        // If the open check now passes, EIO is reported instead, so the failed open still yields a
        // finding.
        return {platform::DiagnoseOpenError(path, code != 0 ? code : EIO, roots)};
    }
    port.Close();

    for (const TProbeVerdict& verdict : kProbeVerdicts) {
        if (verdict.Result != result) continue;
        if (verdict.Ours) return {};
        TDoctorFinding finding;
        finding.Kind = verdict.Kind;
        finding.Port = path;
        finding.Text = verdict.Version;
        // A grabber that probes the adapter spoils the controller's replies.
        if (finding.Kind == EDoctorFinding::NoAnswer)
            finding.Grabbers = platform::RunningGrabbers(roots.Proc);
        return {finding};
    }
    // A result that is not in the table gives no finding.
    return {};
}

std::vector<TDoctorFinding> ExamineScan(TDataManager& manager, const std::vector<std::string>& paths,
                                        const platform::TDoctorRoots& roots) {
    std::vector<TDoctorFinding> findings = platform::CheckAdapters(roots);
    for (const std::string& path : paths)
        for (TDoctorFinding& f : ExaminePort(manager, path, roots)) findings.push_back(std::move(f));
    return findings;
}

}  // namespace app
