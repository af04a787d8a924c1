#pragma once
// TDevData: the accessor over the configuration fields of the device record, so that pages need
// not know where a field sits. It holds no data of its own; fields are named by their
// configuration-file keys (ConfigFields.h). ReadConfiguration and WriteConfiguration run the
// transfer sequence of the connected firmware family.

#include <cstdint>
#include <string>
#include <string_view>

#include "protocol/ZefroData.h"

class TDataManager;

// Value of a configuration field of a record by key for its family (0 for an unknown key).
int32_t ConfigValue(const TZefroData& data, std::string_view key);

class TDevData {
public:
    TDevData(TZefroData& data, TDataManager& manager) : data_(data), manager_(manager) {}

    // Value of a configuration field by key for the connected family (0 for an unknown key).
    int32_t Get(std::string_view key) const;
    // Sets a configuration field by key; false for an unknown key.
    bool Set(std::string_view key, int32_t value);
    // A Boolean kept inverted: get returns the field xor 1, set stores the value xor 1.
    bool GetInverted(std::string_view key) const;
    bool SetInverted(std::string_view key, bool value);

    // IdleHotTb in milliseconds (the record keeps ticks of 1/187 ms).
    double IdleHotTbMs() const;
    void SetIdleHotTbMs(double ms);
    // The status words of the 0x21 block in milliseconds.
    double StatusWordAMs() const;
    double StatusWordBMs() const;

    // Bits of the option word Markers, selected by index from the mask table (0..15).
    void SetMarkerBit(int index);
    void ClearMarkerBit(int index);
    bool MarkerBit(int index) const;

    // Reads the whole configuration of the connected family into the record; the result is that
    // of the block read. Does nothing (false) while the settings are not reported unlocked or the
    // family is unknown.
    bool ReadConfiguration();
    // Sends the configuration held in the record (the page or the wizard puts the user's edits
    // there first) with the connected family's sequence; firmware 0x14/0x15 then reads it back.
    // Only while the link is up and the settings are unlocked. The sequence stops at the first
    // transfer the controller does not confirm; the result is true only when every transfer (and,
    // for 0x14/0x15, the read-back) succeeded. failedStep, when given, names the failed transfer
    // (its command and parameter bytes and the keys it carries). The injector drive profile and the
    // gas-temperature corrections that go with a write are the caller's. With before (the record
    // as it was ahead of the edits), a 0x14/0x15 write whose base block did not get through puts
    // back T, RPM, InjSW, FuelType and ReserveType: the record takes them only when the controller
    // did. readBack, when given, tells whether the 0x14/0x15 read-back succeeded.
    bool WriteConfiguration(const TZefroData* before = nullptr, bool* readBack = nullptr,
                            std::string* failedStep = nullptr);

private:
    TZefroData& data_;
    TDataManager& manager_;
};

// The program's one accessor, over ZefroData() and DataManager().
TDevData& DevData();
