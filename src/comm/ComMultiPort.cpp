/*
 * Wraps a platform serial device with line settings, time-outs and optional locking. Setters
 * update the stored settings and the working DCB copy, then SettingsChanged pushes them to the
 * open device only when forceConfigure_ is set; otherwise Open reads the driver's settings back
 * instead. Each I/O call goes through Guarded, which wraps the operation in the recursive mutex
 * unless a locking flag leaves that lock or unlock to the caller's Lock/Unlock. Locking presets
 * fill the eight flags from a table, and any single flag change turns the strategy into lsCustom.
 */
#include "comm/ComMultiPort.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <utility>

namespace {

// Stamped into config_.Size each time FetchSettings resets the working copy.
constexpr uint32_t CommConfigSize = 52;

// Indexed by TComBaudRate; the last entry, 0, belongs to comBRUnknown, so an unknown rate maps to
// 0.
constexpr std::array<uint32_t, 16> BaudValues = {110,   300,   600,   1200,  2400,   4800,   9600,   14400,
                                                 19200, 38400, 56000, 57600, 115200, 128000, 256000, 0};

using Opt = TComMultiPortLockingOptions;

// The eight flags of each preset, in the order of TComMultiPortLockingOptions::Flag.
struct StrategyRow {
    TComMultiPortLockingStrategy Strategy;
    bool Flags[Opt::FlagCount];
};
constexpr bool T = true, F = false;
// clang-format off
constexpr StrategyRow StrategyTable[] = {
    {TComMultiPortLockingStrategy::lsAllAutomatic, {F, F, F, F, F, F, F, F}},
    {TComMultiPortLockingStrategy::lsAllManual, {T, T, T, T, T, T, T, T}},
    {TComMultiPortLockingStrategy::lsGroupWriteRead, {F, F, F, F, T, F, F, T}},
    {TComMultiPortLockingStrategy::lsReadDataWithControl, {F, F, F, F, T, T, F, T}},
};
// clang-format on

}  // namespace

// at() throws std::out_of_range for an index past the table instead of reading beyond it.
uint32_t BaudRateValue(TComBaudRate rate) { return BaudValues.at(static_cast<size_t>(rate)); }

TComBaudRate BaudRateFromValue(uint32_t value) {
    // Stopping before the trailing 0 means a value of 0, like any unlisted value, ends up as
    // comBRUnknown.
    for (size_t i = 0; i + 1 < BaudValues.size(); ++i)
        if (BaudValues[i] == value) return static_cast<TComBaudRate>(i);
    return TComBaudRate::comBRUnknown;
}

uint8_t ParityValue(TComParity parity) { return static_cast<uint8_t>(parity); }

TComParity ParityFromValue(uint8_t value) {
    // Values 1 … 4 map onto odd, even, mark and space parity; 0 and anything above 4 become no
    // parity.
    return value >= 1 && value <= 4 ? static_cast<TComParity>(value) : TComParity::comNoParity;
}

uint8_t StopBitsValue(TComStopBits stopBits) { return static_cast<uint8_t>(stopBits); }

// --- option objects -------------------------------------------------------------------------

void TComMultiPortTimeouts::Assign(const TComMultiPortTimeouts& other) {
    interval_ = other.interval_;
    readMultiplier_ = other.readMultiplier_;
    readConstant_ = other.readConstant_;
    writeMultiplier_ = other.writeMultiplier_;
    writeConstant_ = other.writeConstant_;
}

platform::CommTimeouts TComMultiPortTimeouts::ToCommTimeouts() const {
    return {interval_, readMultiplier_, readConstant_, writeMultiplier_, writeConstant_};
}

void TComMultiPortLockingOptions::Assign(const TComMultiPortLockingOptions& other) {
    AssignFlags(other.flags_);
}

void TComMultiPortLockingOptions::AssignFlags(const bool (&flags)[FlagCount]) {
    for (int i = 0; i < FlagCount; ++i) flags_[i] = flags[i];
}

// --- the port ---------------------------------------------------------------------------------

TComMultiPort::TComMultiPort(std::unique_ptr<platform::SerialDevice> device)
    : device_(device ? std::move(device) : platform::CreateSerialDevice()) {
    // Defaults are stored before subscribing, so they notify nobody.
    timeouts_.SetIntervalTimeout(50);
    timeouts_.SetReadMultiplier(10);
    timeouts_.SetReadConstant(20);
    timeouts_.SetWriteMultiplier(10);
    timeouts_.SetWriteConstant(20);
    timeouts_.OnChange = [this] { TimeoutsChanged(); };
    // A single flag change through Set marks the strategy custom; AssignFlags writes flags_
    // directly, so presets keep their own name.
    lockingOptions_.OnChange = [this] { strategy_ = TComMultiPortLockingStrategy::lsCustom; };
    // If the device is not open yet, this only clears config_ and stamps its size.
    FetchSettings();
}

TComMultiPort::~TComMultiPort() {
    // Close directly: the virtual path and the lock are not wanted during destruction.
    device_->Close();
}

bool TComMultiPort::IsOpen() const { return device_->IsOpen(); }

template <typename F>
auto TComMultiPort::Guarded(Opt::Flag lockFlag, Opt::Flag unlockFlag, F&& operation) {
    // The lock flag decides whether the lock is taken here and the unlock flag decides separately
    // whether Leave releases it: under lsGroupWriteRead a write locks but does not unlock and the
    // following read unlocks, so the pair stays under one lock.
    if (lock_ && !lockingOptions_.Get(lockFlag)) lock_->lock();
    // Leave's destructor runs the unlock even when operation throws.
    struct Leave {
        TComMultiPort& port;
        Opt::Flag flag;
        ~Leave() {
            if (port.lock_ && !port.lockingOptions_.Get(flag)) port.lock_->unlock();
        }
    } leave{*this, unlockFlag};
    // Returns whatever operation returns, so the helper serves void, bool and uint32_t calls
    // alike.
    return operation();
}

void TComMultiPort::Open() {
    Guarded(Opt::ManualOpenLock, Opt::ManualOpenUnlock, [this] { OpenUnlocked(); });
}

void TComMultiPort::OpenUnlocked() {
    if (IsOpen()) return;
    // With forceConfigure_ the driver would be set from baudRate_, so an unknown rate is refused
    // before the device is touched.
    if (forceConfigure_ && baudRate_ == TComBaudRate::comBRUnknown)
        throw EComPortError("Baud rate is not set");
    const std::string path = PortPath();
    platform::OsError err;
    if (!device_->Open(path, err)) {
        std::string message =
            "Error while opening port " + path + " [code " + std::to_string(err.Code) + "]:\r\n" + err.Text;
        const std::string advice = platform::OpenFailureAdvice(err);
        if (!advice.empty()) message += "\r\n" + advice;
        throw EComPortError(message);
    }
    // forceConfigure_ pushes the stored settings to the driver; otherwise the driver's current
    // settings are read into the stored ones.
    if (forceConfigure_)
        ApplySettings();
    else
        FetchSettings();
}

void TComMultiPort::Close() {
    Guarded(Opt::ManualCloseLock, Opt::ManualCloseUnlock, [this] { device_->Close(); });
}

bool TComMultiPort::Read(uint8_t* buffer, uint32_t count, uint32_t& bytesRead) {
    return Guarded(Opt::ManualReadLock, Opt::ManualReadUnlock, [&] {
        // The buffer is zeroed first, so bytes past bytesRead read as 0 after a short read.
        std::fill(buffer, buffer + count, uint8_t{0});
        return device_->Read(buffer, count, bytesRead);
    });
}

bool TComMultiPort::Write(const uint8_t* buffer, uint32_t count, uint32_t& bytesWritten) {
    return Guarded(Opt::ManualWriteLock, Opt::ManualWriteUnlock,
                   [&] { return device_->Write(buffer, count, bytesWritten); });
}

void TComMultiPort::ExpectReply(uint32_t bytes) {
    // Uses the write flags, so it locks like the write it goes with.
    Guarded(Opt::ManualWriteLock, Opt::ManualWriteUnlock, [&] { device_->ExpectReply(bytes); });
}

uint32_t TComMultiPort::CharactersMs(uint32_t n) const {
    const uint64_t rate = BaudRateValue(baudRate_);
    // An unknown baud rate maps to 0 in BaudValues; returning here avoids dividing by zero.
    if (rate == 0) return 0;
    // Bits of one character counted in halves: one and a half stop bits are three halves.
    static constexpr uint64_t StopHalves[] = {2, 3, 4};
    // For 8N1 the halves are 2 × (1 + 8 + 0) + 2 = 20, that is 10 bits; one and a half stop bits
    // would add 3 halves instead of 2.
    const uint64_t halves = 2 * (1 + uint64_t{byteSize_} + (parity_ != TComParity::comNoParity ? 1 : 0)) +
                            StopHalves[StopBitsValue(stopBits_)];
    // Adding 2·rate − 1 before dividing rounds up: 3 characters of 8N1 at 9600 give (60000 +
    // 19199) / 19200 = 4 ms.
    return static_cast<uint32_t>((uint64_t{n} * halves * 1000 + 2 * rate - 1) / (2 * rate));
}

uint32_t TComMultiPort::DiscardUntilQuiet(uint32_t characters, uint32_t limitMs) {
    return Guarded(Opt::ManualReadLock, Opt::ManualReadUnlock, [&] {
        if (!IsOpen() || !useTimeouts_) return uint32_t{0};
        // Each read waits the quiet time in all and takes whatever came meanwhile; one that takes
        // nothing found the line quiet. At an unknown rate the whole limit counts as quiet time.
        const uint32_t characterMs = CharactersMs(characters);
        platform::CommTimeouts quiet = timeouts_.ToCommTimeouts();
        // With the interval and multiplier at zero, the constant alone bounds each read's total
        // wait, so it is the quiet window.
        quiet.ReadIntervalTimeout = 0;
        quiet.ReadTotalTimeoutMultiplier = 0;
        // At least 1 ms, even when limitMs and the character time are both 0.
        quiet.ReadTotalTimeoutConstant = std::max<uint32_t>(1, characterMs == 0 ? limitMs : characterMs);
        device_->SetTimeouts(quiet);
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
        uint32_t discarded = 0;
        std::array<uint8_t, 64> chunk{};
        for (;;) {
            uint32_t got = 0;
            // A failed read or one that took nothing ends the loop: the line stayed quiet for a
            // whole window.
            if (!device_->Read(chunk.data(), static_cast<uint32_t>(chunk.size()), got) || got == 0) break;
            discarded += got;
            // The deadline is checked only after a read, so the total can pass limitMs by up to
            // one quiet window.
            if (std::chrono::steady_clock::now() >= end) break;
        }
        // After the loop the port's own time-outs go back to the device.
        device_->SetTimeouts(timeouts_.ToCommTimeouts());
        return discarded;
    });
}

void TComMultiPort::Lock() {
    // Manual locking needs SetThreadSafe(true) first; without a mutex both Lock and Unlock throw.
    if (!lock_)
        throw EComPortError("Could not acquire exclusive lock when thread-safe operations are disabled");
    lock_->lock();
}

void TComMultiPort::Unlock() {
    if (!lock_)
        throw EComPortError("Could not release exclusive lock when thread-safe operations are disabled");
    lock_->unlock();
}

bool TComMultiPort::ApplySettings() {
    if (!IsOpen()) throw EComPortError("Port is not open");
    device_->GetState(config_.Dcb);  // the driver's other fields stay as they are
    config_.Dcb.BaudRate = BaudRateValue(baudRate_);
    config_.Dcb.ByteSize = byteSize_;
    config_.Dcb.Parity = ParityValue(parity_);
    config_.Dcb.StopBits = StopBitsValue(stopBits_);
    bool ok = device_->SetState(config_.Dcb);
    // Time-outs go to the driver only with useTimeouts_; otherwise the driver keeps its own.
    if (ok && useTimeouts_) ok = device_->SetTimeouts(timeouts_.ToCommTimeouts());
    // Reading the state back leaves config_.Dcb holding what the driver accepted.
    if (ok) ok = device_->GetState(config_.Dcb);
    return ok;
}

bool TComMultiPort::FetchSettings() {
    // The working copy is cleared before the open check, so a closed port leaves it empty except
    // for its size.
    config_ = CommConfig{};
    config_.Size = CommConfigSize;
    if (!IsOpen()) return false;
    if (!device_->GetState(config_.Dcb)) return false;
    baudRate_ = BaudRateFromValue(config_.Dcb.BaudRate);
    byteSize_ = config_.Dcb.ByteSize;
    parity_ = ParityFromValue(config_.Dcb.Parity);
    return true;
}

void TComMultiPort::SettingsChanged() {
    // A closed port or one without forceConfigure_ keeps the change stored until Open applies it.
    if (forceConfigure_ && IsOpen()) ApplySettings();
}

void TComMultiPort::TimeoutsChanged() {
    // Time-out changes reach the driver only while the port uses its time-outs.
    if (useTimeouts_) SettingsChanged();
}

void TComMultiPort::SetBaudRate(TComBaudRate v) {
    // Equal values return early, so setting the same value again sends nothing to the driver.
    if (v == baudRate_) return;
    baudRate_ = v;
    config_.Dcb.BaudRate = BaudRateValue(v);
    SettingsChanged();
}

void TComMultiPort::SetByteSize(uint8_t v) {
    if (v == byteSize_) return;
    byteSize_ = v;
    config_.Dcb.ByteSize = v;
    SettingsChanged();
}

void TComMultiPort::SetParity(TComParity v) {
    if (v == parity_) return;
    parity_ = v;
    config_.Dcb.Parity = ParityValue(v);
    SettingsChanged();
}

void TComMultiPort::SetStopBits(TComStopBits v) {
    if (v == stopBits_) return;
    stopBits_ = v;
    config_.Dcb.StopBits = StopBitsValue(v);
    SettingsChanged();
}

void TComMultiPort::SetForceConfigure(bool v) {
    if (v == forceConfigure_) return;
    forceConfigure_ = v;
    SettingsChanged();
}

void TComMultiPort::SetUseTimeouts(bool v) {
    if (v == useTimeouts_) return;
    useTimeouts_ = v;
    SettingsChanged();
}

void TComMultiPort::SetComDevice(uint8_t v) {
    // The port is closed first so the next Open uses the new number; it is not reopened here.
    Close();
    comDevice_ = v;
}

void TComMultiPort::SetDevicePath(const std::string& path) {
    Close();
    devicePath_ = path;
}

std::string TComMultiPort::PortPath() const {
    return devicePath_.empty() ? platform::NumberedPortPath(comDevice_) : devicePath_;
}

void TComMultiPort::SetThreadSafe(bool v) {
    // Turning it on keeps an existing mutex; turning it off destroys it, so it must not be held at
    // that moment.
    if (v && !lock_)
        lock_ = std::make_unique<std::recursive_mutex>();
    else if (!v)
        lock_.reset();
}

void TComMultiPort::SetLockingStrategy(TComMultiPortLockingStrategy v) {
    if (v == strategy_) return;
    strategy_ = v;
    // lsCustom has no row, so choosing it changes only the name and leaves the flags as they are.
    for (const auto& row : StrategyTable)
        if (row.Strategy == v) lockingOptions_.AssignFlags(row.Flags);
}
