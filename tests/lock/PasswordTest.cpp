// The lock password without windows: its conversion to the controller's code, the password
// window's checks and their messages, and what a frame log may show of a lock request.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "lock/Password.h"
#include "protocol/Secrets.h"

namespace {

using lock::ELockMode;
using lock::EPasswordCheck;
using lock::TPassword;

TEST(PasswordValue, DigitsUpToTheLargest32BitNumberConvertAndNothingElseDoes) {
    const struct {
        const char* Text;
        bool Converts;
        uint32_t Value;
        // clang-format off
    } cases[] = {
        {"1234",        true,  1234},
        {"5678",        true,  5678},
        {"0000",        true,  0},
        {"000001234",   true,  1234},        // leading zeros are digits like any other
        {"4294967295",  true,  4294967295u},
        {"4294967296",  false, 0},           // one more: no 32-bit code, not a wrapped one
        {"99999999999", false, 0},
        {"",            false, 0},
        {"12a4",        false, 0},
        {"-123",        false, 0},
        {"+123",        false, 0},
        {" 1234",       false, 0},
        {"12345678901234567890123456789012345", false, 0},  // beyond the buffer
    };
    // clang-format on
    for (const auto& c : cases) {
        uint32_t value = 7;
        EXPECT_EQ(lock::PasswordValue(TPassword(c.Text), value), c.Converts) << c.Text;
        EXPECT_EQ(value, c.Value) << c.Text;
    }
}

TEST(PasswordCheck, ShortThenNotANumberThenConfirmationAndOnlyTheLockAsksForIt) {
    const struct {
        ELockMode Mode;
        const char* Password;
        const char* Confirmation;
        int Minimum;
        EPasswordCheck Expected;
        // clang-format off
    } cases[] = {
        {ELockMode::Lock,   "123",  "123",  4, EPasswordCheck::TooShort},
        {ELockMode::Lock,   "123",  "999",  4, EPasswordCheck::TooShort},  // the length is told first
        {ELockMode::Lock,   "1234", "1234", 4, EPasswordCheck::Ok},
        {ELockMode::Lock,   "1234", "1243", 4, EPasswordCheck::Mismatch},
        {ELockMode::Lock,   "1234", "12345", 4, EPasswordCheck::Mismatch},
        {ELockMode::Lock,   "1234", "",     4, EPasswordCheck::Mismatch},
        {ELockMode::Unlock, "1234", "",     4, EPasswordCheck::Ok},        // no confirmation to unlock
        {ELockMode::Unlock, "1234", "9999", 4, EPasswordCheck::Ok},
        {ELockMode::Unlock, "123",  "",     4, EPasswordCheck::TooShort},
        {ELockMode::Unlock, "",     "",     0, EPasswordCheck::NotANumber},  // nothing typed is no code 0
        {ELockMode::Lock,   "4294967296", "4294967296", 4, EPasswordCheck::NotANumber},
    };
    // clang-format on
    for (const auto& c : cases)
        EXPECT_EQ(lock::CheckPassword(c.Mode, TPassword(c.Password), TPassword(c.Confirmation), c.Minimum),
                  c.Expected)
            << c.Password << " / " << c.Confirmation;
}

TEST(PasswordCheck, MessagesJoinTheTextsAsTheWindowShowsThem) {
    // No language loaded: the built-in Polish texts.
    const lock::TMessage shortOne = lock::CheckMessage(EPasswordCheck::TooShort, ELockMode::Lock, 4);
    EXPECT_EQ(shortOne.Caption, "Za krótkie hasło");
    EXPECT_EQ(shortOne.Text, "Hasło jest za krótkie. Minimalna liczba znaków: 4.\nSpróbuj ponownie.");
    EXPECT_EQ(lock::CheckMessage(EPasswordCheck::TooShort, ELockMode::Unlock, 6).Text,
              "Hasło jest za krótkie. Minimalna liczba znaków: 6.\nSpróbuj ponownie.");
    const lock::TMessage mismatch = lock::CheckMessage(EPasswordCheck::Mismatch, ELockMode::Lock, 4);
    EXPECT_EQ(mismatch.Caption, "Błędne potwierdzenie hasła");
    EXPECT_EQ(mismatch.Text, "Hasło i jego potwierdzenie różnią się.\nSpróbuj ponownie.");
    EXPECT_EQ(lock::NotANumberMessage(ELockMode::Unlock).Caption, "Odblokowanie urządzenia");
    // What the status bar says after the lock refresh.
    EXPECT_EQ(lock::RefusedText(ELockMode::Lock, true), "");
    EXPECT_EQ(lock::RefusedText(ELockMode::Unlock, false), "");
    EXPECT_NE(lock::RefusedText(ELockMode::Lock, false), "");
    EXPECT_NE(lock::RefusedText(ELockMode::Unlock, true), "");
}

TEST(RequestLog, TheLockCodeNeverReachesALogLine) {
    const struct {
        std::vector<uint8_t> Frame;
        const char* Expected;
        // clang-format off
    } cases[] = {
        {{0xC0, 0x3D, 0x2E, 0x16, 0x00, 0x00, 0x41}, "C0 3D ****"},  // lock with 5678
        {{0xC0, 0x3E, 0x2E, 0x16, 0x00, 0x00, 0x42}, "C0 3E ****"},  // unlock with 5678
        {{0xC0, 0x3F, 0x00, 0xFF},                   "C0 3F 00 FF"},  // the lock state carries no code
        {{0xC0, 0x05, 0x05, 0xCA},                   "C0 05 05 CA"},
        {{0xBC, 0x3D, 0x01, 0xFA},                   "BC 3D 01 FA"},  // a bootloader frame is no lock
    };
    // clang-format on
    for (const auto& c : cases) EXPECT_EQ(protocol::RequestLogText(c.Frame), c.Expected);
}

TEST(SecureClear, OverwritesTheWholeStorageOfAText) {
    std::string text = "5678";
    text.reserve(64);
    text.assign("12345678901234567890");
    const char* storage = text.data();
    text.resize(4);  // the rest of the old text still sits in the storage
    protocol::SecureClear(text);
    EXPECT_TRUE(text.empty());
    EXPECT_EQ(text.data(), storage);  // no reallocation released the old storage unwritten
    for (size_t i = 0; i < text.capacity(); ++i) EXPECT_EQ(storage[i], '\0') << i;
}

}  // namespace
