// The main window's window-free decisions: which controls the firmware family and revision
// allow, how the lock state reads, the start switches and the status notices.

#include <gtest/gtest.h>

#include <string>

#include "app/MainLogic.h"

namespace {

using namespace app;

// Finds the control's row in the gating table and evaluates its rule with the family flags of the
// firmware code and the revision. A name not in the table fails the test and returns false, so
// that case fails too.
bool Holds(uint8_t firmware, const std::string& revision, const std::string& control) {
    for (const TGateEntry& entry : GatingTable())
        if (control == entry.Name) return GateRuleHolds(entry.Rule, FamilyFlagsOf(firmware), revision);
    ADD_FAILURE() << control << " is not in the gating table";
    return false;
}

// One expected result for a firmware code, a revision letter and a control name.
struct TGateCase {
    uint8_t Firmware;
    const char* Revision;
    const char* Control;
    bool Shown;  // visible or enabled, as the table's row says
};

// clang-format off
const TGateCase kGateCases[] = {
    // No controller: the current family's pages, nothing revision-gated.
    {0x00, "",  "TbSConfigurator", true},   {0x00, "",  "TbSCalModel2", true},
    {0x00, "",  "TbSConfig", false},        {0x00, "",  "TbSCalAuto", false},
    {0x00, "",  "TbSCalModel", false},      {0x00, "",  "ChBConfRPMNotConnected", false},
    {0x00, "",  "BtnDgnInjectorsTest", false}, {0x00, "", "BtnCalMapLoadFromFile", false},
    {0x00, "",  "ChBKnfMasterMode", true},
    // Older family.
    {0x14, "C", "TbSConfig", true},         {0x14, "C", "MnIWindowCnfAdv", true},
    {0x14, "C", "TbSCalModel", true},       {0x14, "C", "TbSCalModel2", false},
    {0x14, "C", "TbSConfigurator", false},  {0x14, "C", "ChBKnfMasterMode", false},
    {0x14, "C", "MnIWindowCalCorrections", true},
    {0x14, "F", "ChBKnfRPMNotConnected", false},
    {0x15, "e", "ChBKnfRPMNotConnected", true},   // the letter counts upper-cased
    {0x15, "D", "ChBKnfRPMNotConnected", false},
    {0x15, "D", "ChBKnfMasterMode", true},  {0x15, "D", "PnlDgnAdvEmergencyStarts", true},
    {0x15, "F", "ChBConfRPMNotConnected", false},
    // Current family by revision.
    {0x30, "B", "ChBConfRPMNotConnected", false},
    {0x30, "C", "ChBConfRPMNotConnected", true},  {0x30, "C", "BtnDgnInjectorsTest", false},
    {0x30, "D", "BtnDgnInjectorsTest", true},     {0x30, "D", "MnIChangeFuelPetrolSeq", true},
    {0x30, "D", "BtnCalMapLoadFromFile", false},  {0x30, "f", "BtnCalMapLoadFromFile", true},
    {0x30, "G", "LblDgnAdvOtherInjSystemType", true},
    {0x30, "F", "ChBKnfRPMNotConnected", false},  {0x30, "",  "CmBModel2RPMCorrectionType", true},
    {0x30, "B", "TbSCalCorrections", true},
    // Always hidden, whatever the controller.
    {0x30, "F", "TbSTests", false},         {0x14, "C", "TbSCalAdaptation", false},
    {0x30, "F", "MnIWindowRecords", false}, {0x30, "F", "PnlOdcGasInjCorr", false},
    // A code this program does not serve: no family at all.
    {0x13, "F", "TbSConfig", false},        {0x13, "F", "TbSConfigurator", false},
    {0x13, "F", "PnlDgnAdvTempPCB", false}, {0x13, "F", "CmBModel2RPMCorrectionType", false},
    {0x40, "F", "ChBKnfMasterMode", false},
    {0x13, "F", "MnIWindowCalCorrections", false},
};
// clang-format on

TEST(FirmwareGating, ControlsFollowFamilyAndRevision) {
    // Each case is checked on its own; the failure message names the control, the firmware code in
    // hex and the revision.
    for (const TGateCase& c : kGateCases)
        EXPECT_EQ(Holds(c.Firmware, c.Revision, c.Control), c.Shown)
            << c.Control << " with firmware " << std::hex << int{c.Firmware} << " rev '" << c.Revision << "'";
}

// The F3 key goes with the configuration page a family shows. The older codes 0x14 and 0x15 take
// it to the configuration window, 0x30 and no controller (0x00) take it to the configurator, and
// the unserved 0x13 leaves it unchanged.
TEST(FirmwareGating, F3MovesToTheShownConfigurationItem) {
    EXPECT_EQ(F3OwnerOf(FamilyFlagsOf(0x14)), EF3Owner::WindowConfig);
    EXPECT_EQ(F3OwnerOf(FamilyFlagsOf(0x15)), EF3Owner::WindowConfig);
    EXPECT_EQ(F3OwnerOf(FamilyFlagsOf(0x30)), EF3Owner::Configurator);
    EXPECT_EQ(F3OwnerOf(FamilyFlagsOf(0x00)), EF3Owner::Configurator);
    EXPECT_EQ(F3OwnerOf(FamilyFlagsOf(0x13)), EF3Owner::Unchanged);
}

// Switches match whole words regardless of case: -offline sets Offline, while -OFFLINEX sets
// nothing. --port, its path and /nologo are ignored without error. -NoConnect and -LOWRESOLUTION
// show that mixed and upper case both match.
TEST(StartSwitches, ComparedUpperCasedOthersIgnored) {
    const TStartSwitches s = ParseStartSwitches({"-offline", "--port", "/dev/ttyUSB0", "/nologo"});
    EXPECT_TRUE(s.Offline);
    EXPECT_FALSE(s.NoConnect);
    EXPECT_FALSE(s.LowResolution);
    const TStartSwitches t = ParseStartSwitches({"-NoConnect", "-LOWRESOLUTION", "-OFFLINEX"});
    EXPECT_FALSE(t.Offline);
    EXPECT_TRUE(t.NoConnect);
    EXPECT_TRUE(t.LowResolution);
}

// Both dimensions must reach the minimum: 800x600 itself passes, while 799 wide or 599 high fails
// however large the other dimension is. Only PL gets the Polish notice; TR falls back to the
// English text.
TEST(ScreenSize, TooSmallBelow800x600AndTextFallsBackByLanguage) {
    EXPECT_FALSE(ScreenTooSmall(800, 600));
    EXPECT_TRUE(ScreenTooSmall(799, 1200));
    EXPECT_TRUE(ScreenTooSmall(1920, 599));
    EXPECT_EQ(LowResolutionFallback("PL"), "Zbyt mała rozdzielczość ekranu (Min: 800x600).");
    EXPECT_EQ(LowResolutionFallback("TR"), "Screen resolution too low (Min: 800x600).");
}

}  // namespace
