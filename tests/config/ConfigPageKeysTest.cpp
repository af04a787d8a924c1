// The configuration page against the field table and the 0x14/0x15 write rules: filled from a
// record that sets every field of the family, every control shows a value and the page hands every
// key back unchanged; each key is a field of the family with a write rule, and each write rule has
// its control on the page unless the write derives it.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <algorithm>
#include <set>
#include <string>

#include "TestApp.h"
#include "config/ConfigWrite.h"
#include "config/ui/ConfigPage.h"
#include "protocol/ConfigFields.h"
#include "protocol/DataManager.h"
#include "session/link/Link.h"

namespace {

TEST(ConfigPageKeys, EveryControlHasAFieldAndAWriteRuleAndEveryRuleAControl) {
    testsupport::App("config_window_tests");
    TComMultiPort port;  // never opened: filling and reading the page exchange nothing
    TZefroData data;
    TDataManager manager(port, data);
    session::TLink link(port, manager);
    TConfigPage page(link);

    data.FirmwareVersion = FirmwareOld15;
    data.RevisionLetter = "F";
    data.LockState = LockStateUnlocked;
    for (const protocol::TConfigField& f : protocol::ConfigFields()) {
        if ((f.Families & protocol::FamilyOld) == 0) continue;
        // A list takes its first item; the pressure sensor its second, since the first one clears and
        // locks the RPM wire box. Everything else is on.
        const bool sensor = std::string(f.Key) == "PressureSensorType";
        protocol::SetFieldValue(data, f.Field, f.List ? f.List->Items[sensor ? 1 : 0].Value : 1);
    }
    data.InjHW = 8;        // the count list offers every count
    data.IdleHotTb = 374;  // 2,00 ms: shown and read back without rounding
    auto* injector = page.findChild<QComboBox*>("CmBKnfInjType");
    ASSERT_NE(injector, nullptr);
    ASSERT_GT(injector->count(), 0);
    data.InjTypeName = static_cast<uint8_t>(injector->itemData(0).toInt());
    link.Sync();
    page.Fill();

    for (const QComboBox* box : page.findChildren<QComboBox*>())
        EXPECT_GE(box->currentIndex(), 0)
            << box->objectName().toStdString() << " shows no field of the family";
    for (const QCheckBox* box : page.findChildren<QCheckBox*>())
        EXPECT_TRUE(box->isChecked()) << box->objectName().toStdString() << " shows no field of the family";

    const auto rules = config::OldWriteRuleKeys();
    const auto derived = config::OldDerivedKeys();
    const std::set<std::string> ruled(rules.begin(), rules.end());
    std::set<std::string> offered;
    for (const auto& [key, value] : page.Choices().Values) {
        offered.insert(key);
        const protocol::TConfigField* field = protocol::FindConfigField(key, protocol::FamilyOld);
        ASSERT_NE(field, nullptr) << key << " is no field of the family";
        EXPECT_EQ(value, protocol::GetFieldValue(data, field->Field)) << key << " does not read back";
        EXPECT_TRUE(ruled.contains(key)) << key << " is on the page but has no write rule";
    }
    for (const std::string& key : ruled)
        EXPECT_TRUE(offered.contains(key) || std::find(derived.begin(), derived.end(), key) != derived.end())
            << key << " has a write rule but no control on the page";
}

}  // namespace
