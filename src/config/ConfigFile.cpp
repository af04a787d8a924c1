#include "config/ConfigFile.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

#include "calibration/Corrections.h"
#include "calibration/ModelPoints.h"
#include "calibration/ModelSettings.h"
#include "comm/ComMultiPort.h"
#include "config/ConfigFileLayout.h"
#include "protocol/ConfigFields.h"
#include "protocol/DataManager.h"
#include "settings/IniFile.h"

namespace config {

namespace {

template <class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

constexpr const char* kInfo = "Info";
constexpr const char* kConfig = "Config";
constexpr const char* kModel = "Model";
constexpr const char* kMap = "Map";
constexpr const char* kGasInjCorr = "GasInjCorr";

// Keys whose presence decides how the rest is read.
constexpr const char* kFirstModelPointKey = "M2XP1";
constexpr const char* kFirstCorrectionKey = "CPS1";
constexpr const char* kFirstStoredMapKey = "MapG3_0_0";

// Significant digits of a decimal number in the file.
constexpr int kDecimalDigits = 15;
// The family digits of "Ver" start after the five identification digits.
constexpr size_t kFamilyDigitsAt = 5;
constexpr size_t kFamilyDigitsLength = 2;
// A model point missing from a file that has some: up to this index a point on the file's line at
// 5 ms steps, above it none.
constexpr int kLastLinePoint = 6;
constexpr double kLinePointStepMs = 5.0;
// The Model2 chart's axis end the standard model is laid out for (ms).
constexpr double kStandardAxisEnd = 25.0;
// A line quoted in a problem is cut to this length.
constexpr size_t kQuotedLineLength = 60;

bool Family30Of(uint8_t firmwareVersion) { return firmwareVersion == Firmware30; }

uint8_t FieldFamily(bool family30) { return family30 ? protocol::Family30 : protocol::FamilyOld; }

bool Applies(const TKeyRow& row, const TFileLayout& layout) { return layout.Revision >= row.From; }

const protocol::TConfigField* ConfigFieldOf(const TKeyRow& row, bool family30) {
    return protocol::FindConfigField(row.Key, FieldFamily(family30));
}

// ---- The record behind a row

double GetValue(const TZefroData& d, const TKeyRow& row, int n, bool family30) {
    return std::visit(Overloaded{
                          [&](TConfigKey) -> double {
                              const auto* field = ConfigFieldOf(row, family30);
                              return field ? protocol::GetFieldValue(d, field->Field) : 0.0;
                          },
                          [&](double TZefroData::*m) -> double { return d.*m; },
                          [&](int32_t TZefroData::*m) -> double { return d.*m; },
                          [&](uint8_t TZefroData::*m) -> double { return d.*m; },
                          [&](TCorrectionRef r) -> double { return (d.*r.Table)[n - 1]; },
                          [&](TModelPointRef r) -> double { return d.ModelPoints[n].*r.Coord; },
                          [&](TStoredMapRef r) -> double { return d.MapG3[n][r.Column]; },
                          [&](TInjCorrRef) -> double { return d.InjCorr[n]; },
                          [&](EInfoText) -> double { return 0.0; },
                      },
                      row.Access);
}

int32_t Whole(double v) { return static_cast<int32_t>(std::llround(v)); }

void SetValue(TZefroData& d, const TKeyRow& row, int n, double v, bool family30) {
    std::visit(Overloaded{
                   [&](TConfigKey) {
                       if (const auto* field = ConfigFieldOf(row, family30))
                           protocol::SetFieldValue(d, field->Field, Whole(v));
                   },
                   [&](double TZefroData::*m) { d.*m = v; },
                   [&](int32_t TZefroData::*m) { d.*m = Whole(v); },
                   [&](uint8_t TZefroData::*m) { d.*m = static_cast<uint8_t>(Whole(v)); },
                   [&](TCorrectionRef r) { (d.*r.Table)[n - 1] = static_cast<int8_t>(Whole(v)); },
                   [&](TModelPointRef r) { d.ModelPoints[n].*r.Coord = Whole(v); },
                   [&](TStoredMapRef r) { d.MapG3[n][r.Column] = static_cast<uint16_t>(Whole(v)); },
                   [&](TInjCorrRef) { d.InjCorr[n] = static_cast<uint8_t>(Whole(v)); },
                   [&](EInfoText) {},
               },
               row.Access);
}

struct TRange {
    double Min;
    double Max;
};

// What a row accepts on loading: its own range, or the range of the record field behind it (a
// field narrower than a byte takes what its bits hold; a word takes 16 bits).
TRange RangeOf(const TKeyRow& row, bool family30) {
    if (row.Kind == EKeyKind::Flag)
        return {static_cast<double>(std::numeric_limits<int32_t>::min()),
                static_cast<double>(std::numeric_limits<int32_t>::max())};
    if (row.Min != row.Max) return {row.Min, row.Max};
    const auto* field = ConfigFieldOf(row, family30);
    if (!field) return {0, 0};
    if (std::holds_alternative<int8_t TZefroData::*>(field->Field)) return {-128, 127};
    if (std::holds_alternative<uint16_t TZefroData::*>(field->Field)) return {0, 65535};
    return {0, field->Bits < 8 ? static_cast<double>((1u << field->Bits) - 1u) : 255.0};
}

// ---- Texts

// Shortest form with up to 15 significant digits, the point written as separator. The process
// locale plays no part.
std::string DecimalText(double value, char separator) {
    if (value == 0.0) value = 0.0;  // no "-0"
    char buffer[64];
    const auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, kDecimalDigits);
    std::string text = ec == std::errc() ? std::string(buffer, end) : std::string("0");
    for (char& c : text)
        if (c == '.') c = separator;
    return text;
}

// A decimal as the file keeps it: what reading back the written text gives.
double FileDecimal(double value) {
    const std::string text = DecimalText(value, '.');
    double back = 0.0;
    std::from_chars(text.data(), text.data() + text.size(), back);
    return back;
}

std::string ValueText(const TKeyRow& row, double value, char separator) {
    switch (row.Kind) {
        case EKeyKind::Flag: return value != 0.0 ? "1" : "0";
        case EKeyKind::Decimal: return DecimalText(value, separator);
        case EKeyKind::Text: return {};
        case EKeyKind::Integer:
        case EKeyKind::Signed: break;
    }
    return std::to_string(std::llround(value));
}

// Control characters (a build text may carry them) would break the line; they become '?'.
std::string LineSafe(std::string text) {
    for (char& c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) c = '?';
    }
    return text;
}

std::string InfoText(EInfoText which, const TZefroData& data, const TFileExtras& extras) {
    switch (which) {
        case EInfoText::SaveDate: return extras.SaveDate;
        case EInfoText::Ver: return LongVersionText(data);
        case EInfoText::CompTime: return extras.CompTime;
        case EInfoText::CompDate: return extras.CompDate;
        case EInfoText::SoftVer: return extras.SoftVer;
    }
    return {};
}

// Calls fn(row, n) for every key the layout writes, in writing order: consecutive indexed rows over
// the same indices interleaved by index.
template <typename Fn>
void ForEachWrittenKey(std::span<const TKeyRow> rows, const TFileLayout& layout, Fn&& fn) {
    for (size_t i = 0; i < rows.size();) {
        const TKeyRow& row = rows[i];
        if (!IsIndexed(row)) {
            if (Applies(row, layout)) fn(row, 0);
            ++i;
            continue;
        }
        size_t end = i + 1;
        while (end < rows.size() && IsIndexed(rows[end]) && rows[end].First == row.First &&
               rows[end].Count == row.Count)
            ++end;
        for (int n = row.First; n < row.First + row.Count; ++n)
            for (size_t j = i; j < end; ++j)
                if (Applies(rows[j], layout)) fn(rows[j], n);
        i = end;
    }
}

// ---- Loading

std::string Quoted(std::string_view line) {
    std::string text(line.substr(0, kQuotedLineLength));
    return LineSafe(std::move(text));
}

TFileProblem Problem(std::string section, std::string key, std::string value, std::string what) {
    return {std::move(section), std::move(key), std::move(value), std::move(what)};
}

// A file that is no INI text: UTF-16 (with or without its mark) or binary.
std::optional<TFileProblem> EncodingProblem(std::string_view bytes) {
    // With its byte-order mark, or without it: ASCII text with a zero byte before or after each character.
    const bool unmarked = bytes.size() >= 2 && (bytes[0] == '\0') != (bytes[1] == '\0');
    if (bytes.substr(0, 2) == "\xFF\xFE" || bytes.substr(0, 2) == "\xFE\xFF" || unmarked)
        return Problem("", "", "", "UTF-16 text, not an INI file");
    for (size_t i = 0; i < bytes.size(); ++i) {
        const auto u = static_cast<unsigned char>(bytes[i]);
        if (u == 0)
            return Problem("", "", "", "binary file (a zero byte at offset " + std::to_string(i) + ")");
        if ((u < 0x20 && u != '\t' && u != '\r' && u != '\n') || u == 0x7F)
            return Problem("", "", "", "binary file (control character at offset " + std::to_string(i) + ")");
    }
    return std::nullopt;
}

std::string_view Trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Every line is empty, a comment, a section name in brackets or key=value.
std::optional<TFileProblem> LineProblem(std::string_view bytes) {
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    std::string section;
    size_t at = 0;
    while (at <= bytes.size()) {
        size_t end = bytes.find_first_of("\r\n", at);
        if (end == std::string_view::npos) end = bytes.size();
        const std::string_view line = Trimmed(bytes.substr(at, end - at));
        at = end + 1;
        if (line.empty() || line.front() == ';' || line.front() == '#') continue;
        if (line.front() == '[') {
            const size_t close = line.find(']');
            if (close == std::string_view::npos)
                return Problem(section, Quoted(line), "", "section name without \"]\"");
            section = std::string(Trimmed(line.substr(1, close - 1)));
            continue;
        }
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos) return Problem(section, Quoted(line), "", "line without \"=\"");
        if (Trimmed(line.substr(0, equals)).empty())
            return Problem(section, "", Quoted(line.substr(equals + 1)), "value without a key");
    }
    return std::nullopt;
}

std::string RangeText(const TRange& range) {
    return "out of range " + DecimalText(range.Min, '.') + ".." + DecimalText(range.Max, '.');
}

// The value of a present key, or the problem with it.
struct TParsed {
    double Value = 0.0;
    std::optional<TFileProblem> Problem;
};

TParsed ParseValue(const settings::IniFile& ini, const TKeyRow& row, const std::string& key, bool family30) {
    const std::string text = ini.ReadString(row.Section, key, "");
    const auto fail = [&](std::string what) {
        return TParsed{0.0, Problem(row.Section, key, LineSafe(text), std::move(what))};
    };
    const TRange range = RangeOf(row, family30);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    double value = 0.0;
    if (row.Kind == EKeyKind::Decimal) {
        value = ini.ReadFloat(row.Section, key, nan);
        if (!std::isfinite(value)) return fail("not a number");
    } else {
        // A text that is no integer reads as either default.
        const int low = ini.ReadInteger(row.Section, key, std::numeric_limits<int>::min());
        const int high = ini.ReadInteger(row.Section, key, std::numeric_limits<int>::max());
        if (low != high) {
            const double asDecimal = ini.ReadFloat(row.Section, key, nan);
            if (!std::isfinite(asDecimal)) return fail("not a number");
            if (asDecimal != std::floor(asDecimal)) return fail("not a whole number");
            return fail(RangeText(range));
        }
        value = low;
    }
    if (value < range.Min || value > range.Max) return fail(RangeText(range));
    if (row.Kind == EKeyKind::Flag) value = value != 0.0 ? 1.0 : 0.0;
    if (row.Kind == EKeyKind::Decimal) value = FileDecimal(value);
    return {value, std::nullopt};
}

// The standard entry of a correction table for the record read so far.
double StandardCorrection(const TZefroData& d, const TCorrectionRef& ref, int n) {
    using namespace calibration;
    const size_t i = static_cast<size_t>(n - 1);
    if (ref.Table == &TZefroData::CPS) return PressureCorrections(d.WorkPress)[i];
    if (ref.Table == &TZefroData::CTG) return GasTempStandardFor(d.GasTempSensorInFlow != 0, d.IdentByte4)[i];
    if (ref.Table == &TZefroData::CRPM) return RpmStandard[i];
    return ManifoldStandard[i];
}

// A model point the file lacks although it has M2XP1: on the file's line at 5 ms steps up to
// index 6, none above (files the program writes always hold all of them).
// A line below zero (a negative offset) gives 0.
double MissingModelPoint(const TZefroData& d, const TModelPointRef& ref, int n) {
    if (n > kLastLinePoint) return calibration::UnusedTicks;
    const double x = kLinePointStepMs * n;
    const int32_t ticks = calibration::MsToTicks(ref.Coord == &TModelPoint::X ? x : d.Mult * x + d.Offset);
    return std::clamp(ticks, 0, calibration::UnusedTicks);
}

double DefaultOf(const TKeyRow& row, int n, const TZefroData& d) {
    switch (row.Rule) {
        case EDefaultRule::Fixed: break;
        case EDefaultRule::ByLocation: return d.GasTempSensorInFlow != 0 ? 2 : 3;
        case EDefaultRule::StandardTable:
            return StandardCorrection(d, std::get<TCorrectionRef>(row.Access), n);
        case EDefaultRule::ModelPoint: return MissingModelPoint(d, std::get<TModelPointRef>(row.Access), n);
    }
    return row.Default;
}

// Only the first word of a stored map point goes back into the controller.
bool IsLoaded(const TKeyRow& row) {
    const auto* map = std::get_if<TStoredMapRef>(&row.Access);
    return map == nullptr || map->Column == 0;
}

// The standard Model2 model for the injector in the record: slope, offset and points.
void LoadStandardModel(TZefroData& d) {
    const calibration::TModel2Standard standard =
        calibration::Model2StandardSettings(d.InjTypeName, kStandardAxisEnd);
    d.Mult = standard.Mult;
    d.Offset = FileDecimal(standard.Offset);
    size_t i = 0;
    for (const auto& p : standard.View.Curve.Points) {
        if (i == ModelPointCount) break;
        d.ModelPoints[i++] = {calibration::MsToTicks(p.X), calibration::MsToTicks(p.Y)};
    }
    for (; i < ModelPointCount; ++i) d.ModelPoints[i] = {calibration::UnusedTicks, calibration::UnusedTicks};
}

std::string FamilyName(bool family30) { return family30 ? "30" : "14/15"; }

bool FamilyAccepted(const std::string& digits, bool family30) {
    return family30 ? digits == "30" : digits == "14" || digits == "15";
}

}  // namespace

TFileLayout LayoutOf(const TZefroData& data) {
    TFileLayout layout;
    layout.Family30 = Family30Of(data.FirmwareVersion);
    if (!data.RevisionLetter.empty())
        layout.Revision = static_cast<char>(std::toupper(static_cast<unsigned char>(data.RevisionLetter[0])));
    return layout;
}

std::string LongVersionText(const TZefroData& data) {
    // The manager's own text, so that the file, the about window and the upgrader never disagree.
    // Nothing is exchanged: the port stays closed.
    TComMultiPort port;
    TZefroData copy = data;
    TDataManager manager(port, copy);
    return manager.VersionText();
}

void SaveConfigFile(settings::IniFile& ini, const TZefroData& data, const TFileExtras& extras,
                    char decimalSeparator) {
    const TFileLayout layout = LayoutOf(data);
    ini.EraseSection(kInfo);
    ini.EraseSection(kConfig);
    ini.EraseSection(kModel);
    if (layout.Family30 && layout.Revision >= 'D') ini.EraseSection(kGasInjCorr);
    ForEachWrittenKey(LayoutRows(layout.Family30), layout, [&](const TKeyRow& row, int n) {
        const std::string key = KeyName(row, n);
        if (const auto* info = std::get_if<EInfoText>(&row.Access)) {
            ini.WriteString(row.Section, key, LineSafe(InfoText(*info, data, extras)));
            return;
        }
        ini.WriteString(row.Section, key,
                        ValueText(row, GetValue(data, row, n, layout.Family30), decimalSeparator));
    });
}

TConfigFileLoad LoadConfigFile(std::string_view bytes, const TFileLayout& layout, const TZefroData& base,
                               bool modelOnly) {
    TConfigFileLoad load;
    load.Record = base;
    load.ModelOnly = modelOnly;
    if (auto problem = EncodingProblem(bytes)) {
        load.Problem = *problem;
        return load;
    }
    if (auto problem = LineProblem(bytes)) {
        load.Problem = *problem;
        return load;
    }
    settings::IniFile ini;
    ini.LoadText(bytes);

    for (const char* section : {kInfo, kConfig, kModel}) {
        if (modelOnly && section == kConfig) continue;
        if (!ini.SectionExists(section)) {
            load.Problem = Problem(section, "", "", "missing section");
            return load;
        }
    }
    const std::string ver = ini.ReadString(kInfo, "Ver", "");
    const std::string digits =
        ver.size() > kFamilyDigitsAt ? ver.substr(kFamilyDigitsAt, kFamilyDigitsLength) : "";
    if (!FamilyAccepted(digits, layout.Family30)) {
        load.WrongFamily = true;
        load.FileFamily = LineSafe(digits);
        load.Problem =
            Problem(kInfo, "Ver", LineSafe(ver),
                    "a file of family " + (digits.empty() ? std::string("(none)") : load.FileFamily) +
                        " for a controller of family " + FamilyName(layout.Family30));
        return load;
    }

    load.HasModelPoints = ini.ValueExists(kModel, kFirstModelPointKey);
    load.HasCorrections = ini.ValueExists(kModel, kFirstCorrectionKey);
    load.HasStoredMap = ini.ValueExists(kMap, kFirstStoredMapKey);

    TZefroData& record = load.Record;
    for (const TKeyRow& row : LayoutRows(layout.Family30)) {
        if (std::string_view(row.Section) == kInfo || !Applies(row, layout) || !IsLoaded(row)) continue;
        if (modelOnly && !row.Model) continue;
        // Without CPS1 the standard tables, without M2XP1 the standard model (below).
        const bool standardOnly = (row.Rule == EDefaultRule::StandardTable && !load.HasCorrections) ||
                                  (row.Rule == EDefaultRule::ModelPoint && !load.HasModelPoints);
        const int first = IsIndexed(row) ? row.First : 0;
        const int last = IsIndexed(row) ? row.First + row.Count - 1 : 0;
        for (int n = first; n <= last; ++n) {
            const std::string key = KeyName(row, n);
            double value = DefaultOf(row, n, record);
            if (ini.ValueExists(row.Section, key)) {
                const TParsed parsed = ParseValue(ini, row, key, layout.Family30);
                if (parsed.Problem) {
                    load.Problem = *parsed.Problem;
                    return load;
                }
                if (!standardOnly) value = parsed.Value;
            }
            SetValue(record, row, n, value, layout.Family30);
        }
    }

    if (layout.Family30 && !load.HasModelPoints) LoadStandardModel(record);
    if (!modelOnly && record.InjSW <= MaxCylinders) {
        // The injector count decides the channel mask the configuration write sends.
        const auto mask = static_cast<uint8_t>((1u << record.InjSW) - 1u);
        if (protocol::InjCountFromMask(mask) == record.InjSW) record.InjMask = mask;
    }
    // An RPM correction without a variant is the standard one.
    if (layout.Family30 && layout.Revision >= 'D' && record.RPMCorType == calibration::VariantNone &&
        (record.CMActive & calibration::ActiveRpm) != 0)
        record.RPMCorType = calibration::VariantStandard;
    load.Ok = true;
    return load;
}

std::vector<TFileDifference> FileDifferences(const TZefroData& controller, const TZefroData& file,
                                             const TFileLayout& layout, char decimalSeparator) {
    std::vector<TFileDifference> differences;
    ForEachWrittenKey(LayoutRows(layout.Family30), layout, [&](const TKeyRow& row, int n) {
        if (row.Kind == EKeyKind::Text || !IsLoaded(row)) return;
        const std::string before =
            ValueText(row, GetValue(controller, row, n, layout.Family30), decimalSeparator);
        const std::string after = ValueText(row, GetValue(file, row, n, layout.Family30), decimalSeparator);
        if (before != after) differences.push_back({row.Section, KeyName(row, n), before, after});
    });
    return differences;
}

}  // namespace config
