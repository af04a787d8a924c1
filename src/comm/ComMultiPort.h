#pragma once
// TComMultiPort: one serial port with line settings, Windows-style time-outs, one synchronous read
// and one synchronous write, and optional locking for callers on several threads.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

#include "platform/SerialDevice.h"

enum class TComBaudRate {
    comBR110,
    comBR300,
    comBR600,
    comBR1200,
    comBR2400,
    comBR4800,
    comBR9600,
    comBR14400,
    comBR19200,
    comBR38400,
    comBR56000,
    comBR57600,
    comBR115200,
    comBR128000,
    comBR256000,
    comBRUnknown
};
enum class TComParity { comNoParity, comOddParity, comEvenParity, comMarkParity, comSpaceParity };
enum class TComStopBits { comOneStopBit, comOne5StopBits, comTwoStopBits };
enum class TComMultiPortLockingStrategy {
    lsAllAutomatic,
    lsAllManual,
    lsCustom,
    lsGroupWriteRead,
    lsReadDataWithControl
};

// Driver values of the enumerations, both ways.
uint32_t BaudRateValue(TComBaudRate rate);
TComBaudRate BaudRateFromValue(uint32_t value);
uint8_t ParityValue(TComParity parity);
TComParity ParityFromValue(uint8_t value);
uint8_t StopBitsValue(TComStopBits stopBits);

class EComPortError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A value object that tells its owner when one of its values really changes.
class TNotifyingOptions {
public:
    std::function<void()> OnChange;

protected:
    template <typename T>
    void Update(T& field, T value) {
        if (field == value) return;
        field = value;
        if (OnChange) OnChange();
    }
};

class TComMultiPortTimeouts : public TNotifyingOptions {
public:
    uint32_t IntervalTimeout() const { return interval_; }
    uint32_t ReadMultiplier() const { return readMultiplier_; }
    uint32_t ReadConstant() const { return readConstant_; }
    uint32_t WriteMultiplier() const { return writeMultiplier_; }
    uint32_t WriteConstant() const { return writeConstant_; }
    void SetIntervalTimeout(uint32_t v) { Update(interval_, v); }
    void SetReadMultiplier(uint32_t v) { Update(readMultiplier_, v); }
    void SetReadConstant(uint32_t v) { Update(readConstant_, v); }
    void SetWriteMultiplier(uint32_t v) { Update(writeMultiplier_, v); }
    void SetWriteConstant(uint32_t v) { Update(writeConstant_, v); }

    // Copies all five values at once, without notification.
    void Assign(const TComMultiPortTimeouts& other);
    platform::CommTimeouts ToCommTimeouts() const;

private:
    uint32_t interval_ = 0, readMultiplier_ = 0, readConstant_ = 0, writeMultiplier_ = 0, writeConstant_ = 0;
};

class TComMultiPortLockingOptions : public TNotifyingOptions {
public:
    enum Flag {
        ManualCloseLock,
        ManualCloseUnlock,
        ManualOpenLock,
        ManualOpenUnlock,
        ManualReadLock,
        ManualReadUnlock,
        ManualWriteLock,
        ManualWriteUnlock,
        FlagCount
    };
    bool Get(Flag f) const { return flags_[f]; }
    void Set(Flag f, bool v) { Update(flags_[f], v); }

    // Copies all eight flags at once, without notification.
    void Assign(const TComMultiPortLockingOptions& other);
    void AssignFlags(const bool (&flags)[FlagCount]);

private:
    bool flags_[FlagCount] = {};
};

class TComMultiPort {
public:
    // The device may be given for tests; by default it is the operating system's.
    explicit TComMultiPort(std::unique_ptr<platform::SerialDevice> device = nullptr);
    virtual ~TComMultiPort();
    TComMultiPort(const TComMultiPort&) = delete;
    TComMultiPort& operator=(const TComMultiPort&) = delete;

    bool IsOpen() const;
    void Open();
    void Close();
    bool Read(uint8_t* buffer, uint32_t count, uint32_t& bytesRead);
    bool Write(const uint8_t* buffer, uint32_t count, uint32_t& bytesWritten);
    // The next request written is answered with this many bytes (a pacing hint, see SerialDevice).
    void ExpectReply(uint32_t bytes);
    // Reads and throws away what arrives until nothing has come for the given number of character
    // times, or until limitMs have passed; returns the number of bytes thrown away. The read
    // time-outs are the port's again afterwards. Does nothing while the port is closed or does not
    // use its time-outs (the driver's own ones are not ours to change). Locks like a read.
    uint32_t DiscardUntilQuiet(uint32_t characters, uint32_t limitMs);
    // Milliseconds that n characters take on the line with the port's settings (start, data,
    // parity and stop bits), rounded up; 0 while the baud rate is unknown.
    uint32_t CharactersMs(uint32_t n) const;
    void Lock();
    void Unlock();
    bool ApplySettings();
    bool FetchSettings();
    virtual void SettingsChanged();

    TComBaudRate BaudRate() const { return baudRate_; }
    uint8_t ByteSize() const { return byteSize_; }
    uint8_t ComDevice() const { return comDevice_; }
    bool ForceConfigure() const { return forceConfigure_; }
    TComParity Parity() const { return parity_; }
    TComStopBits StopBits() const { return stopBits_; }
    bool UseTimeouts() const { return useTimeouts_; }
    bool ThreadSafe() const { return lock_ != nullptr; }
    TComMultiPortLockingStrategy LockingStrategy() const { return strategy_; }
    TComMultiPortTimeouts& Timeouts() { return timeouts_; }
    TComMultiPortLockingOptions& LockingOptions() { return lockingOptions_; }

    void SetBaudRate(TComBaudRate v);
    void SetByteSize(uint8_t v);
    void SetComDevice(uint8_t v);
    void SetForceConfigure(bool v);
    void SetParity(TComParity v);
    void SetStopBits(TComStopBits v);
    void SetUseTimeouts(bool v);
    void SetThreadSafe(bool v);
    void SetLockingStrategy(TComMultiPortLockingStrategy v);

    // A device path that replaces the numbered port's path (POSIX ports are paths). Setting it
    // closes the port, like setting ComDevice; an empty path goes back to the numbered port.
    const std::string& DevicePath() const { return devicePath_; }
    void SetDevicePath(const std::string& path);
    // The path Open uses.
    std::string PortPath() const;

    // The working copy of the driver's configuration: its size field and the DCB fields kept.
    struct CommConfig {
        uint32_t Size = 0;
        platform::Dcb Dcb;
    };
    const CommConfig& Configuration() const { return config_; }

private:
    void OpenUnlocked();
    template <typename F>
    auto Guarded(TComMultiPortLockingOptions::Flag lockFlag, TComMultiPortLockingOptions::Flag unlockFlag,
                 F&& operation);
    void TimeoutsChanged();

    std::unique_ptr<platform::SerialDevice> device_;
    CommConfig config_;
    TComBaudRate baudRate_ = TComBaudRate::comBRUnknown;
    uint8_t byteSize_ = 8;
    uint8_t comDevice_ = 1;
    bool forceConfigure_ = true;
    bool useTimeouts_ = true;
    TComParity parity_ = TComParity::comNoParity;
    TComStopBits stopBits_ = TComStopBits::comOneStopBit;
    TComMultiPortTimeouts timeouts_;
    TComMultiPortLockingOptions lockingOptions_;
    TComMultiPortLockingStrategy strategy_ = TComMultiPortLockingStrategy::lsAllAutomatic;
    std::unique_ptr<std::recursive_mutex> lock_;
    std::string devicePath_;
};
