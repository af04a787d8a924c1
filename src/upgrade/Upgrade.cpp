// The upgrader window's sequences: the connection into the bootloader, a chosen file's header, the
// update with its failure suffixes, the reset on leaving.

#include "upgrade/Upgrade.h"

#include "comm/ComMultiPort.h"
#include "settings/LangText.h"
#include "upgrade/Bootloader40DataManager.h"
#include "upgrade/Upgrader40Logic.h"

namespace upgrade {
namespace {

// The sequence's own waits: after the reset into the application, after the way back into the
// bootloader, between the last block and the reset.
constexpr int kAfterResetMs = 900;
constexpr int kAfterGotoMs = 100;
constexpr int kBeforeResetMs = 100;

// One operation's messages and result.
class TRun {
public:
    TRun(TComMultiPort& port, const TUpgradeHooks& hooks) : hooks_(hooks) {
        UpgraderLogic().Bind(&port, hooks.Trace, hooks.Wait);
    }
    TRun(const TRun&) = delete;
    TRun& operator=(const TRun&) = delete;
    ~TRun() { UpgraderLogic().Bind(nullptr, {}, {}); }

    void Show(const std::string& text, TMessageCaption caption = TMessageCaption::Application) {
        last_ = text;
        if (hooks_.Show) hooks_.Show(text, caption);
    }
    // "Device does not respond" in the current language and the failing step's suffix.
    void NoResponse(const std::string& suffix) {
        Show(lang::Text("strDevDoesNotRespond", "Urządzenie nie odpowiada") + suffix);
    }
    TShow Shower() {
        return [this](const std::string& text, TMessageCaption caption) { Show(text, caption); };
    }
    void Wait(int ms) const { Bootloader40Manager().Wait(ms); }
    TUpgradeResult Result(bool ok) const { return {ok, last_, UpgraderLogic().Labels()}; }
    const TUpgradeHooks& Hooks() const { return hooks_; }

private:
    const TUpgradeHooks& hooks_;
    std::string last_;
};

// The version exchange, once more when the first fails.
bool VersionTwice() {
    auto& boot = Bootloader40Manager();
    return boot.ReadBootloaderVersion() || boot.ReadBootloaderVersion();
}

// RefreshButtons: whether the bootloader answers now decides what the window offers.
void RefreshButtons() {
    auto& boot = Bootloader40Manager();
    UpgraderLogic().InBootloader = boot.PortOpen() && boot.ReadBootloaderVersion();
}

bool Connect(TRun& run) {
    auto& boot = Bootloader40Manager();
    auto& logic = UpgraderLogic();
    bool ok = logic.GotoBootloader();
    if (!ok) {
        run.NoResponse(" -gtb");
    } else if (!VersionTwice()) {
        run.NoResponse(" -ver=0");
        ok = false;
    }
    if (!ok) boot.Clear();
    RefreshButtons();
    logic.RefreshLabels();
    if (!ok) return false;
    // The application restarted once so its identity can be read, then back into the bootloader.
    logic.InBootloader = boot.ReadBootloaderVersion();
    if (logic.InBootloader) {
        boot.ResetDevice();
        run.Wait(kAfterResetMs);
        logic.InBootloader = false;
    }
    logic.ReadDeviceIdentity();
    logic.GotoBootloader();
    run.Wait(kAfterGotoMs);
    const bool version = VersionTwice();
    if (!version) run.NoResponse(" -ver=0");
    logic.RefreshLabels();
    ok = version && logic.InBootloader;
    RefreshButtons();
    return ok;
}

}  // namespace

void ResetTexts() { UpgraderLogic().ResetTexts(); }

void SetInBootloader(bool inBootloader) { UpgraderLogic().InBootloader = inBootloader; }

TUpgraderView View() { return UpgraderLogic().Labels(); }

TUpgradeResult ConnectToBootloader(TComMultiPort& port, const TUpgradeHooks& hooks) {
    TRun run(port, hooks);
    return run.Result(Connect(run));
}

TUpgradeResult OfferFile(TComMultiPort& port, const TUpgradeFile& file, const TUpgradeHooks& hooks) {
    TRun run(port, hooks);
    RefreshButtons();
    if (hooks.Progress) hooks.Progress(0, ProgressTotal(file.Bytes.size()));
    UpgraderLogic().FileDescription = file.Description;
    const bool ok = UpgraderLogic().SendHeaderBlock(file, hooks.Progress) && UpgraderLogic().InBootloader;
    return run.Result(ok);
}

TUpgradeResult RunUpdate(TComMultiPort& port, const TUpgradeFile& file, const TUpgradeHooks& hooks,
                         bool writeDefaults) {
    TRun run(port, hooks);
    auto& boot = Bootloader40Manager();
    auto& logic = UpgraderLogic();
    if (!Connect(run)) return run.Result(false);
    if (hooks.Ask && !hooks.Ask("strQuestUpdProgramDevice")) return run.Result(false);
    if (hooks.BeforeErase && !hooks.BeforeErase()) return run.Result(false);

    const uint8_t defaults = writeDefaults ? 1 : 0;
    // The steps in order; the first that fails ends the update with its message.
    struct TStep {
        std::function<bool()> Run;
        const char* Suffix;  // after "Device does not respond"; nullptr: the step's own message
    };
    const TStep steps[] = {
        {[&] { return VersionTwice(); }, " -ver=0"},
        {[&] { return boot.InitProgramming(); }, " -init"},
        {[&] { return logic.SendHeaderBlock(file, hooks.Progress); }, nullptr},
        {[&] { return boot.FlashMassErase(1); }, " -fms"},
        {[&] { return boot.FlashMassErase(0); }, " -fms"},
        {[&] { return boot.SetWriteDefaults(defaults) == defaults; }, " -swe"},
        {[&] { return !writeDefaults || boot.EepromMassErase(); }, " -eei"},
        {[&] { return boot.InitProgramming(); }, " -init"},
        {[&] { return logic.ProgramFile(file, hooks.Progress, run.Shower()); }, " -pbf"},
    };
    for (const TStep& step : steps) {
        if (step.Run()) continue;
        if (step.Suffix)
            run.NoResponse(step.Suffix);
        else
            run.Show("Incorrect file version");
        return run.Result(false);
    }

    const int total = ProgressTotal(file.Bytes.size());
    if (hooks.Progress) hooks.Progress(total, total);
    run.Wait(kBeforeResetMs);
    boot.ResetDevice();
    logic.InBootloader = false;
    const std::string done =
        lang::Text("strUpdFinishSuccessfully", "Oprogramowanie urządzenia zostało pomyślnie zaktualizowane.");
    run.Show(done);
    run.Wait(kAfterResetMs);
    Connect(run);
    TUpgradeResult result = run.Result(true);
    result.Message = done;
    return result;
}

void LeaveBootloader(TComMultiPort& port, const TUpgradeHooks& hooks) {
    TRun run(port, hooks);
    if (UpgraderLogic().InBootloader) Bootloader40Manager().ResetDevice();
    UpgraderLogic().InBootloader = false;
}

}  // namespace upgrade
