// The bootloader: version, init, erase, program, write-defaults switch and reset. An init makes the
// next block a file's header and starts writing at the image's beginning; an erase empties the
// flash; blocks are programmed into erased flash one after another. A reset starts the application
// when the image is whole (restoring the factory configuration when the EEPROM was erased) and is
// ignored otherwise.
//
// A header block that starts with "ZF" describes its image: bytes 2-3 its length in 36-byte blocks
// (high byte first, the header included), byte 4 the firmware code, byte 5 the revision letter,
// bytes 6-13 the compile time and 14-24 the compile date. Such an image is whole at its length and
// brings its identity into the application; a header for a firmware other than 14, 15 or 30 is
// refused (reply byte 2 = 1), and so is a block beyond the length (byte 2 = 3). An image without it is whole
// from its first block on and keeps the controller's identity.

#include <algorithm>
#include <string>

#include "handlers/Handlers.h"

namespace sim::handlers {
namespace {

constexpr size_t kBlock = 36;
constexpr uint8_t kHeaderReply = 0xFF;
constexpr uint8_t kRefused = 1, kNotErased = 2, kBeyondImage = 3;

// What a header block says of its image.
struct ImageHeader {
    bool Described = false;  // starts with "ZF"
    size_t Blocks = 0;
    uint8_t Firmware = 0;
    char Revision = 0;
    std::string CompileTime, CompileDate;
};

ImageHeader ReadHeader(const uint8_t* block) {
    ImageHeader h;
    h.Described = block[0] == 'Z' && block[1] == 'F';
    if (!h.Described) return h;
    h.Blocks = static_cast<size_t>(block[2] << 8 | block[3]);
    h.Firmware = block[4];
    h.Revision = static_cast<char>(block[5]);
    h.CompileTime.assign(block + 6, block + 14);
    h.CompileDate.assign(block + 14, block + 25);
    return h;
}

bool Acceptable(const ImageHeader& h) {
    return !h.Described || (h.Blocks > 0 && (h.Firmware == 0x14 || h.Firmware == 0x15 || h.Firmware == 0x30));
}

// The programmed image is an application that can start; a described one brings its identity.
bool TakeImage(ControllerState& s) {
    if (s.Image.size() < kBlock) return false;
    const ImageHeader h = ReadHeader(s.Image.data());
    if (!h.Described) return true;
    if (!Acceptable(h) || s.Image.size() != h.Blocks * kBlock) return false;
    s.Firmware = h.Firmware;
    s.Revision = h.Revision;
    s.Ident[0] = static_cast<uint8_t>(h.Revision);
    s.CompileTime = h.CompileTime;
    s.CompileDate = h.CompileDate;
    return true;
}

}  // namespace

Reply BootVersion(Device& d, const Bytes& r) { return Body(r[1]).All(d.State.BootloaderVersion); }

Reply BootInitProgramming(Device& d, const Bytes& r) {
    d.State.BootHeaderPending = true;
    d.State.ImageWriteAt = 0;
    return Ack(r);
}

Reply BootFlashErase(Device& d, const Bytes& r) {
    d.State.ApplicationValid = false;
    d.State.FlashErased = true;
    d.State.Image.clear();
    d.State.ImageWriteAt = 0;
    return Ack(r);
}

Reply BootEepromErase(Device& d, const Bytes& r) {
    d.State.EepromErased = true;
    return Ack(r);
}

// The first block after an init is a file's header: byte 1 of its reply is 0xFF. Before an erase
// it is only looked at; into erased flash it is programmed like every other block.
Reply BootProgramBlock(Device& d, const Bytes& r) {
    ControllerState& s = d.State;
    if (s.FlashErased && s.CutAfterBlock && s.ImageWriteAt / kBlock == *s.CutAfterBlock) {
        s.CutAfterBlock.reset();  // the line is cut once: this request never arrived
        return std::nullopt;
    }
    const bool header = s.BootHeaderPending;
    s.BootHeaderPending = false;
    const uint8_t* data = r.data() + 2;
    const uint8_t code = header ? kHeaderReply : r[1];
    if (header && !Acceptable(ReadHeader(data))) return Body(r[1]).U8(kRefused);
    if (!s.FlashErased) return header ? Body(code).U8(0) : Body(code).U8(kNotErased);
    if (s.ImageWriteAt >= kBlock) {
        const ImageHeader h = ReadHeader(s.Image.data());
        if (h.Described && s.ImageWriteAt >= h.Blocks * kBlock) return Body(code).U8(kBeyondImage);
    }
    if (s.Image.size() < s.ImageWriteAt + kBlock) s.Image.resize(s.ImageWriteAt + kBlock, 0xFF);
    std::copy_n(data, kBlock, s.Image.begin() + static_cast<std::ptrdiff_t>(s.ImageWriteAt));
    s.ImageWriteAt += kBlock;
    return Body(code).U8(0);
}

Reply BootSetWriteDefaults(Device&, const Bytes& r) { return Body(r[1]).U8(r[2]); }

// No reply: the controller restarts, when it has an application to start.
Reply BootReset(Device& d, const Bytes&) {
    ControllerState& s = d.State;
    if (s.FlashErased) {
        s.ApplicationValid = TakeImage(s);
        if (s.ApplicationValid) s.FlashErased = false;
    }
    if (!s.ApplicationValid) return std::nullopt;
    s.InBootloader = false;
    if (s.EepromErased) {
        RestoreFactoryConfiguration(s);
        s.EepromErased = false;
    }
    return std::nullopt;
}

Reply OldBootVersion(Device& d, const Bytes& r) { return Body(r[1]).All(d.State.BootloaderVersion); }

}  // namespace sim::handlers
