#pragma once
// TDetector: probes the serial port with the identification request of one known device kind per
// call, classifies the answer into a controller generation, and finds the sibling program that
// serves that generation in the running program's folder.

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

class TComMultiPort;

// The device kinds, in probing order.
enum class TDetectedDevice : uint8_t { ddZefro30, ddBootloader30, ddZefro40, ddBootloader40 };

// A set of device kinds.
class TDetectedDevices {
public:
    constexpr TDetectedDevices() = default;
    constexpr TDetectedDevices(std::initializer_list<TDetectedDevice> devices) {
        for (TDetectedDevice d : devices) Include(d);
    }
    constexpr bool Contains(TDetectedDevice d) const { return (bits_ & Bit(d)) != 0; }
    constexpr void Include(TDetectedDevice d) { bits_ = static_cast<uint8_t>(bits_ | Bit(d)); }
    constexpr void Exclude(TDetectedDevice d) { bits_ = static_cast<uint8_t>(bits_ & ~Bit(d)); }
    constexpr bool operator==(const TDetectedDevices&) const = default;

private:
    static constexpr unsigned Bit(TDetectedDevice d) { return 1u << static_cast<unsigned>(d); }
    uint8_t bits_ = 0;
};

// Results of a probe: 0 nothing found; 1 to 4 a controller answering C0 01 01 with 0x13, 0x14,
// 0x15, 0x30; 5 and 6 one answering C1 01 01 with 0x35, 0x40; 7 the 0xBA loader; 8 the 0xBC loader.
// Generation of a result: 1 previous (Oxel), 2 current (zefrocfg), 3 next, 0 none.
int GenerationOfResult(int result);

class TDetector {
public:
    static constexpr int ProbeKinds = 4;

    // programPath: the running program's file (empty: the system's answer); folder: where sibling
    // programs are looked for (empty: the folder of programPath).
    explicit TDetector(std::string programPath = {}, std::string folder = {});

    TDetectedDevices DetectedDevices() const { return detectedDevices_; }
    void SetDetectedDevices(TDetectedDevices devices) { detectedDevices_ = devices; }
    bool UseDevelopmentExeNames() const { return useDevelopmentExeNames_; }
    void SetUseDevelopmentExeNames(bool use) { useDevelopmentExeNames_ = use; }

    // Probes the next selected kind (or, once past the last, none) and returns the new result.
    int Probe(TComMultiPort& port);
    int LastResult() const { return lastResult_; }
    int Generation() const { return GenerationOfResult(lastResult_); }

    // The program file of generation g (0: of the last result) in the program's folder; empty when
    // there is none or when it is the running program itself.
    std::string SiblingPath(int generation = 0) const;

    const std::string& ProgramPath() const { return programPath_; }
    const std::string& ProgramFolder() const { return folder_; }
    void SetProgramPath(std::string programPath, std::string folder = {});

private:
    bool IsRunningProgram(const std::string& path) const;

    TDetectedDevices detectedDevices_{TDetectedDevice::ddZefro30, TDetectedDevice::ddBootloader30};
    bool useDevelopmentExeNames_ = false;
    int probeIndex_ = ProbeKinds;  // past the end: the next probe starts at the first kind
    int lastResult_ = 0;
    std::array<uint8_t, 6> reply_{};
    std::string programPath_;
    std::string folder_;
};

// Starts a program: full path, arguments, working folder; false with a message on failure.
using TProgramStarter = std::function<bool(const std::string& program, const std::vector<std::string>& args,
                                           const std::string& workingDir, std::string& error)>;

// The hand-off to a sibling program: when the detector's generation is not ownGeneration and it
// names a sibling program, start that program in its folder with "/nologo" (and, for the
// system's own programs, "--port" portPath when a path is given). True when the program started
// and the caller must close; false when nothing was due or the start failed (error says why).
// start defaults to platform::StartDetached.
bool HandOff(const TDetector& detector, const std::string& portPath, std::string& error,
             int ownGeneration = 2, const TProgramStarter& start = {});

// True when name matches a pattern of '*' and '?' wildcards, letters compared without case.
bool MatchesFilePattern(const std::string& pattern, const std::string& name);
