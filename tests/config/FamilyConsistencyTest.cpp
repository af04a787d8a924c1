// The families' transfer sequences, the configuration field table and the 0x14/0x15 write rules
// checked against each other: a parameter or key present in one and missing in another fails.

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "config/ConfigWrite.h"
#include "protocol/ConfigFields.h"
#include "protocol/FamilyProfile.h"

namespace {

// Every revision letter a controller may report, the missing one and one beyond the known ones.
const char* const kRevisions[] = {"", "A", "B", "C", "D", "E", "F", "G"};

TZefroData Controller(uint8_t code, const char* revision) {
    TZefroData d;
    d.FirmwareVersion = code;
    d.RevisionLetter = revision;
    return d;
}

std::string Describe(const TFamilyProfile& p, const TZefroData& d) {
    char code[8];
    std::snprintf(code, sizeof code, "0x%02X", d.FirmwareVersion);
    return std::string("family ") + p.Name + ", code " + code + ", revision '" + d.RevisionLetter + "'";
}

std::string Describe(const TConfigStep& step) {
    // clang-format off
    static const char* const kKinds[] = {
        "byte parameter",      "word parameter", "channel count",         "base block",
        "configuration block", "thresholds",     "calibration parameter", "gas injector table"};
    return std::string(kKinds[static_cast<size_t>(step.Kind)]) + " " + std::to_string(step.Number);
}

// The transfers of a sequence the controller of d runs, as (kind, number).
std::set<std::pair<EConfigStep, uint8_t>> Transfers(const TFamilyProfile& p,
                                                    std::span<const TConfigStep> steps, const TZefroData& d) {
    std::set<std::pair<EConfigStep, uint8_t>> out;
    for (const TConfigStep& step : steps)
        if (p.Has(step.Needs, d)) out.emplace(step.Kind, step.Number);
    return out;
}

// The configuration keys a sequence carries for the controller of d.
std::set<std::string> Keys(const TFamilyProfile& p, std::span<const TConfigStep> steps, const TZefroData& d) {
    std::set<std::string> out;
    for (const TConfigStep& step : steps)
        if (p.Has(step.Needs, d))
            for (const protocol::TConfigField* f : StepFields(step, p.FieldFamily)) out.insert(f->Key);
    return out;
}

template <typename F>
void ForEachController(F&& check) {
    for (const TFamilyProfile* p : FamilyProfiles())
        for (const TFirmwareCode& c : p->Codes)
            for (const char* revision : kRevisions) check(*p, Controller(c.Code, revision));
}

TEST(FamilyProfiles, EveryWrittenParameterIsReadBackBySameFamilyAndRevision) {
    ForEachController([](const TFamilyProfile& p, const TZefroData& d) {
        const auto read = Transfers(p, p.ReadSteps, d);
        for (const auto& [kind, number] : Transfers(p, p.WriteSteps, d))
            EXPECT_TRUE(read.contains({kind, number}))
                << Describe(p, d) << ": " << Describe(TConfigStep{kind, number}) << " is written, never read";
    });
    // clang-format on
}

// A parameter number or block that no row of the family's field table names is a mistyped step or
// a missing row; calibration parameters and the gas injector table live outside the table.
TEST(FamilyProfiles, EveryConfigurationStepCarriesFieldsOfItsFamily) {
    for (const TFamilyProfile* p : FamilyProfiles())
        for (auto steps : {p->ReadSteps, p->WriteSteps})
            for (const TConfigStep& step : steps) {
                if (step.Kind == EConfigStep::CalParam || step.Kind == EConfigStep::GasInjTable) continue;
                EXPECT_FALSE(StepFields(step, p->FieldFamily).empty())
                    << "family " << p->Name << ": " << Describe(step) << " carries no field of the family";
            }
}

// Every row of a family is filled by its read at the latest revision, but for values that a window
// of their own reads: the switch panel's LED colour and the working pressure.
TEST(FamilyProfiles, EveryFieldOfAFamilyIsReadByItsSequence) {
    const std::set<std::string> ownWindow30 = {"PanelLED", "WorkPress"};
    for (const TFamilyProfile* p : FamilyProfiles())
        for (const TFirmwareCode& c : p->Codes) {
            const TZefroData d = Controller(c.Code, "F");
            const auto read = Keys(*p, p->ReadSteps, d);
            for (const protocol::TConfigField& f : protocol::ConfigFields()) {
                if ((f.Families & p->FieldFamily) == 0 || f.Source == protocol::ESource::Derived) continue;
                if (p->FieldFamily == protocol::Family30 && ownWindow30.contains(f.Key)) continue;
                EXPECT_TRUE(read.contains(f.Key)) << Describe(*p, d) << ": " << f.Key << " is never read";
            }
        }
}

// The older family's write takes every key it sends from a rule (what the page chose, or the rule's
// default) or derives it; a rule whose key the write never sends, or that names no field of the
// family, would be dropped without a word.
TEST(OldWriteRules, MatchTheFieldsTheWriteSends) {
    const TFamilyProfile& old = OlderFamilyProfile();
    const auto rules = config::OldWriteRuleKeys();
    const auto derived = config::OldDerivedKeys();
    const std::set<std::string> ruled(rules.begin(), rules.end());
    const std::set<std::string> computed(derived.begin(), derived.end());

    // Each key sent, with the first controller it is sent to.
    std::map<std::string, std::string> sentByAny;
    for (const TFirmwareCode& c : old.Codes)
        for (const char* revision : kRevisions) {
            const TZefroData d = Controller(c.Code, revision);
            for (const std::string& key : Keys(old, old.WriteSteps, d))
                sentByAny.emplace(key, Describe(old, d));
        }
    for (const auto& [key, controller] : sentByAny)
        EXPECT_TRUE(ruled.contains(key) || computed.contains(key))
            << controller << ": " << key << " is sent but has no write rule";
    for (const std::string& key : ruled) {
        const protocol::TConfigField* field = protocol::FindConfigField(key, protocol::FamilyOld);
        ASSERT_NE(field, nullptr) << key << " is no field of the family";
        // A derived field (the count) reaches the controller through the keys computed from it.
        if (field->Source != protocol::ESource::Derived) {
            EXPECT_TRUE(sentByAny.contains(key)) << key << " has a write rule but is never sent";
        }
        EXPECT_FALSE(computed.contains(key)) << key << " is both chosen and derived";
    }
}

}  // namespace
