// Device detection by probing, and the sibling program that serves a generation.

#include "protocol/detector/Detector.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <span>
#include <system_error>

#include "comm/ComMultiPort.h"
#include "platform/ProgramStart.h"
#include "protocol/Frame.h"

namespace fs = std::filesystem;

namespace {

// One probe: the request (lead byte, two parameters; the frame adds the checksum) and its reply.
struct TProbeKind {
    TDetectedDevice Device;
    uint8_t Lead, Param1, Param2;
    uint8_t Sync;
    uint32_t ReplyLength;
};

// clang-format off
constexpr TProbeKind Kinds[TDetector::ProbeKinds] = {
    {TDetectedDevice::ddZefro30, 0xC0, 0x01, 0x01, 0xD0, 4},
    {TDetectedDevice::ddBootloader30, 0xBA, 0xE1, 0xE1, 0xBB, 6},
    {TDetectedDevice::ddZefro40, 0xC1, 0x01, 0x01, 0xD1, 4},
    {TDetectedDevice::ddBootloader40, 0xBC, 0xE1, 0xE1, 0xBD, 6},
};
// clang-format on

// Results by device kind and reply byte 2 (AnyReply: every valid reply).
constexpr int AnyReply = -1;
struct TResultRow {
    TDetectedDevice Device;
    int Code;
    int Result;
};
// clang-format off
constexpr TResultRow Results[] = {
    {TDetectedDevice::ddZefro30, 0x13, 1},    {TDetectedDevice::ddZefro30, 0x14, 2},
    {TDetectedDevice::ddZefro30, 0x15, 3},    {TDetectedDevice::ddZefro30, 0x30, 4},
    {TDetectedDevice::ddBootloader30, AnyReply, 7},
    {TDetectedDevice::ddZefro40, 0x35, 5},    {TDetectedDevice::ddZefro40, 0x40, 6},
    {TDetectedDevice::ddBootloader40, AnyReply, 8},
};
// clang-format on

constexpr int GenerationByResult[] = {0, 1, 2, 2, 2, 3, 3, 2, 3};

// Sibling program files by generation (1 to 3), without the system's program suffix.
struct TSiblingNames {
    const char* Pattern;
    const char* DevelopmentName;
};
// clang-format off
constexpr TSiblingNames Siblings[] = {
    {nullptr, nullptr},
    {"*-1.3*", "Oxel"},
    {"*-3.0*", "Zefro"},
    {"*-4.0*", "Zefro4"},
};
// clang-format on

// Longest drain of stale input before a probe, in single-byte reads.
constexpr int MaxDrainedBytes = 50;

char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

bool EqualNoCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Lower(x) == Lower(y); });
}

}  // namespace

int GenerationOfResult(int result) {
    if (result < 0 || result >= static_cast<int>(std::size(GenerationByResult))) return 0;
    return GenerationByResult[result];
}

bool MatchesFilePattern(const std::string& pattern, const std::string& name) {
    // Iterative wildcard match with backtracking to the last '*'.
    size_t p = 0, n = 0, starP = std::string::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || Lower(pattern[p]) == Lower(name[n]))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (starP != std::string::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

TDetector::TDetector(std::string programPath, std::string folder) {
    SetProgramPath(std::move(programPath), std::move(folder));
}

void TDetector::SetProgramPath(std::string programPath, std::string folder) {
    programPath_ = programPath.empty() ? platform::RunningProgramPath() : std::move(programPath);
    folder_ = folder.empty() ? fs::path(programPath_).parent_path().string() : std::move(folder);
}

int TDetector::Probe(TComMultiPort& port) {
    if (probeIndex_ >= ProbeKinds) probeIndex_ = -1;
    do {
        ++probeIndex_;
    } while (probeIndex_ < ProbeKinds && !detectedDevices_.Contains(Kinds[probeIndex_].Device));
    if (probeIndex_ >= ProbeKinds) {
        lastResult_ = 0;
        return lastResult_;
    }
    const TProbeKind& kind = Kinds[probeIndex_];

    // Stale input (the tail of a late reply) would spoil the sync byte.
    uint8_t stale = 0;
    uint32_t got = 0;
    for (int drained = 0; drained < MaxDrainedBytes; ++drained)
        if (!port.Read(&stale, 1, got) || got == 0) break;

    const uint8_t param2[] = {kind.Param2};
    protocol::WriteFrame(port, protocol::RequestFrame(kind.Lead, kind.Param1, param2));

    reply_.fill(0);
    const bool valid =
        protocol::ReadFrame(port, kind.Sync, std::span<uint8_t>(reply_.data(), kind.ReplyLength));
    if (!valid) reply_.fill(0);
    if (port.ThreadSafe() && port.LockingStrategy() == TComMultiPortLockingStrategy::lsReadDataWithControl)
        port.Unlock();  // the write took the port's lock and left it to us

    lastResult_ = 0;
    if (valid) {
        for (const TResultRow& row : Results)
            if (row.Device == kind.Device && (row.Code == AnyReply || row.Code == reply_[2])) {
                lastResult_ = row.Result;
                break;
            }
    }
    return lastResult_;
}

bool TDetector::IsRunningProgram(const std::string& path) const {
    if (EqualNoCase(fs::path(path).filename().string(), fs::path(programPath_).filename().string()))
        return true;
    // The same file under another name: the program may run through a link.
    std::error_code ec;
    return !programPath_.empty() && fs::equivalent(path, programPath_, ec) && !ec;
}

std::string TDetector::SiblingPath(int generation) const {
    const int g = generation == 0 ? Generation() : generation;
    if (g < 1 || g >= static_cast<int>(std::size(Siblings))) return {};
    const std::string suffix = platform::ProgramFileSuffix();
    const std::string pattern = Siblings[g].Pattern + suffix;

    // The listing order is the names' byte order, so the choice among several matches is stable.
    std::vector<std::string> matches;
    std::error_code ec;
    for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (MatchesFilePattern(pattern, name) && platform::IsProgramFile(it->path().string()))
            matches.push_back(name);
    }
    std::string path;
    if (!matches.empty())
        path = (fs::path(folder_) / *std::min_element(matches.begin(), matches.end())).string();
    if (path.empty() && useDevelopmentExeNames_) {
        const std::string candidate = (fs::path(folder_) / (Siblings[g].DevelopmentName + suffix)).string();
        if (platform::IsProgramFile(candidate)) path = candidate;
    }
    if (path.empty() || IsRunningProgram(path)) return {};
    return path;
}

bool HandOff(const TDetector& detector, const std::string& portPath, std::string& error, int ownGeneration,
             const TProgramStarter& start) {
    error.clear();
    const int generation = detector.Generation();
    if (generation == ownGeneration) return false;
    const std::string program = detector.SiblingPath(0);
    if (program.empty()) return false;
    std::vector<std::string> args{"/nologo"};
    // The system's own programs also take the port; the next generation's program is not ours.
    if (!portPath.empty() && (generation == 1 || generation == 2)) {
        args.push_back("--port");
        args.push_back(portPath);
    }
    const std::string folder = fs::path(program).parent_path().string();
    return start ? start(program, args, folder, error)
                 : platform::StartDetached(program, args, folder, error);
}
