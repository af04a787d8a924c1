// The update query's decision and the reminder's rule, as tables.

#include <gtest/gtest.h>

#include "upgrade/ui/UpgradeRules.h"

namespace {

using upgradeui::DecideQuery;
using upgradeui::ReminderDue;
using upgradeui::TQueryRead;

// An update is possible only for the UPDATE variant in the state the first row calls petrol, or
// for a lone bootloader with a non-zero version, and the bootloader case also sets InBootloader.
// Waiting for gas or running on gas refuses quietly. Another variant, no answer, or a bootloader
// reporting version 0 shows the impossibility warning.
TEST(UpgradeQueryRules, WhoCanBeUpdated) {
    struct Case {
        const char* name;
        TQueryRead read;
        bool possible, inBootloader, warned;
    };
    // clang-format off
    const Case cases[] = {
        {"UPDATE variant on petrol",          {true,  4, 3, false, 0}, true,  false, false},
        {"UPDATE variant waiting for gas",    {true,  4, 4, false, 0}, false, false, false},
        {"UPDATE variant on gas",             {true,  4, 5, false, 0}, false, false, false},
        {"another variant",                   {true,  1, 3, false, 0}, false, false, true},
        {"nothing answers",                   {false, 0, 0, false, 0}, false, false, true},
        {"only the bootloader answers",       {false, 0, 5, true,  2}, true,  true,  false},
        {"bootloader answers with version 0", {false, 0, 0, true,  0}, false, false, true},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto d = DecideQuery(c.read);
        EXPECT_EQ(d.Possible, c.possible);
        EXPECT_EQ(d.InBootloader, c.inBootloader);
        EXPECT_EQ(d.ShowImpossible, c.warned);
    }
}

// A reminder is due only when the menu item is checked, a controller answered, and it is variant 4
// with a revision letter before F, compared in upper case. An empty letter counts as before F, so
// it is due.
TEST(UpgradeReminderRules, AsksOnlyOldUpdateControllers) {
    struct Case {
        bool checked, answered;
        uint8_t variant;
        const char* revision;
        bool due;
    };
    // clang-format off
    const Case cases[] = {
        {true,  true,  4, "D", true},
        {true,  true,  4, "e", true},   // the letter compares in upper case
        {true,  true,  4, "F", false},
        {true,  true,  4, "f", false},
        {true,  true,  4, "G", false},
        {true,  true,  4, "",  true},   // no letter sorts first
        {false, true,  4, "D", false},  // the menu's check mark cleared
        {true,  false, 4, "D", false},  // no controller answers
        {true,  true,  1, "D", false},  // not the UPDATE variant
    };
    // clang-format on
    for (const Case& c : cases) {
        // The rows have no names, so the trace label is the revision and variant, and the three
        // 'D' variant-4 rows share one label.
        SCOPED_TRACE(std::string(c.revision) + " variant " + std::to_string(c.variant));
        EXPECT_EQ(ReminderDue(c.checked, c.answered, c.variant, c.revision), c.due);
    }
}

}  // namespace
