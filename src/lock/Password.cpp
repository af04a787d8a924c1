/*
 * Keeps a typed password in a fixed buffer inside the object that is wiped on clear and on
 * destruction, turns it into a 32-bit number, and checks it for the password window. It also
 * builds that window's texts through lang::Text, each with a built-in fallback. CheckPassword runs
 * its checks in the order length, number, confirmation and returns the first that fails, and
 * CheckMessage turns that result into a caption and a text. ReadBackAfterUnlock rereads the
 * controller's record through the data manager and then marks the link as freshly connected.
 */
#include "lock/Password.h"

#include <algorithm>

#include "protocol/DataManager.h"
#include "protocol/DevData.h"
#include "protocol/Secrets.h"
#include "settings/LangText.h"

namespace lock {

TPassword::TPassword(std::string_view text) {
    for (char c : text) Append(c);
}

TPassword::~TPassword() { Clear(); }

void TPassword::Append(char c) {
    // Characters past Capacity are dropped, but the length still counts one further and then
    // stops. For example, 40 typed characters give Length 33 and a View of 32, so PasswordValue
    // rejects the text as too long.
    if (length_ < Capacity) chars_[length_] = c;
    length_ = std::min(length_ + 1, Capacity + 1);
}

void TPassword::Clear() {
    // The whole array is wiped, not just the first length_ characters, so leftovers of an earlier,
    // longer text go too.
    protocol::SecureClear(chars_.data(), chars_.size());
    length_ = 0;
}

bool TPassword::operator==(const TPassword& other) const {
    // Lengths are compared first, so a too-long text (length 33) never equals its own 32-character
    // prefix (length 32).
    return length_ == other.length_ && View() == other.View();
}

bool PasswordValue(const TPassword& password, uint32_t& value) {
    value = 0;
    if (password.Length() == 0 || password.Length() > TPassword::Capacity) return false;
    uint64_t number = 0;
    for (char c : password.View()) {
        // Any sign, blank or letter fails here, and value stays 0.
        if (c < '0' || c > '9') return false;
        number = number * 10 + static_cast<uint64_t>(c - '0');
        // The check runs after every digit, so number never exceeds UINT32_MAX times 10 plus 9 and
        // cannot overflow 64 bits. For example, "4294967296" fails on its last digit.
        if (number > UINT32_MAX) return false;
    }
    value = static_cast<uint32_t>(number);
    return true;
}

EPasswordCheck CheckPassword(ELockMode mode, const TPassword& password, const TPassword& confirmation,
                             int minimum) {
    // The length is cast to a signed 64-bit value so a negative minimum compares as negative and
    // is not turned into a huge unsigned number.
    if (static_cast<int64_t>(password.Length()) < minimum) return EPasswordCheck::TooShort;
    uint32_t value = 0;
    const bool number = PasswordValue(password, value);
    // Only whether the text is a number matters here, so the converted code is wiped at once.
    protocol::SecureClear(&value, sizeof value);
    if (!number) return EPasswordCheck::NotANumber;
    // The confirmation is compared only when locking.
    if (mode == ELockMode::Lock && !(confirmation == password)) return EPasswordCheck::Mismatch;
    return EPasswordCheck::Ok;
}

namespace {

// The leading line break puts the request on a line of its own under the message.
std::string TryAgain() { return "\n" + lang::Text("strTryAgain", "Spróbuj ponownie."); }

std::string NotANumberText() {
    return lang::Text("strPasswordInvalid", "Hasło musi być liczbą całkowitą od 0 do 4294967295.");
}

}  // namespace

TMessage CheckMessage(EPasswordCheck check, ELockMode mode, int minimum) {
    switch (check) {
        case EPasswordCheck::Ok: break;
        case EPasswordCheck::TooShort:
            return {lang::Text("strPassErr", "Za krótkie hasło"),
                    lang::Text("strPassword1", "Hasło jest za krótkie.") + " " +
                        lang::Text("strPassword2", "Minimalna liczba znaków: ") + std::to_string(minimum) +
                        lang::Text("strPassword3", ".") + TryAgain()};
        // A number error takes the window's title for the mode as its caption.
        case EPasswordCheck::NotANumber: return {TitleText(mode), NotANumberText() + TryAgain()};
        case EPasswordCheck::Mismatch:
            return {lang::Text("strPassErr2", "Błędne potwierdzenie hasła"),
                    lang::Text("strPassword10", "Hasło i jego potwierdzenie różnią się.") + TryAgain()};
    }
    // Ok gives an empty caption and an empty text.
    return {};
}

TMessage NotANumberMessage(ELockMode mode) { return {TitleText(mode), NotANumberText()}; }

std::string TitleText(ELockMode mode) {
    return mode == ELockMode::Lock ? lang::Text("strLocking", "Blokowanie urządzenia")
                                   : lang::Text("strUnlocking", "Odblokowanie urządzenia");
}

std::string RefusedText(ELockMode mode, bool lockedAfter) {
    if (mode == ELockMode::Lock && !lockedAfter)
        return lang::Text("strLockRefused",
                          "Sterownik nie przyjął blokady: urządzenie nie jest zablokowane.");
    if (mode == ELockMode::Unlock && lockedAfter)
        return lang::Text("strUnlockRefused",
                          "Sterownik nie przyjął hasła: urządzenie jest nadal zablokowane.");
    return {};
}

void ReadBackAfterUnlock(TDataManager& manager) {
    manager.ReadIdentification();
    TDevData(manager.Data(), manager).ReadConfiguration();
    manager.ReadModelBlock();
    // The flag is raised only after all three reads, so whatever runs on it sees the reread
    // record.
    manager.Link.JustConnected = true;
}

}  // namespace lock
