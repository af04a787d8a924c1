// Properties, notifications and locking of the serial port component.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <termios.h>

#include "Pty.h"
#include "RecordingDevice.h"
#include "comm/ComMultiPort.h"
#include "comm/SharedPort.h"

using Opt = TComMultiPortLockingOptions;
using LS = TComMultiPortLockingStrategy;

// Each listed rate maps to its number and back; comBRUnknown pairs with 0, and numbers outside the
// table, whether a real rate such as 230400 or an odd one such as 9601, fall back to unknown.
TEST(ComEnumerations, BaudRatesMapBothWaysAndUnknownNumbersFallBack) {
    const struct {
        TComBaudRate Rate;
        uint32_t Value;
    } cases[] = {{TComBaudRate::comBR110, 110},       {TComBaudRate::comBR9600, 9600},
                 {TComBaudRate::comBR14400, 14400},   {TComBaudRate::comBR56000, 56000},
                 {TComBaudRate::comBR256000, 256000}, {TComBaudRate::comBRUnknown, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(BaudRateValue(c.Rate), c.Value);
        EXPECT_EQ(BaudRateFromValue(c.Value), c.Rate);
    }
    EXPECT_EQ(BaudRateFromValue(230400), TComBaudRate::comBRUnknown);
    EXPECT_EQ(BaudRateFromValue(9601), TComBaudRate::comBRUnknown);
}

// Parity and stop bits are converted to the driver's numbering; a parity number outside that
// numbering, such as 7, falls back to no parity.
TEST(ComEnumerations, ParityAndStopBitsMapToDriverValues) {
    EXPECT_EQ(ParityValue(TComParity::comSpaceParity), 4);
    EXPECT_EQ(ParityFromValue(1), TComParity::comOddParity);
    EXPECT_EQ(ParityFromValue(3), TComParity::comMarkParity);
    EXPECT_EQ(ParityFromValue(7), TComParity::comNoParity);
    EXPECT_EQ(StopBitsValue(TComStopBits::comOne5StopBits), 1);
    EXPECT_EQ(StopBitsValue(TComStopBits::comTwoStopBits), 2);
}

// A fresh port is closed with no baud rate, device 1, forced configuration and time-outs on;
// ConfigureSharedPort then sets 9600 baud and longer read and write time-outs.
TEST(ComMultiPort, ConstructorDefaultsAndSharedPortSettings) {
    TComMultiPort port;
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(port.BaudRate(), TComBaudRate::comBRUnknown);
    EXPECT_EQ(port.ComDevice(), 1);
    EXPECT_TRUE(port.ForceConfigure());
    EXPECT_TRUE(port.UseTimeouts());
    EXPECT_FALSE(port.ThreadSafe());
    EXPECT_EQ(port.Configuration().Size, 52u);
    auto t = port.Timeouts().ToCommTimeouts();
    EXPECT_EQ(t.ReadIntervalTimeout, 50u);
    EXPECT_EQ(t.ReadTotalTimeoutMultiplier, 10u);
    EXPECT_EQ(t.ReadTotalTimeoutConstant, 20u);

    ConfigureSharedPort(port);
    EXPECT_EQ(port.BaudRate(), TComBaudRate::comBR9600);
    t = port.Timeouts().ToCommTimeouts();
    EXPECT_EQ(t.ReadIntervalTimeout, 200u);
    EXPECT_EQ(t.ReadTotalTimeoutConstant, 80u);
    EXPECT_EQ(t.ReadTotalTimeoutMultiplier, 40u);
    EXPECT_EQ(t.WriteTotalTimeoutConstant, 80u);
    EXPECT_EQ(t.WriteTotalTimeoutMultiplier, 40u);
}

// Open refuses while the rate is unknown, and the port stays closed after the throw.
TEST(ComMultiPort, OpenWithoutBaudRateRefuses) {
    testsupport::Pty pty;
    TComMultiPort port;
    port.SetDevicePath(pty.Path());
    try {
        port.Open();
        FAIL() << "opened without a baud rate";
    } catch (const EComPortError& e) {
        EXPECT_STREQ(e.what(), "Baud rate is not set");
    }
    EXPECT_FALSE(port.IsOpen());
}

// The inner handler checks the message and rethrows so EXPECT_THROW still sees the exception type;
// FetchSettings on a closed port just returns false.
TEST(ComMultiPort, ApplySettingsOnClosedPortRaises) {
    TComMultiPort port;
    EXPECT_THROW(
        {
            try {
                port.ApplySettings();
            } catch (const EComPortError& e) {
                EXPECT_STREQ(e.what(), "Port is not open");
                throw;
            }
        },
        EComPortError);
    EXPECT_FALSE(port.FetchSettings());
}

// Settings made before Open are only stored: the driver's state is set once at Open, and both the
// pseudo-terminal and the port's configuration then show 19200 baud.
TEST(ComMultiPort, SettingsWaitForOpenAndReachTheDriverThen) {
    testsupport::Pty pty;
    auto calls = std::make_shared<testsupport::DeviceCalls>();
    TComMultiPort port(std::make_unique<testsupport::RecordingDevice>(calls));
    port.SetDevicePath(pty.Path());
    port.SetBaudRate(TComBaudRate::comBR19200);
    port.SetParity(TComParity::comEvenParity);
    EXPECT_EQ(calls->SetState, 0);
    port.Open();
    EXPECT_EQ(calls->SetState, 1);
    termios t{};
    ASSERT_EQ(tcgetattr(pty.SlaveFd(), &t), 0);
    EXPECT_EQ(cfgetospeed(&t), B19200);
    // Even parity reaches the recording driver as 2, even though the pseudo-terminal itself does
    // not keep it.
    EXPECT_EQ(calls->LastState.Parity, 2);  // a pseudo-terminal itself always runs 8N1
    EXPECT_EQ(port.Configuration().Dcb.BaudRate, 19200u);

    // While open every real change is pushed; the same value again is not.
    port.SetBaudRate(TComBaudRate::comBR9600);
    EXPECT_EQ(calls->SetState, 2);
    port.SetBaudRate(TComBaudRate::comBR9600);
    EXPECT_EQ(calls->SetState, 2);
    ASSERT_EQ(tcgetattr(pty.SlaveFd(), &t), 0);
    EXPECT_EQ(cfgetospeed(&t), B9600);
}

// Time-outs reach the driver once at Open and again only when UseTimeouts is switched back on,
// carrying every change made while it was off.
TEST(ComMultiPort, TimeoutsArePushedOnlyWhileUseTimeoutsIsOn) {
    testsupport::Pty pty;
    auto calls = std::make_shared<testsupport::DeviceCalls>();
    TComMultiPort port(std::make_unique<testsupport::RecordingDevice>(calls));
    ConfigureSharedPort(port);
    port.SetDevicePath(pty.Path());
    port.Open();
    const int atOpen = calls->SetTimeouts;
    EXPECT_EQ(atOpen, 1);

    port.SetUseTimeouts(false);
    const int afterSwitchOff = calls->SetTimeouts;  // the settings push itself skips time-outs
    EXPECT_EQ(afterSwitchOff, atOpen);
    port.Timeouts().SetReadConstant(500);
    port.Timeouts().SetIntervalTimeout(7);
    EXPECT_EQ(calls->SetTimeouts, atOpen);

    port.SetUseTimeouts(true);
    EXPECT_EQ(calls->SetTimeouts, atOpen + 1);
    EXPECT_EQ(calls->LastTimeouts.ReadTotalTimeoutConstant, 500u);
    EXPECT_EQ(calls->LastTimeouts.ReadIntervalTimeout, 7u);
    // The write multiplier of 40 from ConfigureSharedPort is still part of that push.
    EXPECT_EQ(calls->LastTimeouts.WriteTotalTimeoutMultiplier, 40u);

    // Assigning from another object copies silently.
    TComMultiPortTimeouts other;
    other.SetReadConstant(1);
    port.Timeouts().Assign(other);
    EXPECT_EQ(calls->SetTimeouts, atOpen + 1);
    EXPECT_EQ(port.Timeouts().ReadConstant(), 1u);
}

// SetComDevice closes an open port even when given the number it already has.
TEST(ComMultiPort, ComDeviceClosesEvenForTheSameNumber) {
    testsupport::Pty pty;
    TComMultiPort port;
    ConfigureSharedPort(port);
    port.SetDevicePath(pty.Path());
    port.Open();
    ASSERT_TRUE(port.IsOpen());
    port.SetComDevice(port.ComDevice());
    EXPECT_FALSE(port.IsOpen());
    port.SetComDevice(12);
    EXPECT_EQ(port.ComDevice(), 12);
}

// The pseudo-terminal is first set to 230400, which has no entry in the rate table.
TEST(ComMultiPort, DriverBaudOutsideTheTableReadsBackUnknown) {
    testsupport::Pty pty;
    termios t{};
    tcgetattr(pty.SlaveFd(), &t);
    cfsetospeed(&t, B230400);
    cfsetispeed(&t, B230400);
    tcsetattr(pty.SlaveFd(), TCSANOW, &t);

    TComMultiPort port;
    port.SetDevicePath(pty.Path());
    // Without forced configuration Open takes the driver's settings, so the rate reads back
    // unknown; with it forced, the next Open fails on that unknown rate.
    port.SetForceConfigure(false);
    port.Open();
    EXPECT_EQ(port.BaudRate(), TComBaudRate::comBRUnknown);
    port.Close();
    port.SetForceConfigure(true);
    try {
        port.Open();
        FAIL();
    } catch (const EComPortError& e) {
        EXPECT_STREQ(e.what(), "Baud rate is not set");
    }
}

// Each named strategy sets all the flags as in its row; changing one flag afterwards turns the
// strategy into custom.
TEST(ComLocking, StrategiesSetAllFlagsAndAFlagChangeMakesItCustom) {
    TComMultiPort port;
    auto& o = port.LockingOptions();
    const struct {
        LS Strategy;
        bool Flags[Opt::FlagCount];
        // clang-format off
    } table[] = {
        {LS::lsAllManual, {true, true, true, true, true, true, true, true}},
        {LS::lsGroupWriteRead, {false, false, false, false, true, false, false, true}},
        {LS::lsReadDataWithControl, {false, false, false, false, true, true, false, true}},
        {LS::lsAllAutomatic, {false, false, false, false, false, false, false, false}},
    };
    // clang-format on
    for (const auto& row : table) {
        port.SetLockingStrategy(row.Strategy);
        EXPECT_EQ(port.LockingStrategy(), row.Strategy);
        for (int f = 0; f < Opt::FlagCount; ++f) EXPECT_EQ(o.Get(Opt::Flag(f)), row.Flags[f]) << "flag " << f;
    }

    port.SetLockingStrategy(LS::lsAllManual);
    o.Set(Opt::ManualReadLock, false);
    EXPECT_EQ(port.LockingStrategy(), LS::lsCustom);
    EXPECT_TRUE(o.Get(Opt::ManualWriteLock));  // the others are untouched
    // Choosing custom leaves the flags as they are, while a named strategy overwrites them all.
    port.SetLockingStrategy(LS::lsCustom);     // custom keeps the flags
    EXPECT_FALSE(o.Get(Opt::ManualReadLock));
    EXPECT_TRUE(o.Get(Opt::ManualOpenLock));
    port.SetLockingStrategy(LS::lsAllAutomatic);
    for (int f = 0; f < Opt::FlagCount; ++f) EXPECT_FALSE(o.Get(Opt::Flag(f)));

    // Setting a flag to the value it has is no change.
    o.Set(Opt::ManualCloseLock, false);
    EXPECT_EQ(port.LockingStrategy(), LS::lsAllAutomatic);
}

// Manual Lock and Unlock throw unless ThreadSafe is on; with it on they work.
TEST(ComLocking, ManualLockNeedsThreadSafe) {
    TComMultiPort port;
    try {
        port.Lock();
        FAIL();
    } catch (const EComPortError& e) {
        EXPECT_STREQ(e.what(), "Could not acquire exclusive lock when thread-safe operations are disabled");
    }
    try {
        port.Unlock();
        FAIL();
    } catch (const EComPortError& e) {
        EXPECT_STREQ(e.what(), "Could not release exclusive lock when thread-safe operations are disabled");
    }
    port.SetThreadSafe(true);
    port.Lock();
    port.Unlock();
}

// With the group strategy the lock taken by Write is held until the matching Read, so a second
// thread cannot lock in between.
TEST(ComLocking, GroupWriteReadHoldsTheLockFromWriteToRead) {
    testsupport::Pty pty;
    TComMultiPort port;
    ConfigureSharedPort(port);
    port.SetDevicePath(pty.Path());
    port.SetThreadSafe(true);
    port.SetLockingStrategy(LS::lsGroupWriteRead);
    port.Open();

    const uint8_t request[] = {0xC0, 0x01, 0x01, 0xC2};
    uint32_t n = 0;
    ASSERT_TRUE(port.Write(request, 4, n));

    std::atomic<bool> entered{false};
    std::thread other([&] {
        port.Lock();
        entered = true;
        port.Unlock();
    });
    // The 50 ms pause gives the other thread time to enter if the write had released the lock.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(entered.load()) << "the write released the lock";

    // The reply is sent so the Read completes and releases the lock, which lets the other thread
    // finish and be joined.
    pty.Send({0xD0, 0x01, 0x30, 0x01});
    uint8_t reply[4];
    ASSERT_TRUE(port.Read(reply, 4, n));
    other.join();
    EXPECT_TRUE(entered.load());
}
