#pragma once
// oxel::TTroubleCodesSheet: the sheet "   Kody błędów   ": the controller's active and stored
// trouble codes as texts, read on entering and by "Odczytaj", cleared by "Usuń kody błędów".

#include <QWidget>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "legacy/link/OxelLink.h"

class QPlainTextEdit;
class QPushButton;

namespace oxel {

// The language keys ("err" + byte + bit) of the bits set in four bytes of the trouble code block.
std::vector<std::string> TroubleCodeKeys(const uint8_t* bytes);

class TTroubleCodesSheet : public QWidget {
public:
    explicit TTroubleCodesSheet(TLink& link, QWidget* parent = nullptr);

    // "Odczytaj": both lists emptied, then filled from the controller's codes (left empty when it
    // does not answer).
    void Read();
    // "Usuń kody błędów": clears, then reads again.
    void ClearCodes();
    void LanguageChanged();

    QString ActiveText() const;
    QString StoredText() const;

private:
    void Build();
    void Show();

    TLink& link_;
    bool read_ = false;
    std::array<uint8_t, 16> codes_{};
    QPlainTextEdit* active_ = nullptr;
    QPlainTextEdit* stored_ = nullptr;
    QPushButton* readButton_ = nullptr;
    QPushButton* clearButton_ = nullptr;
};

}  // namespace oxel
