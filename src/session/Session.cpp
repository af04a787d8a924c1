#include "session/Session.h"

#include "comm/ComMultiPort.h"
#include "protocol/DataManager.h"
#include "protocol/FamilyProfile.h"
#include "protocol/detector/Detector.h"
#include "session/Connection.h"

namespace session {
namespace {

constexpr int kOwnGeneration = 2;
constexpr uint8_t kWorkTypeAutocal = 3;

// The values the displays' colours and the system pressure need: value 33 where the family's
// nominal reducer temperature comes from the controller, values 13 and 15 for sensors other than 1.
TPageValues ReadDisplayValues(TDataManager& m, const TZefroData& d) {
    TPageValues v;
    const TFamilyProfile* profile = ProfileOf(d.FirmwareVersion);
    if (profile && profile->NominalTred == ENominalTred::ReadOnlyValue33) v.Value33 = m.ReadValue(33);
    if (d.PressureSensorType != 1) {
        v.Value13 = m.ReadValue(13);
        v.Value15 = m.ReadValue(15);
    }
    return v;
}

// The readings page's reads besides the record, in the order its refresh needs them.
TPageValues ReadReadingsValues(TDataManager& m, const TZefroData& d) {
    TPageValues v = ReadDisplayValues(m, d);
    const TFamilyProfile* profile = ProfileOf(d.FirmwareVersion);
    const bool loadFromController = profile && profile->EngineLoadFromController;
    v.ComputedGas = m.ReadByteParam(24) == 1;
    if (d.RpmWord != 0) {
        v.LoadsRead = true;
        v.Value9 = m.ReadValue(9);
        v.Value10 = m.ReadValue(10);
        if (loadFromController) v.Value31 = m.ReadValue(31);
    }
    return v;
}

// The oscilloscope's reads for a sample: where the gas times come from (byte 24), then the values
// the system pressure of a sensor other than 1 needs. The readings page read them already.
TOscValues ReadOscValues(TDataManager& m, const TZefroData& d, const TPollPlan& plan,
                         const TPageValues& page) {
    if (plan.Reads == EPageReads::Readings) return {page.ComputedGas, page.Value13, page.Value15};
    TOscValues v;
    v.ComputedGas = m.ReadByteParam(24) == 1;
    if (d.PressureSensorType != 1) {
        v.Value13 = m.ReadValue(13);
        v.Value15 = m.ReadValue(15);
    }
    return v;
}

}  // namespace

TPageValues ReadPage(EPageReads reads, TDataManager& manager) {
    switch (reads) {
        case EPageReads::Readings: return ReadReadingsValues(manager, manager.Data());
        case EPageReads::Advanced: {
            // The displays first, then the sheet's values as its refresh shows them.
            TPageValues v = ReadDisplayValues(manager, manager.Data());
            v.Advanced = diagnostics::ReadAdvancedValues(manager, true);
            return v;
        }
        case EPageReads::None: break;
    }
    return {};
}

TSession::TSession(TComMultiPort& port, TDataManager& manager, TDetector& detector)
    : port_(port), manager_(manager), detector_(detector) {}

TZefroData& TSession::Data() { return manager_.Data(); }

TTickResult TSession::Tick(const TPollPlan& plan) {
    TTickResult r;
    TZefroData& d = Data();

    // A controller of another generation: hand the port over to its program.
    if (!manager_.Link.LinkOk || detector_.LastResult() == 0) {
        detector_.Probe(port_);
        if (detector_.Generation() != kOwnGeneration && !detector_.SiblingPath().empty()) {
            port_.Close();
            r.HandedOff = HandOff(detector_, port_.PortPath(), r.HandOffError, kOwnGeneration, StartProgram);
            if (r.HandedOff) return r;
        }
    }

    UpdateAutocalFlag();
    if (!manager_.Link.RevisionKnown && manager_.Link.RevisionNewer) {
        manager_.Link.RevisionNewer = false;
        r.RevisionNotice = true;
    }
    r.TroubleCodesPending = manager_.Link.TroubleCodesPending;
    manager_.Link.TroubleCodesPending = false;

    bool pollOk = false;
    if (plan.ConfigurationPage) {
        session::PollCycle(manager_, PollMainReadings);
    } else {
        if (plan.EmptyPollFirst) session::PollCycle(manager_, PollNothing);
        pollOk = session::PollCycle(manager_, PollMainReadings);
    }

    manager_.ReadIdentification();
    if (d.FirmwareVersion != 0) r.Device.Text = manager_.VersionCodeText() + " " + d.RevisionLetter;
    r.Device.RevisionKnown = manager_.Link.RevisionKnown;
    const bool versionOk = d.FirmwareVersion == 0 || manager_.CheckVersion();
    const TStatusNotices notices = StatusNoticesOf(d.FirmwareVersion, versionOk, manager_.Link.LinkOk);
    r.VersionMismatch = notices.VersionMismatch;
    r.NotConnected = notices.NotConnected;

    r.Lock = ApplyLockState(notices.NotConnected);
    r.RecordWiped = r.Lock != ELock::Editable;
    // While locked every tick wipes the record; fetch the readings again so they stay live.
    if (d.LockState != LockStateUnlocked) session::PollCycle(manager_, PollMainReadings);

    if (!manager_.Link.LinkOk) {
        manager_.ProbeBootloader();
        r.BootloaderSeen = d.BootloaderVersion != 0;
        r.AutocalActive = autocalActive_;
        return r;
    }

    if (manager_.Link.JustConnected) {
        r.JustConnected = true;
        // The identification the firmware gating goes by.
        if (d.FirmwareVersion != 0) manager_.ReadIdentification();
        manager_.Link.JustConnected = false;
    }

    manager_.ReadManifold();
    if (plan.CalibrationSpeed) manager_.ReadCalRpm();
    if (pollOk) r.Page = ReadPage(plan.Reads, manager_);
    if (plan.OscilloscopeSample && pollOk) {
        manager_.ReadManifold();
        r.Osc = ReadOscValues(manager_, d, plan, r.Page);
    }

    if (manager_.Link.WorkType == kWorkTypeAutocal) {
        const TFamilyProfile* profile = ProfileOf(d.FirmwareVersion);
        r.StatusPollOk = session::PollCycle(manager_, profile ? profile->StatusPollKind : PollStatusOld);
        if (r.StatusPollOk) r.Page = ReadPage(plan.Reads, manager_);
    }
    r.PollOk = pollOk;
    r.LinkOk = manager_.Link.LinkOk;
    r.AutocalActive = autocalActive_;
    return r;
}

ELock TSession::ApplyLockState(bool notConnected) {
    TZefroData& d = Data();
    d.LockState = 0;
    if (manager_.Link.LinkOk) manager_.ReadLockState();
    const ELock lock = ClassifyLock(d.LockState, notConnected);
    if (lock != ELock::Editable) d.Wipe();
    return lock;
}

void TSession::UpdateAutocalFlag() {
    if (const TFamilyProfile* profile = ProfileOf(Data().FirmwareVersion))
        autocalActive_ = profile->AutocalFlag(manager_, autocalActive_);
}

}  // namespace session
