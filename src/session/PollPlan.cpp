#include "session/PollPlan.h"

namespace session {
namespace {

struct TPlanRow {
    std::string_view Page;
    std::string_view Sheet;  // the inner sheet or the wizard's step; empty: any
    TPollPlan Plan;
};

// The first row that matches the page and sheet (rows with a sheet come before their page's row).
// clang-format off
constexpr TPlanRow kPlans[] = {
    {"TbSMeasure",      "",               {.Reads = EPageReads::Readings}},
    {"TbSConfig",       "",               {.ConfigurationPage = true}},
    {"TbSConfigurator", "TbSConfVerify",  {.Reads = EPageReads::Readings}},
    {"TbSConfigurator", "TbSConfAutoCal", {}},
    {"TbSConfigurator", "",               {.EmptyPollFirst = true}},
    {"TbSCalibration",  "TbSCalAuto",     {.CalibrationSpeed = true}},
    {"TbSCalibration",  "TbSCalMap",      {.CalibrationSpeed = true}},
    {"TbSDiagnostic",   "TbSDgnAdvance",  {.Reads = EPageReads::Advanced}},
};
// clang-format on

}  // namespace

TPollPlan PlanFor(std::string_view page, std::string_view sheet, std::string_view wizardStep) {
    const std::string_view inner = page == "TbSConfigurator" ? wizardStep : sheet;
    for (const TPlanRow& row : kPlans)
        if (row.Page == page && (row.Sheet.empty() || row.Sheet == inner)) return row.Plan;
    return {};
}

}  // namespace session
