/*
 * Turns the controller's trouble code bytes into readable lines for two read-only lists. A read
 * runs as a job on the link, which returns whether the controller answered and its trouble code
 * bytes. The sheet keeps those bytes in a 16-byte array with a flag, and Show maps the set bits of
 * bytes 0–3 (active) and 8–11 (stored) to language keys and texts. Because the bytes are kept, a
 * language change can rebuild the texts without asking the controller again. Clearing runs a job
 * and then a fresh read.
 */
#include "legacy/pages/TroubleCodesSheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>

#include <utility>

#include "legacy/pages/PageParts.h"
#include "settings/LangText.h"

namespace oxel {
namespace {

// Where the active and the stored codes begin in the record's trouble code bytes (reply bytes 2
// and 10); four bytes each, the bytes after them are not shown.
constexpr size_t kActiveAt = 0;
// Stored codes start 8 bytes in, so the active group (bytes 0–3) and the stored group (bytes 8–11)
// never overlap. codes_ needs at least 12 bytes, which its 16 cover.
constexpr size_t kStoredAt = 8;
constexpr int kCodeBytes = 4;

// The built-in (Polish) texts of the codes, err00 to err37, for a language without them.
// clang-format off
constexpr const char* kBuiltInTexts[4 * 8] = {
    "Brak sygnału wtryskiwacza benzynowego 1",
    "Brak sygnału wtryskiwacza benzynowego 2",
    "Brak sygnału wtryskiwacza benzynowego 3",
    "Brak sygnału wtryskiwacza benzynowego 4",
    "Brak sygnału wtryskiwacza benzynowego 5",
    "Brak sygnału wtryskiwacza benzynowego 6",
    "Brak sygnału wtryskiwacza benzynowego 7",
    "Brak sygnału wtryskiwacza benzynowego 8",
    "Uszkodzony obwód wtryskiwacza gazowego 1",
    "Uszkodzony obwód wtryskiwacza gazowego 2",
    "Uszkodzony obwód wtryskiwacza gazowego 3",
    "Uszkodzony obwód wtryskiwacza gazowego 4",
    "Uszkodzony obwód wtryskiwacza gazowego 5",
    "Uszkodzony obwód wtryskiwacza gazowego 6",
    "Uszkodzony obwód wtryskiwacza gazowego 7",
    "Uszkodzony obwód wtryskiwacza gazowego 8",
    "Czujnik ciśnienia gazu: sygnał poza zakresem",
    "Czujnik podciśnienia (MAP): sygnał poza zakresem",
    "Czujnik temperatury reduktora: sygnał poza zakresem",
    "Czujnik temperatury gazu: sygnał poza zakresem",
    "Za niskie ciśnienie gazu",
    "Za wysokie ciśnienie gazu",
    "Za niskie napięcie zasilania",
    "Za wysokie napięcie zasilania",
    "Uszkodzony obwód elektrozaworów gazu",
    "Brak sygnału obrotów",
    "Błąd pamięci ustawień sterownika",
    "Przekroczony maksymalny czas wtrysku gazu",
    "Powrót na benzynę z powodu niskiego ciśnienia gazu",
    "Za wysoka temperatura gazu",
    "Uszkodzony obwód przełącznika",
    "Uszkodzony obwód czujnika poziomu gazu",
};
// clang-format on

QString CodeText(const std::string& key) {
    // A key "errJK" gives index J*8+K: "err12" (byte 1, bit 2) gives 1*8+2 = 10, the eleventh
    // text. Keys come only from TroubleCodeKeys, whose J is 0–3 and K is 0–7, so the index stays
    // within the 32 texts.
    const size_t index = static_cast<size_t>((key[3] - '0') * 8 + (key[4] - '0'));
    // The built-in text is handed to lang::Text as the fallback for a language without this key.
    return QString::fromStdString(lang::Text(key, kBuiltInTexts[index]));
}

QPlainTextEdit* Memo(const char* name, QWidget* parent) {
    // The starting text shows only until the first Read clears the memo. A later read with no bits
    // set leaves the memo empty rather than restoring this text.
    auto* memo = new QPlainTextEdit(QStringLiteral("Brak błędów"), parent);
    memo->setObjectName(QString::fromLatin1(name));
    memo->setReadOnly(true);
    return memo;
}

QString Lines(const uint8_t* bytes) {
    QStringList lines;
    // There is one line per set bit, in byte-then-bit order.
    for (const std::string& key : TroubleCodeKeys(bytes)) lines << CodeText(key);
    return lines.join(QLatin1Char('\n'));
}

}  // namespace

// Bits are tested from bit 0 upward in each of the four bytes. Bytes {0x05, 0, 0x80, 0} give
// "err00", "err02", "err27".
std::vector<std::string> TroubleCodeKeys(const uint8_t* bytes) {
    std::vector<std::string> keys;
    for (int j = 0; j < kCodeBytes; ++j)
        for (int k = 0; k < 8; ++k)
            if (bytes[j] & (1u << k)) keys.push_back("err" + std::to_string(j) + std::to_string(k));
    return keys;
}

TTroubleCodesSheet::TTroubleCodesSheet(TLink& link, QWidget* parent) : QWidget(parent), link_(link) {
    setObjectName(QStringLiteral("PnlOdcTroubleCode"));
    Build();
}

void TTroubleCodesSheet::Build() {
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(pages::Label("LblOdcActTC", "Aktualne kody błędów", this));
    active_ = Memo("MemOdcTroubleCodeAct", this);
    outer->addWidget(active_, 1);
    outer->addWidget(pages::Label("LblOdcStoredTC", "Zapamiętane kody błędów", this));
    stored_ = Memo("MemOdcTroubleCodeStored", this);
    outer->addWidget(stored_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    readButton_ = pages::Button("SpBOdcReadTC", "Odczytaj", this);
    clearButton_ = pages::Button("SpBOdcClearTroubleCode", "Usuń kody błędów", this);
    buttons->addWidget(readButton_);
    buttons->addWidget(clearButton_);
    outer->addLayout(buttons);
    connect(readButton_, &QPushButton::clicked, this, [this] { Read(); });
    connect(clearButton_, &QPushButton::clicked, this, [this] { ClearCodes(); });
}

void TTroubleCodesSheet::Read() {
    // The flag and both lists are reset first. A failed read then leaves empty lists, and a later
    // language change does not bring back the previous codes.
    read_ = false;
    active_->clear();
    stored_->clear();
    auto [ok, codes] = link_.Run([](TJobContext& c) {
        const bool answered = c.Manager().ReadTroubleCodes();
        return std::make_pair(answered, c.Data().TroubleCodes);
    });
    // When there is no answer, codes_ keeps the old bytes but read_ stays false, so Show ignores
    // them.
    if (!ok) return;
    read_ = true;
    codes_ = codes;
    Show();
}

void TTroubleCodesSheet::ClearCodes() {
    // The clear job's result is not checked; the read that follows shows what the controller holds
    // afterwards.
    link_.Run([](TJobContext& c) { return c.Manager().ClearTroubleCodes(); });
    Read();
}

void TTroubleCodesSheet::Show() {
    if (!read_) return;
    // The pointer offsets select each four-byte group inside codes_.
    active_->setPlainText(Lines(codes_.data() + kActiveAt));
    stored_->setPlainText(Lines(codes_.data() + kStoredAt));
}

// Show reruns CodeText, so the texts follow the new language. Before any successful read it does
// nothing.
void TTroubleCodesSheet::LanguageChanged() { Show(); }

QString TTroubleCodesSheet::ActiveText() const { return active_->toPlainText(); }
QString TTroubleCodesSheet::StoredText() const { return stored_->toPlainText(); }

}  // namespace oxel
