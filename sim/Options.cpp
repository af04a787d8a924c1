/*
 * Turns the command-line words into SimOptions and then into the starting ControllerState and
 * EngineOptions; ParseOptions must run first, and BuildSetup consumes its result. ParseOptions
 * only checks and stores values, while BuildSetup layers them: firmware, revision and cylinders
 * pick the factory state, the state file is applied over it, and the remaining command-line
 * settings are applied last so they win. The fault list, log, dump, image and host settings are
 * not read by BuildSetup and stay in SimOptions.
 */
#include "Options.h"

#include <cctype>
#include <cstdlib>

#include "StateFile.h"

namespace sim {
namespace {

// Accepts only a whole non-negative number: the leading '-' test stops strtoull from wrapping "-1"
// to a huge value, and the end check rejects trailing text, so "1A" fails in base 10 but gives 26
// in base 16.
bool Unsigned(const std::string& text, unsigned long long& out, int base) {
    if (text.empty() || text[0] == '-') return false;
    char* end = nullptr;
    out = std::strtoull(text.c_str(), &end, base);
    return *end == '\0';
}

}  // namespace

// The same text is printed for --help with status 0 and is appended to every parse error.
std::string UsageText() {
    return "usage: zefrosim [options]\n"
           "Prints the pseudo-terminal path on its first line and serves requests until SIGINT/SIGTERM.\n"
           "  --fw HEX           firmware code: 14, 15, 30 (default), 13 previous generation,\n"
           "                     35 or 40 next generation (answers only its probe)\n"
           "  --rev LETTER       revision letter (default: 30 F, 15 E, 14 C, 13 B)\n"
           "  --switch-fw HEX    on SIGUSR1 answer as a factory controller of this firmware\n"
           "                     (the next SIGUSR1 switches back), e.g. 30 beside --fw 13\n"
           "  --cylinders N      cylinders of the engine, 4..8 (default 4)\n"
           "  --locked           start with the settings locked\n"
           "  --lock-code N      the lock's code (default 1234)\n"
           "  --bootloader       start in the bootloader (only bootloader frames are answered)\n"
           "  --engine MODE      drive (default), idle or off\n"
           "  --warm             start with a warm reducer\n"
           "  --autocal-fail STEP\n"
           "                     the autocalibration fails at STEP: conditions, noload,\n"
           "                     waitload, load; nozzle: it ends with a nozzle verdict\n"
           "  --car-fault NAME[@FROM[-TO]]\n"
           "                     a fault of the car from FROM to TO seconds of engine time\n"
           "                     (default: all the time); repeatable: pressure (the gas\n"
           "                     pressure falls), gastemp (gas temperature sensor open),\n"
           "                     supply (supply voltage low); each sets its trouble code\n"
           "  --injector-efficiency LIST\n"
           "                     the gas injectors' efficiencies, injector 1 first (1.0 nominal,\n"
           "                     0..2; 0.85 is slow): the injector test's cycle counts\n"
           "  --injector-test-load S\n"
           "                     S seconds into an injector test the throttle opens (the load\n"
           "                     changes until the test ends)\n"
           "  --active-code G:B  the trouble code of group G, bit B (1..8) active; repeatable\n"
           "  --stored-code G:B  the trouble code stored; repeatable\n"
           "  --state FILE       load the controller state from FILE (see README.md)\n"
           "  --no-pace          reply at once instead of at 9600 baud\n"
           "  --link PATH        also make PATH a symbolic link to the port (kept across a vanish)\n"
           "  --log FILE         log every frame to FILE ('-': standard error)\n"
           "  --dump FILE        write the settings to FILE at exit, as a state file\n"
           "  --image-out FILE   write the bootloader's programmed image to FILE at exit\n"
           "  --cut-after-block N\n"
           "                     once, the program request after N programmed blocks of an\n"
           "                     update is lost, as if the line were cut\n"
           "  --seed N           seed of the faults and the engine's spread (default 1)\n"
           "  --fault NAME[:PCT] inject a fault into PCT % of the replies; repeatable:\n"
           "                     drop, corrupt, late, stray, vanish\n"
           "  --help             this text\n"
           "Exit status: 0 after SIGINT/SIGTERM, 2 for bad options, 3 when the port vanished\n"
           "without --link, 1 for other failures.\n";
}

// The value-free flags are matched before the hasValue test, so any other option given as the last
// word fails with "unknown option or missing value", while an unknown option followed by another
// word reaches the final branch. Single-valued options given twice keep the last value; the
// repeatable ones append.
ParsedOptions ParseOptions(const std::vector<std::string>& args) {
    SimOptions o;
    auto fail = [](const std::string& message) {
        return ParsedOptions{std::nullopt, 2, "zefrosim: " + message + "\n" + UsageText()};
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool hasValue = i + 1 < args.size();
        const std::string value = hasValue ? args[i + 1] : std::string();
        unsigned long long n = 0;
        // Skips the value word; each branch calls it through the comma operator after storing, so
        // a failing branch returns before consuming anything.
        auto takes = [&] { ++i; };
        // Help wins over everything: it returns at once with status 0, so any options after it are
        // never checked.
        if (arg == "--help" || arg == "-h") return {std::nullopt, 0, UsageText()};
        if (arg == "--no-pace")
            o.Host.Pace = false;
        else if (arg == "--locked")
            o.Locked = true;
        else if (arg == "--bootloader")
            o.Bootloader = true;
        else if (arg == "--warm")
            o.Warm = true;
        else if (!hasValue)
            return fail("unknown option or missing value: " + arg);
        else if (arg == "--fw" || arg == "--switch-fw") {
            // Firmware codes are hexadecimal, so "--fw 30" gives 0x30; zero and anything above one
            // byte are refused.
            if (!Unsigned(value, n, 16) || n == 0 || n > 0xFF) return fail("bad firmware code " + value);
            (arg == "--fw" ? o.Firmware : o.SwitchFirmware) = static_cast<uint8_t>(n), takes();
        } else if (arg == "--rev") {
            if (value.size() != 1 || !std::isalpha(static_cast<unsigned char>(value[0])))
                return fail("bad revision letter " + value);
            o.Revision = value[0], takes();
        } else if (arg == "--cylinders") {
            if (!Unsigned(value, n, 10) || n < 4 || n > 8) return fail("cylinders must be 4..8");
            o.Cylinders = static_cast<int>(n), takes();
        } else if (arg == "--lock-code") {
            // Any value that fits in 32 bits is taken, zero included.
            if (!Unsigned(value, n, 10) || n > 0xFFFFFFFFULL) return fail("bad lock code " + value);
            o.LockCode = static_cast<uint32_t>(n), takes();
        } else if (arg == "--engine") {
            if (value == "drive")
                o.Engine = EngineMode::Drive;
            else if (value == "idle")
                o.Engine = EngineMode::Idle;
            else if (value == "off")
                o.Engine = EngineMode::Off;
            else
                return fail("engine mode must be drive, idle or off");
            takes();
        } else if (arg == "--autocal-fail") {
            o.AutocalFail = AutocalFailureNamed(value);
            if (!o.AutocalFail)
                return fail("autocalibration failure must be conditions, noload, waitload, load or nozzle");
            takes();
        } else if (arg == "--car-fault") {
            std::string error;
            const auto f = ParseCarFault(value, error);
            if (!f) return fail(error);
            o.CarFaults.push_back(*f), takes();
        } else if (arg == "--injector-efficiency") {
            std::string error;
            o.InjectorEfficiency = ParseInjectorEfficiency(value, error);
            if (!o.InjectorEfficiency) return fail(error);
            takes();
        } else if (arg == "--injector-test-load") {
            o.InjectorTestLoadMs = ParseInjectorTestLoad(value);
            if (!o.InjectorTestLoadMs) return fail("bad injector test load time " + value);
            takes();
        } else if (arg == "--active-code" || arg == "--stored-code") {
            const auto code = ParseTroubleCode(value);
            if (!code) return fail("a trouble code is GROUP:BIT, both 1..8: " + value);
            (arg == "--active-code" ? o.ActiveCodes : o.StoredCodes).push_back(*code), takes();
        } else if (arg == "--state")
            o.StatePath = value, takes();
        else if (arg == "--link")
            o.Host.LinkPath = value, takes();
        else if (arg == "--log")
            o.LogPath = value, takes();
        else if (arg == "--dump")
            o.DumpPath = value, takes();
        else if (arg == "--image-out")
            o.ImagePath = value, takes();
        else if (arg == "--cut-after-block") {
            // Capped at 0xFFFF blocks; zero is allowed.
            if (!Unsigned(value, n, 10) || n > 0xFFFF) return fail("bad block count " + value);
            o.CutAfterBlock = static_cast<size_t>(n), takes();
        } else if (arg == "--seed") {
            // Every unsigned decimal number passes, with no range check beyond what strtoull
            // accepts.
            if (!Unsigned(value, n, 10)) return fail("bad seed " + value);
            o.Seed = n, takes();
        } else if (arg == "--fault") {
            std::string error;
            const auto f = ParseFault(value, error);
            if (!f) return fail(error);
            o.Faults.push_back(*f), takes();
        } else {
            return fail("unknown option " + arg);
        }
    }
    // Success: the options with status 0 and no message.
    return {o, 0, {}};
}

// Returns false with error set when the state file cannot be loaded or applied; errors from
// ApplyState are prefixed with the file's path, errors from loading are passed on as they are.
bool BuildSetup(const SimOptions& o, ControllerState& state, EngineOptions& engine, std::string& error,
                std::optional<ControllerState>* other) {
    std::optional<StateText> text;
    if (!o.StatePath.empty()) {
        text = LoadStateFile(o.StatePath, error);
        if (!text) return false;
    }
    // Each of these three values comes from the command line, else the state file, else the
    // default; with no --fw and a file naming 0x14 the firmware is 0x14, and with neither it is
    // 0x30. The default revision follows the firmware that was chosen, not the default 0x30.
    const uint8_t firmware = o.Firmware ? *o.Firmware : text && text->Firmware ? *text->Firmware : 0x30;
    const char revision = o.Revision               ? *o.Revision
                          : text && text->Revision ? *text->Revision
                                                   : DefaultRevision(firmware);
    const int cylinders = o.Cylinders ? *o.Cylinders : text && text->Cylinders ? *text->Cylinders : 4;
    // The factory state is built before the file is applied, so every field the file sets
    // overrides the factory value; the engine starts from defaults with the seed already in place
    // before ApplyState runs.
    state = FactoryState(firmware, revision, cylinders);
    engine = EngineOptions{};
    engine.Seed = o.Seed;
    if (text && !ApplyState(*text, state, engine, error)) {
        error = o.StatePath + ": " + error;
        return false;
    }
    // These only switch things on: without --locked the file's lock state stays, and the same
    // holds for --warm.
    if (o.Locked) state.LockState = 0x0F;
    if (o.LockCode) state.LockCode = *o.LockCode;
    // Starting in the bootloader also marks the application invalid.
    if (o.Bootloader) state.InBootloader = true, state.ApplicationValid = false;
    // Assigned even when the option is empty, so the cut ends up exactly as the command line gives
    // it.
    state.CutAfterBlock = o.CutAfterBlock;
    if (o.Engine) engine.Mode = *o.Engine;
    if (o.Warm) engine.Warm = true;
    if (o.AutocalFail) engine.AutocalFail = *o.AutocalFail;
    // Command-line car faults are appended after those already in the engine, never replacing
    // them.
    engine.CarFaults.insert(engine.CarFaults.end(), o.CarFaults.begin(), o.CarFaults.end());
    if (o.InjectorEfficiency) engine.InjectorEfficiency = *o.InjectorEfficiency;
    if (o.InjectorTestLoadMs) engine.InjectorTestLoadMs = o.InjectorTestLoadMs;
    // Codes from the command line are added on top of the state file's codes.
    for (const TroubleCode code : o.ActiveCodes) SetActiveCode(state, code, true);
    for (const TroubleCode code : o.StoredCodes) SetStoredCode(state, code);
    // The switch firmware again prefers the command line to the state file. The other controller
    // gets that firmware's default revision and the cylinder count of the state built here, and is
    // only filled in when the caller passed a place for it.
    const auto switchTo = o.SwitchFirmware ? o.SwitchFirmware : text ? text->SwitchFirmware : std::nullopt;
    if (other && switchTo) *other = FactoryState(*switchTo, DefaultRevision(*switchTo), state.Cylinders);
    return true;
}

}  // namespace sim
