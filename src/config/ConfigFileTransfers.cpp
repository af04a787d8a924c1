/*
 * Moves a configuration record between the connected controller and a loaded file, and keeps
 * per-controller backups of file text. ReadForFile fills the manager's record from the controller
 * before a save. WriteLoadedFile puts a loaded file's record in place and sends it out. Each
 * sequence is a list of named steps run in order by RunNamed; the first step that fails ends the
 * run. A more precise message that a transfer wrote into a shared failure string then replaces
 * that step's name. Both directions first require a link, unlocked settings and a known firmware
 * profile. Because every step works on the manager's one record, the step order decides which
 * values go out.
 */
#include "config/ConfigFileTransfers.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <functional>
#include <system_error>

#include "calibration/Corrections.h"
#include "calibration/DeviceSteps.h"
#include "calibration/MapTransfers.h"
#include "calibration/Model2Write.h"
#include "calibration/ModelPoints.h"
#include "calibration/ModelTransfers.h"
#include "config/InjectorTables.h"
#include "protocol/DataManager.h"
#include "protocol/DevData.h"
#include "protocol/FamilyProfile.h"
#include "protocol/ModelParams.h"
#include "settings/AtomicFile.h"

namespace config {

namespace {

namespace cal = calibration;
using cal::EDeviceStep;

// One transfer of the file's sequences with the name a failure is reported by.
struct TStep {
    // On failure this becomes the result's Failed text. It is left empty for steps that cannot
    // fail.
    std::string Name;
    // Returns false when the transfer was not answered. The lambdas capture the caller's locals by
    // reference, which holds only because RunNamed calls them before the caller returns.
    std::function<bool()> Run;
};

// Runs the steps in order; the first one not answered ends the run and is named.
template <typename Result>
Result RunNamed(std::initializer_list<TStep> steps) {
    // When every step succeeds, this default-constructed Result is returned unchanged, so its
    // default state is what stands for success.
    Result result;
    // Steps after a failed one never start; for example, no threshold set goes out after a failed
    // configuration write.
    for (const TStep& step : steps) {
        if (!step.Run()) {
            result.Ok = false;
            result.Failed = step.Name;
            return result;
        }
    }
    return result;
}

// Checks the link first, then the lock, then the firmware profile. Only when all three pass does
// it return a default result; otherwise the first failing check names the refusal.
template <typename Result>
Result Refusal(const TDataManager& manager, const TZefroData& data) {
    Result result;
    if (manager.Link.LinkOk && data.LockState == LockStateUnlocked &&
        ProfileOf(data.FirmwareVersion) != nullptr)
        return result;
    result.Ok = false;
    // The checks are ordered, so with the link down and the settings locked the text is "no link".
    result.Failed = !manager.Link.LinkOk                  ? "no link"
                    : data.LockState != LockStateUnlocked ? "settings locked"
                                                          : "no controller of this program";
    return result;
}

// ---- Transfers shared by the sequences

TStep Transfers(std::string name, std::function<cal::TTransferResult()> run, std::string* failed) {
    // Turns a call returning TTransferResult into a step. The call's detailed Failed text goes
    // into *failed, which must outlive the step; each caller passes a local string and later puts
    // it over the step's name.
    return {std::move(name), [run = std::move(run), failed] {
                const cal::TTransferResult r = run();
                if (!r.Ok) *failed = r.Failed;
                return r.Ok;
            }};
}

// The step is captured by value and the manager by reference; the step's description doubles as
// its failure name.
TStep Device(TDataManager& manager, const cal::TDeviceStep& step) {
    return {cal::DescribeStep(step), [&manager, step] { return cal::RunStep(manager, step); }};
}

// Set 1 selects the PW0 ... PW3 write, and any other value selects the 0900 ... 0903 write; the
// name lists the four keys sent.
TStep Thresholds(TDataManager& manager, int set) {
    return {set == 1 ? "37 PW0 PW1 PW2 PW3" : "38 0900 0901 0902 0903",
            [&manager, set] { return manager.WriteLevelThresholds(set); }};
}

// Formats the low byte as two uppercase hex digits, so 10 gives 0A and 300 gives 2C (300 & 0xFF is
// 44). The buffer of 4 holds the two digits and the terminator.
std::string Hex2(int value) {
    char text[4];
    std::snprintf(text, sizeof text, "%02X", value & 0xFF);
    return text;
}

// ---- Reading

bool ReadStoredTable(TDataManager& manager, std::string& failed) {
    // Reads bins 0 ... StoredMapBins - 1 in order and stops at the first unanswered one, naming it
    // in hex: bin 11 gives "DC 0B stored map bin".
    for (int n = 0; n < cal::StoredMapBins; ++n) {
        if (!manager.ReadMapG3Row(1, static_cast<uint8_t>(n))) {
            failed = "DC " + Hex2(n) + " stored map bin";
            return false;
        }
    }
    return true;
}

// ---- Writing

// The connected controller's identification stays whatever the file's record says.
void TakeFileRecord(TZefroData& data, const TZefroData& file) {
    // The connected record is copied first because the next line overwrites the whole record with
    // the file's.
    const TZefroData connected = data;
    data = file;
    data.BootloaderVersion = connected.BootloaderVersion;
    data.FirmwareVersion = connected.FirmwareVersion;
    data.LockState = connected.LockState;
    data.CompileTime = connected.CompileTime;
    data.CompileDate = connected.CompileDate;
    data.RevisionLetter = connected.RevisionLetter;
    data.Variant = connected.Variant;
    data.IdentByte2 = connected.IdentByte2;
    data.IdentByte3 = connected.IdentByte3;
    data.IdentByte4 = connected.IdentByte4;
    data.UsaFlag = connected.UsaFlag;
    data.UnusedIdentByte = connected.UnusedIdentByte;
    data.AutocalState = connected.AutocalState;
    data.BuildSuffix = connected.BuildSuffix;
    // InjHW keeps the controller's channel count, and ConfigurationWrite uses it next to lower the
    // file's InjSW.
    data.InjHW = connected.InjHW;
    // WriteBlockHead is an array and is copied element by element.
    std::copy(std::begin(connected.WriteBlockHead), std::end(connected.WriteBlockHead),
              std::begin(data.WriteBlockHead));
}

// The configuration write with the injector's drive profile in front: the file keeps the count
// and the injector class, the channel mask follows the count. A count above the controller's
// channels is lowered to them, as the controller itself would report it.
TStep ConfigurationWrite(TDataManager& manager, std::string* failed) {
    // Works on the manager's live record, so the clamped count and the new mask stay in it after
    // the step.
    return {"configuration", [&manager, failed] {
                TZefroData& data = manager.Data();
                // An InjHW of 0 leaves the count as it is. With InjHW 4 and InjSW 6, InjSW becomes
                // 4.
                if (data.InjHW != 0 && data.InjSW > data.InjHW) data.InjSW = data.InjHW;
                // One bit per channel from the lowest up, so InjSW 4 gives a mask of 15. A count
                // outside 1 ... MaxCylinders leaves the mask unchanged.
                if (data.InjSW >= 1 && data.InjSW <= MaxCylinders)
                    data.InjMask = static_cast<uint8_t>((1u << data.InjSW) - 1u);
                // Runs before the snapshot, so both the snapshot and the write see the record as
                // InjectorClass leaves it.
                InjectorClass(manager, data.InjTypeName);
                const TZefroData before = data;
                TDevData dev(data, manager);
                return dev.WriteConfiguration(&before, nullptr, failed);
            }};
}

// The Model2 page as the file's record fills it.
cal::TModel2Page PageOf(const TZefroData& data) {
    // Built when the model step runs, so the page reflects the record as the earlier steps of
    // WriteCurrent left it.
    cal::TModel2Page page;
    page.Points = cal::DrawnPoints(data.ModelPoints);
    page.Shift = data.Offset;
    page.P1 = {data.P1X, data.P1Y};
    page.P2 = {data.P2X, data.P2Y};
    // A multiplier of 1.0 becomes 0 percent, 1.25 becomes 25 and 0.9 becomes -10, since lround
    // rounds -9.999... to -10.
    page.CorrectionPercent = static_cast<int>(std::lround((data.CorrectionMult - 1.0) * 100.0));
    page.CorrectionOffset = data.CorrectionOffset;
    page.CorrectionMask = data.CorrectionMask;
    // With correction variants, the record's 1-based type becomes a 0-based index, so TgasCorType
    // 2 gives 1. Without them, only the RPM index is set, from CMActive's ActiveRpm bit.
    if (HasFeature(data, EFeature::CorrectionVariants)) {
        page.TgasCorIndex = data.TgasCorType - 1;
        page.RpmCorIndex = data.RPMCorType - 1;
    } else {
        page.RpmCorIndex = (data.CMActive & cal::ActiveRpm) != 0 ? 1 : 0;
    }
    page.WorkPress = data.WorkPress;
    page.IdleTime = data.IdleHotTb / protocol::TicksPerMs;
    // Idle points are included unless Markers has the MarkerNoIdlePoints bit set.
    page.WithIdlePoints = (data.Markers & cal::MarkerNoIdlePoints) == 0;
    page.UseOnIdleModel = data.UseOnIdleModel != 0;
    page.Adaptation = data.AdaptationMode != 0;
    // A loaded model is a changed model: the template takes it.
    page.CopyFlag = true;
    return page;
}

// The map counts as holding points if any petrol point, a positive petrol count or any valid
// coverage bin was read.
bool MapHoldsPoints(const cal::TMapRead& read) {
    return !read.Petrol.Points.empty() || read.Petrol.Count > 0 || read.Coverage.ValidBins > 0;
}

// The file's stored map: read the map, leave a map with points when the user chose so, write the
// file's first table and read the map again.
TStep StoredMapWrite(TDataManager& manager, const TLoadChoices& choices, std::string* failed) {
    // The choices are captured by value, so the step does not depend on the caller's object.
    return {"stored map", [&manager, choices, failed] {
                TZefroData& data = manager.Data();
                std::array<uint16_t, cal::StoredMapBins> words{};
                // Only column 0 of the file's stored table is loaded, and it is copied out of the
                // record before the map read.
                for (int n = 0; n < cal::StoredMapBins; ++n) words[static_cast<size_t>(n)] = data.MapG3[n][0];
                const cal::TMapReadOptions options{.SensorCode = data.PressureSensorType};
                // The read before loading tells whether the controller already holds a map.
                const cal::TMapRead before = cal::ReadMaps(manager, options);
                if (!before.Ok) {
                    *failed = "map read";
                    return false;
                }
                // An existing map is kept unless the user chose to replace it; returning true lets
                // the sequence go on to the model.
                if (MapHoldsPoints(before) && !choices.ReplaceStoredMap) return true;
                const cal::TStoredLoadResult load = cal::LoadStoredMap(manager, words);
                if (!load.Failed.empty()) {
                    *failed = load.Failed;
                    return false;
                }
                // A failed read-back fails the step even though the load itself went through.
                if (!cal::ReadMaps(manager, options).Ok) {
                    *failed = "map read after the stored map";
                    return false;
                }
                return true;
            }};
}

// The configuration's read-back brings the controller's thresholds into the record: the file's are
// put back before they go out.
TStep KeepFileThresholds(TZefroData& data, const TZefroData& file) {
    // Has an empty name because it always succeeds. Both references must outlive the run; file is
    // a local of WriteOlder.
    return {"", [&data, &file] {
                data.PW0 = file.PW0;
                data.PW1 = file.PW1;
                data.PW2 = file.PW2;
                data.PW3 = file.PW3;
                data.Thr0900 = file.Thr0900;
                data.Thr0901 = file.Thr0901;
                data.Thr0902 = file.Thr0902;
                data.Thr0903 = file.Thr0903;
                return true;
            }};
}

// Taken after TakeFileRecord, this copy holds the file's values. The configuration write's
// read-back replaces the thresholds in the record, and the copy restores them just before the two
// threshold writes.
TFileWriteResult WriteOlder(TDataManager& manager) {
    std::string failed;
    const TZefroData file = manager.Data();
    TFileWriteResult result = RunNamed<TFileWriteResult>({
        Transfers(
            "model", [&] { return cal::WriteModel1(manager); }, &failed),
        ConfigurationWrite(manager, &failed),
        KeepFileThresholds(manager.Data(), file),
        Thresholds(manager, 1),
        Thresholds(manager, 2),
    });
    // A transfer's detailed text, if any, replaces the step name.
    if (!result.Ok && !failed.empty()) result.Failed = failed;
    return result;
}

// The thresholds go out before the configuration write, so its read-back cannot replace them
// first. The model goes last, so PageOf sees every earlier change.
TFileWriteResult WriteCurrent(TDataManager& manager, const TConfigFileLoad& load,
                              const TLoadChoices& choices) {
    const TZefroData& data = manager.Data();
    std::string failed;
    // The model is read back only when the write succeeded, and the first failure of either is the
    // step's result.
    const auto model = [&] {
        cal::TTransferResult r = cal::WriteModel2(manager, PageOf(manager.Data())).Transfer;
        if (r.Ok) r = cal::ReadModel2(manager);
        return r;
    };
    // Stands in for a feature the controller lacks, so the list keeps one shape.
    const TStep none{"", [] { return true; }};
    const bool injectors = HasFeature(data, EFeature::InjectorCorrections);
    // The stored map is written only when the controller can take it and the file carried one.
    const bool storedMap = HasFeature(data, EFeature::StoredMapWrite) && load.HasStoredMap;
    TFileWriteResult result = RunNamed<TFileWriteResult>({
        Thresholds(manager, 1),
        Thresholds(manager, 2),
        Device(manager, {EDeviceStep::WriteByteParam, 22, "PanelLED"}),
        Device(manager, {EDeviceStep::WriteWordParam, 14, "Markers"}),
        Device(manager, {EDeviceStep::WriteByteParam, cal::MapRangeParam, "MapRPMRange"}),
        ConfigurationWrite(manager, &failed),
        Transfers(
            "corrections", [&] { return cal::WriteCorrections(manager); }, &failed),
        injectors ? TStep{"94 InjCorr1-8", [&] { return manager.WriteGasInjTable(); }} : none,
        storedMap ? StoredMapWrite(manager, choices, &failed) : none,
        Transfers("model", model, &failed),
    });
    if (!result.Ok && !failed.empty()) result.Failed = failed;
    // A loaded "adaptation on" stays switchable: the stored map counts as complete with it.
    if (HasFeature(data, EFeature::TemplateModel) && data.AdaptationMode != 0)
        manager.Data().StoredMapComplete = true;
    return result;
}

// ---- Backups

bool IsBackupDateTime(std::string_view text) {
    // yyyy-MM-dd_HH-mm-ss
    constexpr std::string_view kForm = "0000-00-00_00-00-00";
    // Each '0' in the form needs a digit and every other place needs the exact character, so a
    // letter where a digit belongs, or a point instead of a dash, fails. A length other than 19
    // fails at once.
    if (text.size() != kForm.size()) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const bool digit = std::isdigit(static_cast<unsigned char>(text[i])) != 0;
        if (kForm[i] == '0' ? !digit : text[i] != kForm[i]) return false;
    }
    return true;
}

// Keeps ASCII letters, digits, '-' and '.' and turns every other character into '_', so "AB 12/3"
// becomes "AB_12_3".
std::string SafeSerial(const std::string& serialText) {
    std::string safe;
    for (const char c : serialText) {
        const bool keep = std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '.';
        safe += keep ? c : '_';
    }
    // Neither empty nor a name of its own folder.
    if (safe.find_first_not_of('.') == std::string::npos) safe = "unknown" + safe;
    return safe;
}

// The count of backups kept for one controller; SaveBackup counts the one it has just written
// among them.
constexpr size_t kBackupsKept = 20;
// The same extension builds the names and picks out this controller's backups when pruning.
constexpr std::string_view kBackupExtension = ".ddf";

}  // namespace

// Refuses before anything is read, so a refused read leaves the record untouched.
TReadResult ReadForFile(TDataManager& manager) {
    TZefroData& data = manager.Data();
    if (TReadResult refused = Refusal<TReadResult>(manager, data); !refused.Ok) return refused;
    TDevData dev(data, manager);
    std::string failed;
    const TStep compileInfo{"02 build texts", [&] { return manager.ReadCompileInfo(); }};
    const TStep configuration{"configuration", [&] { return dev.ReadConfiguration(); }};

    TReadResult result;
    // Controllers without map pages read the Model1 model and then the configuration. Those with
    // map pages read the build texts first and then the Model2 model, panel LED, thresholds,
    // corrections and, where present, the stored map.
    if (!HasFeature(data, EFeature::MapPages)) {
        result = RunNamed<TReadResult>({
            Transfers(
                "model", [&] { return cal::ReadModel1(manager); }, &failed),
            configuration,
            compileInfo,
        });
    } else {
        const bool storedMap = HasFeature(data, EFeature::StoredMap);
        result = RunNamed<TReadResult>({
            compileInfo,
            configuration,
            Transfers(
                "model", [&] { return cal::ReadModel2(manager); }, &failed),
            {"07 16 PanelLED",
             [&] {
                 // The returned value is not used; the step counts as answered while the link is
                 // still up.
                 manager.ReadByteParam(22);
                 return manager.Link.LinkOk;
             }},
            {"35 PW0 PW1 PW2 PW3 / 36 0900 0901 0902 0903", [&] { return manager.ReadLevelThresholds(); }},
            Transfers(
                "corrections", [&] { return cal::ReadCorrections(manager); }, &failed),
            {"stored map", [&] { return !storedMap || ReadStoredTable(manager, failed); }},
        });
    }
    // ReadStoredTable and the transfers write into the same failed string, and their text replaces
    // the step name.
    if (!result.Ok && !failed.empty()) result.Failed = failed;
    return result;
}

// After TakeFileRecord, the manager's record is the file's even if a later step fails.
TFileWriteResult WriteLoadedFile(TDataManager& manager, const TConfigFileLoad& load,
                                 const TLoadChoices& choices) {
    TZefroData& data = manager.Data();
    if (TFileWriteResult refused = Refusal<TFileWriteResult>(manager, data); !refused.Ok) return refused;
    if (!load.Ok) return {false, "file not loaded"};
    // Profiles are compared by pointer, so a file from another firmware of the same profile is
    // accepted.
    if (ProfileOf(load.Record.FirmwareVersion) != ProfileOf(data.FirmwareVersion))
        return {false, "file of another family"};
    TakeFileRecord(data, load.Record);
    // Only the identification fields kept from the controller remain, so the feature checks go by
    // the connected firmware.
    return HasFeature(data, EFeature::MapPages) ? WriteCurrent(manager, load, choices) : WriteOlder(manager);
}

// Returns a Backups folder beside the data folder, so base/Data and base/Data/ both give
// base/Backups.
std::filesystem::path BackupFolder(const std::filesystem::path& dataFolder) {
    // A trailing separator names the folder itself.
    std::filesystem::path folder = dataFolder;
    if (!folder.has_filename()) folder = folder.parent_path();
    return folder.parent_path() / "Backups";
}

// Gives "<safe serial>_<dateTime>.ddf". The date-time is not checked here, so a stamp outside the
// form is saved but never counted when pruning.
std::string BackupFileName(const std::string& serialText, const std::string& dateTime) {
    return SafeSerial(serialText) + "_" + dateTime + std::string(kBackupExtension);
}

// Creates the folder, writes the file atomically and then prunes. written is set only after a
// successful write, and a failed prune still returns true.
bool SaveBackup(const std::filesystem::path& folder, const std::string& serialText,
                const std::string& dateTime, const std::string& fileText, std::string& error,
                std::filesystem::path* written) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        error = "cannot create " + folder.string() + ": " + ec.message();
        return false;
    }
    const std::filesystem::path path = folder / BackupFileName(serialText, dateTime);
    // On failure, the error text comes from WriteFileAtomically.
    if (!settings::WriteFileAtomically(path, fileText, &error)) return false;
    if (written != nullptr) *written = path;

    // The newest backups of this controller by the date-time in their names; others' files stay.
    const std::string prefix = SafeSerial(serialText) + "_";
    std::vector<std::filesystem::path> own;
    // If the folder cannot be listed, the iterator is an end iterator and nothing is pruned.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        // Skips entries that are not regular files, are too short to hold a stamp, or lack the
        // prefix or extension. A serial "AB_C" shares the prefix "AB_", but its stamp "C_..."
        // fails the form.
        if (!entry.is_regular_file(ec) || name.size() <= prefix.size() + kBackupExtension.size() ||
            name.compare(0, prefix.size(), prefix) != 0 || !name.ends_with(kBackupExtension))
            continue;
        const std::string_view stamp = std::string_view(name).substr(
            prefix.size(), name.size() - prefix.size() - kBackupExtension.size());
        if (IsBackupDateTime(stamp)) own.push_back(entry.path());
    }
    if (own.size() <= kBackupsKept) return true;
    // All the names share one folder and prefix and have fixed-width stamps, so path order is
    // oldest first.
    std::sort(own.begin(), own.end());
    // Removes the oldest names until 20 remain, so 23 backups lose indices 0, 1 and 2. Removal
    // errors are ignored.
    for (size_t i = 0; i + kBackupsKept < own.size(); ++i) std::filesystem::remove(own[i], ec);
    return true;
}

}  // namespace config
