/*
 * Turns raw controller values into what the readings widgets show. ComputeLoads makes each side's
 * ring from the mean injection time over the speed word, and each cylinder's label from its own
 * time over LoadDivisor; overloaded cylinders override both. The other functions map a switch
 * state, a level reading or a correction byte to palette slots, lamp looks, work types and texts,
 * or derive the page's geometry from its size. Nothing here keeps state between calls.
 */
#include "app/readings/PageLogic.h"

#include <algorithm>
#include <cmath>

#include "protocol/FamilyProfile.h"
#include "protocol/readings/ColorRules.h"
#include "protocol/readings/Conversions.h"
#include "protocol/readings/TextForms.h"

namespace readingspage {
namespace {

// Rounding half to even, as the controller's tools do.
long RoundEven(double v) { return std::lrint(v); }

// Example: -3 gives 0 and 130 gives 100.
int ClampPercent(long v) { return static_cast<int>(std::clamp(v, 0L, 100L)); }

TPie PieOf(uint8_t mask, long load) {
    // Any overloaded cylinder on a side fills that side's whole ring, whatever the mean load.
    if (mask != 0) return {100, 0};
    const int l = ClampPercent(load);
    return {l, 100 - l};
}

double MeanTicks(const std::array<uint32_t, 8>& ticks, uint8_t injSW) {
    // The mean in milliseconds is turned back into ticks so that it can be divided by the speed
    // word.
    return readings::AverageMs(ticks, injSW) * readings::TicksPerMs;
}

void FillLabels(std::array<std::string, 8>& texts, const std::array<uint32_t, 8>& ticks, uint8_t mask,
                uint32_t divisor) {
    // Bit k of the mask is cylinder k + 1. Example: 1200 ticks over a divisor of 3000 give 40
    // percent.
    for (size_t k = 0; k < texts.size(); ++k)
        texts[k] = (mask >> k & 1) != 0
                       ? std::string(MaxLoadText)
                       : readings::FormatFixed(static_cast<double>(ticks[k]) / divisor * 100.0, 0) + "%";
}

// Fuel lamp by fuel state; any state not listed looks like petrol.
constexpr TFuelLampLook LampPetrol{{255, 0, 0}, "strBenzyna", "BENZYNA  "};
constexpr TFuelLampLook LampWaiting{{128, 128, 128}, "strOczekiwanie", "OCZEKIWANIE"};
constexpr TFuelLampLook LampGas{{0, 255, 0}, "strGaz", "GAZ"};

// FuelLampOf treats any other state like petrol, while FuelClickCommand treats it like a state
// other than petrol.
constexpr uint8_t StatePetrol = 3;
constexpr uint8_t StateWaiting = 4;
constexpr uint8_t StateGas = 5;

// Work types of a plain click: [on petrol][right button].
constexpr uint8_t ClickCommands[2][2] = {{2, 5}, {1, 4}};

// clang-format off
constexpr TFuelMenuItem MenuItems[] = {
    {"MnIChangeFuelPetrol", "Benzyna standard", 2, false},
    {"MnIChangeFuelGas", "Gaz standard", 1, true},
    {"MnIChangeFuelPetrolSeq", "Benzyna sekwencyjnie", 10, false},
    {"MnIChangeFuelGasDirect", "Gaz bezposrednio", 4, true},
};
// clang-format on

}  // namespace

// Example with the word 3000 and 4 injectors: source 1 gives 1500, source 2 gives 750 and source 3
// gives 1500. Halves round to even, so the word 5 with source 1 gives 2.
uint32_t LoadDivisor(uint8_t rpmSource, uint16_t rpmWord, uint8_t injSW) {
    const double w = rpmWord;
    long d = rpmWord;
    switch (rpmSource) {
        case 1: d = RoundEven(w / 2); break;
        case 2:
            if (injSW != 0) d = RoundEven(w / injSW);
            break;
        case 3:
            if (injSW != 0) d = RoundEven(w / injSW * 2);
            break;
        default: break;
    }
    // Example: the word 1 with source 1 rounds 0.5 to 0, which falls back to 1.
    if (d <= 0) d = rpmWord;
    return d <= 0 ? 1u : static_cast<uint32_t>(d);
}

TLoads ComputeLoads(const TLoadInput& in) {
    TLoads out;
    // A zero speed word is a stopped engine: every label reads -- and Valid stays false, and
    // nothing is divided by the word.
    if (in.RpmWord == 0) {
        out.PetrolText.fill(NoLoadText);
        out.GasText.fill(NoLoadText);
        return out;
    }
    out.Valid = true;
    const double w = in.RpmWord;
    out.PetrolMask = static_cast<uint8_t>(in.Value9 & in.InjMask);
    out.GasMask = static_cast<uint8_t>(in.Value10 & in.InjMask);

    const TFamilyProfile* family = ProfileOf(in.FirmwareVersion);
    // Where the firmware's family reports the load, value 31 is taken as it is. Otherwise the load
    // is the mean petrol time over the speed word in percent: 1500 mean ticks over a word of 5000
    // give 30.
    const long petrolLoad = family != nullptr && family->EngineLoadFromController
                                ? static_cast<long>(in.Value31)
                                : RoundEven(MeanTicks(in.PetrolTime, in.InjSW) / w * 100);
    out.Petrol = PieOf(out.PetrolMask, petrolLoad);
    out.Gas = PieOf(out.GasMask, RoundEven(MeanTicks(in.GasTime, in.InjSW) / w * 100));

    const uint32_t d = LoadDivisor(in.RPMsource, in.RpmWord, in.InjSW);
    FillLabels(out.PetrolText, in.PetrolTime, out.PetrolMask, d);
    FillLabels(out.GasText, in.GasTime, out.GasMask, d);
    return out;
}

std::array<uint32_t, 8> PageGasTimes(std::span<const uint32_t, 8> petrol, std::span<const uint32_t, 8> gas,
                                     bool computed, double modelMultiplier, double modelOffsetMs) {
    std::array<uint32_t, 8> out{};
    for (size_t k = 0; k < out.size(); ++k) {
        if (!computed) {
            out[k] = gas[k];
            continue;
        }
        const int64_t t = readings::ComputedGasTime(petrol[k], modelMultiplier, modelOffsetMs);
        // Negative times become 0, and times beyond the uint32_t range become its maximum.
        out[k] = static_cast<uint32_t>(std::clamp<int64_t>(t, 0, UINT32_MAX));
    }
    return out;
}

std::optional<TLevelLeds> LevelLeds(uint8_t reserveType, uint8_t levelRaw, std::array<uint8_t, 4> set1,
                                    std::array<uint8_t, 4> set2) {
    int lit = 0;
    switch (reserveType) {
        case 0: lit = levelRaw != 0 ? 1 : 0; break;
        // Example for types 1 and 2 with set1 {200, 150, 100, 50} and a reading of 120: 200 and
        // 150 pass and 100 fails, so two LEDs light. Counting stops at the first threshold that
        // fails.
        case 1:
        case 2:
            // Values fall as the tank fills: each threshold at or above the reading lights one more.
            while (lit < 4 && levelRaw <= set1[static_cast<size_t>(lit)]) ++lit;
            break;
        case 3:
            // Values rise as the tank fills: each threshold below the reading lights one more.
            while (lit < 4 && levelRaw > set2[static_cast<size_t>(lit)]) ++lit;
            break;
        default: return std::nullopt;
    }
    TLevelLeds leds;
    // Lit LEDs are lime and the others olive; the reserve LED turns red only when none is lit.
    for (int i = 0; i < 4; ++i) leds.Level[static_cast<size_t>(i)] = i < lit ? PalLime : PalOlive;
    leds.Reserve = lit == 0 ? PalRed : PalMaroon;
    return leds;
}

std::optional<int> NextStateLedSlot(uint8_t switchState, bool panelLed, std::optional<int> shownSlot) {
    readings::TReadingsView view;
    view.PanelLED = panelLed;
    const int gas = readings::StateLedGasSlot(view);
    const int petrol = readings::StateLedPetrolSlot(view);
    switch (switchState) {
        case StatePetrol: return petrol;
        // While waiting, the LED alternates: gas shown now gives petrol next, and anything else,
        // petrol or nothing yet, gives gas.
        case StateWaiting: return shownSlot == gas ? petrol : gas;
        case StateGas: return gas;
        default: return std::nullopt;
    }
}

TFuelLampLook FuelLampOf(uint8_t switchState) {
    switch (switchState) {
        case StateWaiting: return LampWaiting;
        case StateGas: return LampGas;
        default: return LampPetrol;
    }
}

uint8_t FuelClickCommand(uint8_t switchState, EMouseButton button) {
    return ClickCommands[switchState == StatePetrol ? 1 : 0][button == EMouseButton::Right ? 1 : 0];
}

bool FuelMenuGasItemsEnabled(uint8_t switchState) { return switchState == StatePetrol; }

std::span<const TFuelMenuItem> FuelMenuItems() { return MenuItems; }

std::string CorrectionText(uint8_t value) {
    // The byte is read as two's complement: 0x0A gives "10%" and 0x80 gives "-128%".
    return std::to_string(static_cast<int>(static_cast<int8_t>(value))) + "%";
}

bool CorrectionsVisible(uint8_t firmwareVersion, bool revisionAtLeastD) {
    const TFamilyProfile* family = ProfileOf(firmwareVersion);
    return family != nullptr && family->Offers(EFeature::InjectorCorrections) && revisionAtLeastD;
}

int LeftColumnWidth(int pageWidth) { return static_cast<int>(std::lround(pageWidth * LeftColumnShare)); }

int SpeedPanelHeight(int pageHeight) { return static_cast<int>(std::lround(pageHeight * SpeedPanelShare)); }

int BarColumnWidth(int panelWidth) { return static_cast<int>(std::lround(panelWidth * 0.55 + 10)); }

// Example: with 200 pixels available, a maximum of 57 and aspect 3.2, the width 185 asks for a
// height of 58, more than 57. The height becomes 57 and the width round(57 * 3.2) = 182.
TSize DisplaySize(int availableWidth, int maxHeight, double aspect) {
    int width = std::max(0, availableWidth - DisplayWidthMargin);
    int height = std::max(MinDisplayHeight, static_cast<int>(std::lround(width / aspect)));
    if (height > maxHeight) {
        height = std::max(MinDisplayHeight, maxHeight);
        width = std::min(width, static_cast<int>(std::lround(height * aspect)));
    }
    return {width, height};
}

std::optional<int> BarHeight(int areaHeight, uint8_t injSW) {
    if (injSW == 0) return std::nullopt;
    // Example: an area of 100 with 8 injectors gives round(95 / 8 - 2) = round(9.875) = 10.
    const long h = std::lround(static_cast<double>(areaHeight - 5) / injSW - 2);
    return static_cast<int>(std::max(1L, h));
}

// Bars step by their height plus BarGap: a first top of 6 and a height of 20 put bar 3 at 6 + 22 *
// 2 = 50.
int BarTop(int firstTop, int barHeight, int n) { return firstTop + (barHeight + BarGap) * (n - 1); }

}  // namespace readingspage
