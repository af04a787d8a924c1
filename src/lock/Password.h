#pragma once
// The device lock's password without windows: the typed text in a buffer of its own that is
// overwritten when it goes, the password window's checks, the conversion to the 32-bit code the
// controller takes, and the texts the window and the menu items show (current language, Polish
// built in).

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class TDataManager;

namespace lock {

enum class ELockMode : uint8_t { Lock, Unlock };

// The fewest characters "Zablokuj" and "Odblokuj" ask for.
inline constexpr int MinPasswordLength = 4;
// The password fields take at most this many characters.
inline constexpr int MaxPasswordLength = 9;

// A password as typed. The characters live inside the object (never on the heap), so a copy is
// another such object, and every object overwrites its characters when it goes or is cleared.
// The program keeps no password beyond the exchange: these objects are locals of the menu item.
class TPassword {
public:
    static constexpr size_t Capacity = 32;

    TPassword() = default;
    explicit TPassword(std::string_view text);
    TPassword(const TPassword& other) = default;
    TPassword& operator=(const TPassword& other) = default;
    ~TPassword();

    // One more character; beyond the capacity the text only counts as too long.
    void Append(char c);
    void Clear();
    // The characters kept (all of them unless too long).
    std::string_view View() const { return {chars_.data(), length_ < Capacity ? length_ : Capacity}; }
    // Characters typed (a text beyond the capacity counts as one more than the capacity).
    size_t Length() const { return length_; }
    bool operator==(const TPassword& other) const;

private:
    std::array<char, Capacity> chars_{};
    size_t length_ = 0;
};

// The 32-bit code a password stands for: one or more decimal digits (leading zeros allowed) up to
// 4294967295. False for anything else (empty, a sign, a blank, a letter, a larger number), and
// value is then 0.
bool PasswordValue(const TPassword& password, uint32_t& value);

// What "OK" of the password window finds, checked in this order.
enum class EPasswordCheck : uint8_t {
    Ok,
    TooShort,    // fewer characters than the minimum (the password field)
    NotANumber,  // no 32-bit whole number (the password field)
    Mismatch,    // lock mode only: the confirmation differs (the confirmation field)
};
EPasswordCheck CheckPassword(ELockMode mode, const TPassword& password, const TPassword& confirmation,
                             int minimum);

// A message box: its caption and text.
struct TMessage {
    std::string Caption;
    std::string Text;
};
// The window's message for a failed check (each ends with a line break and "Spróbuj ponownie.").
TMessage CheckMessage(EPasswordCheck check, ELockMode mode, int minimum);
// A password given to the command that is no 32-bit number: nothing is sent.
TMessage NotANumberMessage(ELockMode mode);
// The window's title for the mode.
std::string TitleText(ELockMode mode);
// The status bar's text after the lock refresh: empty when the controller did what was asked
// (locked after "Zablokuj", no longer locked after "Odblokuj").
std::string RefusedText(ELockMode mode, bool lockedAfter);

// After an unlock the controller is editable again, but the lock rule wiped the record while it
// was locked: its identification, configuration and model are read again, and the link reports a
// fresh connection, so the window's next tick runs what follows one (gating, pages filled, readings
// laid out). On the link thread.
void ReadBackAfterUnlock(TDataManager& manager);

}  // namespace lock
