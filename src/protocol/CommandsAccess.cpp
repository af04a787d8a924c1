// Generic access (read-only values, configuration bytes and words, memory) and the
// configuration transfers of TDataManager.

#include <algorithm>
#include <array>

#include "protocol/ConfigFields.h"
#include "protocol/DataManager.h"

using protocol::ECommand;
using protocol::ESource;

namespace {

// Words go on the wire high byte first: 0x1234 splits into 0x12 then 0x34.
constexpr uint8_t Hi(uint16_t v) { return static_cast<uint8_t>(v >> 8); }
constexpr uint8_t Lo(uint16_t v) { return static_cast<uint8_t>(v & 0xFF); }

// Read-only value that gives the hardware's injector channels.
constexpr uint8_t kChannelCountValue = 28;

}  // namespace

uint16_t TDataManager::ReadValue(uint8_t index) {
    // Index 0 returns 0 without any transaction.
    if (index == 0) return 0;
    const TReply r = Transact(ECommand::ReadValue, {index});
    // The value is read as a word at reply offset 2, after the sync byte and the uninterpreted
    // byte. A reply that cannot be decoded also gives 0.
    return r.Decode ? r.Word(2) : 0;
}

uint8_t TDataManager::ReadByteParam(uint8_t index) {
    const TReply r = Transact(ECommand::ReadByteParam, {index});
    if (!r.Decode) return 0;
    // The byte is stored into data_ before it is returned, so the cached configuration follows
    // every decoded read.
    protocol::StoreByteParam(data_, index, r.Byte(3));
    return r.Byte(3);
}

bool TDataManager::WriteByteParam(uint8_t index, uint8_t value) {
    return Transact(ECommand::WriteByteParam, {index, value}).Ok;
}

uint16_t TDataManager::ReadWordParam(uint8_t index) {
    const TReply r = Transact(ECommand::ReadWordParam, {index});
    if (!r.Decode) return 0;
    protocol::StoreWordParam(data_, index, r.Word(3));
    return r.Word(3);
}

bool TDataManager::WriteWordParam(uint8_t index, int16_t value) {
    // A signed value is sent as its two's-complement bits: -2 goes out as FF FE.
    const auto v = static_cast<uint16_t>(value);
    return Transact(ECommand::WriteWordParam, {index, Hi(v), Lo(v)}).Ok;
}

uint16_t TDataManager::ReadMemWord(uint16_t address) {
    const TReply r = Transact(ECommand::ReadMemWord, {Hi(address), Lo(address)});
    // Memory replies carry their data from offset 4 onwards.
    return r.Decode ? r.Word(4) : 0;
}

bool TDataManager::WriteMemWord(uint16_t address, uint16_t value) {
    return Transact(ECommand::WriteMemWord, {Hi(address), Lo(address), Hi(value), Lo(value)}).Ok;
}

uint8_t TDataManager::ReadMemByte(uint16_t address) {
    const TReply r = Transact(ECommand::ReadMemByte, {Hi(address), Lo(address)});
    return r.Decode ? r.Byte(4) : 0;
}

bool TDataManager::WriteMemByte(uint16_t address, uint8_t value) {
    return Transact(ECommand::WriteMemByte, {Hi(address), Lo(address), value}).Ok;
}

// ---- Configuration transfers

bool TDataManager::ReadChannelCount() {
    // This uses the ReadValue command with a fixed index but, unlike ReadValue, applies the result
    // to data_ and reports the transaction's Ok.
    const TReply r = Transact(ECommand::ReadValue, {kChannelCountValue});
    if (r.Decode) protocol::ApplyChannelCount(data_, r.Word(2));
    return r.Ok;
}

bool TDataManager::ReadBaseBlock() {
    const TReply r = Transact(ECommand::BaseBlock);
    if (r.Decode) {
        // The span length is the table's ReplyLength (8), so the whole reply is stored, sync byte
        // and checksum included.
        protocol::StoreBlock(
            data_, ESource::BaseBlock,
            std::span<const uint8_t>(r.Bytes.data(), protocol::CommandSpec(ECommand::BaseBlock).ReplyLength));
        protocol::ApplyInjMask(data_, true);
    }
    return r.Ok;
}

bool TDataManager::WriteBaseBlock(uint8_t t, uint16_t rpm, uint8_t injMask, uint8_t flags) {
    return Transact(ECommand::WriteBaseBlock, {t, Hi(rpm), Lo(rpm), injMask, flags}).Ok;
}

bool TDataManager::ReadConfigBlock() {
    const TReply r = Transact(ECommand::ConfigBlock);
    if (r.Decode) {
        protocol::StoreBlock(data_, ESource::ConfigBlock,
                             std::span<const uint8_t>(
                                 r.Bytes.data(), protocol::CommandSpec(ECommand::ConfigBlock).ReplyLength));
        protocol::ApplyInjMask(data_, false);
        // Reply bytes 2..5 are kept in WriteBlockHead. WriteConfigBlock refreshes the same four
        // bytes from the block it sends, so they follow the last block read or written.
        std::copy_n(r.Bytes.begin() + 2, 4, data_.WriteBlockHead);
    }
    return r.Ok;
}

bool TDataManager::WriteConfigBlock() {
    // The request carries the block's bytes 2 to 26, laid out as the read reply.
    std::array<uint8_t, 28> block{};
    // The 28-byte buffer matches the ConfigBlock reply length. Bytes 2..26 are the 25 bytes that
    // make up WriteConfigBlock's ArgCount.
    protocol::ComposeBlock(data_, ESource::ConfigBlock, block);
    std::copy_n(block.begin() + 2, 4, data_.WriteBlockHead);
    return Transact(ECommand::WriteConfigBlock, block.data() + 2, 25).Ok;
}

bool TDataManager::ReadLevelThresholds() {
    bool ok = true;
    for (const auto& [command, source] : {std::pair{ECommand::LevelThresholds1, ESource::Thresholds1},
                                          std::pair{ECommand::LevelThresholds2, ESource::Thresholds2}}) {
        // Both sets are always requested, even after the first fails. ok is false if either
        // transaction fails.
        const TReply r = Transact(command);
        if (r.Decode)
            protocol::StoreBlock(
                data_, source,
                std::span<const uint8_t>(r.Bytes.data(), protocol::CommandSpec(command).ReplyLength));
        ok = ok && r.Ok;
    }
    return ok;
}

bool TDataManager::WriteLevelThresholds(int set) {
    if (set != 1 && set != 2) return false;
    // Thresholds sit at bytes 2..5 in the read reply and follow the code in the write request.
    std::array<uint8_t, 7> reply{};
    protocol::ComposeBlock(data_, set == 1 ? ESource::Thresholds1 : ESource::Thresholds2, reply);
    // The four threshold bytes plus a 0x00 trailer make up the five bytes of the write command's
    // ArgCount.
    const uint8_t args[] = {reply[2], reply[3], reply[4], reply[5], 0x00};
    return Transact(set == 1 ? ECommand::WriteLevelThresholds1 : ECommand::WriteLevelThresholds2, args,
                    sizeof args)
        .Ok;
}
