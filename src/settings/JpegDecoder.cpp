/*
 * Turns JPEG bytes into 8-bit RGB rows with libjpeg. DecodeJpeg sets up a decompressor with
 * ErrorExit and EmitMessage as its error handlers, then runs StartStep (header and output format)
 * and ReadStep (scanlines). Each step sets its own setjmp, so a fatal libjpeg error jumps back
 * into that step, which then returns false. Between the steps DecodeJpeg checks the colour layout,
 * the pixel limit and the damage flag. It destroys the decompressor on every path and converts
 * four-sample CMYK output to RGB.
 */
#include "settings/JpegDecoder.h"

#include <jpeglib.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>

namespace settings {
namespace {

// libjpeg reports fatal errors by calling error_exit, which must not return. It jumps back to the
// setjmp of the C-style step functions below, whose frames hold no C++ objects; no C++ frame with
// live objects lies between them and libjpeg.
struct TErrorManager {
    // Base must stay first: libjpeg passes &Base back as info->err, and the handlers cast it to
    // the whole struct.
    jpeg_error_mgr Base;
    std::jmp_buf Jump;
    char Message[JMSG_LENGTH_MAX];
    // Set by any warning, while Warning keeps only the first warning's text.
    bool Damaged;
    char Warning[JMSG_LENGTH_MAX];
};

extern "C" void ErrorExit(j_common_ptr info) {
    auto* manager = reinterpret_cast<TErrorManager*>(info->err);
    (*info->err->format_message)(info, manager->Message);
    std::longjmp(manager->Jump, 1);
}

extern "C" void EmitMessage(j_common_ptr info, int level) {
    // Negative levels are warnings; levels of 0 and above are trace messages and are ignored.
    if (level >= 0) return;  // trace messages
    auto* manager = reinterpret_cast<TErrorManager*>(info->err);
    if (!manager->Damaged) (*info->err->format_message)(info, manager->Warning);
    manager->Damaged = true;
}

// Reads the header and starts decompression; the output size is known afterwards.
bool StartStep(jpeg_decompress_struct* info, TErrorManager* errors, const unsigned char* data,
               unsigned long size) {
    // setjmp returns non-zero when ErrorExit jumps back, and the step then returns false. Each
    // step sets its own jump point because a returned frame cannot be jumped into.
    if (setjmp(errors->Jump)) return false;
    jpeg_mem_src(info, data, size);
    jpeg_read_header(info, TRUE);
    // CMYK and YCCK data are delivered as four CMYK samples, which DecodeJpeg converts to RGB.
    // Everything else is requested as RGB, and any output other than 3 or 4 components is refused
    // afterwards.
    if (info->jpeg_color_space == JCS_CMYK || info->jpeg_color_space == JCS_YCCK)
        info->out_color_space = JCS_CMYK;
    else
        info->out_color_space = JCS_RGB;
    jpeg_start_decompress(info);
    return true;
}

// Reads every row into pixels (rowBytes per row of out_color_components samples).
bool ReadStep(jpeg_decompress_struct* info, TErrorManager* errors, unsigned char* pixels, size_t rowBytes) {
    if (setjmp(errors->Jump)) return false;
    while (info->output_scanline < info->output_height) {
        // Each call writes at output_scanline × rowBytes, so every row lands in its own place in
        // pixels.
        JSAMPROW row = pixels + static_cast<size_t>(info->output_scanline) * rowBytes;
        jpeg_read_scanlines(info, &row, 1);
    }
    jpeg_finish_decompress(info);
    return true;
}

}  // namespace

bool DecodeJpeg(std::string_view bytes, TRgbPicture& picture, std::string& error) {
    // Fewer than 4 bytes cannot hold a JPEG start marker and header.
    if (bytes.size() < 4) {
        error = "not a JPEG file";
        return false;
    }
    jpeg_decompress_struct info;
    TErrorManager errors;
    // Zeroing leaves Message empty and Damaged false, so the generic text below is used when no
    // handler wrote a message.
    std::memset(&errors, 0, sizeof errors);
    info.err = jpeg_std_error(&errors.Base);
    errors.Base.error_exit = ErrorExit;
    errors.Base.emit_message = EmitMessage;
    jpeg_create_decompress(&info);

    std::vector<uint8_t> samples;
    bool ok = StartStep(&info, &errors, reinterpret_cast<const unsigned char*>(bytes.data()),
                        static_cast<unsigned long>(bytes.size()));
    const int components = ok ? info.output_components : 0;
    if (ok && (components != 3 && components != 4)) {
        ok = false;
        std::snprintf(errors.Message, sizeof errors.Message, "unsupported colour layout");
    }
    // The product is taken in 64 bits so it cannot overflow. For example, 10000 × 10000 =
    // 100,000,000 exceeds 67,108,864 and is refused before anything is allocated.
    if (ok && uint64_t{info.output_width} * info.output_height > MaxJpegPixels) {
        ok = false;
        std::snprintf(errors.Message, sizeof errors.Message, "picture too large (%ux%u)", info.output_width,
                      info.output_height);
    }
    // For example, a 640-pixel-wide RGB picture gives 640 × 3 = 1920 bytes per row.
    const size_t rowBytes = ok ? size_t{info.output_width} * static_cast<size_t>(components) : 0;
    if (ok) {
        samples.resize(rowBytes * info.output_height);
        ok = ReadStep(&info, &errors, samples.data(), rowBytes);
    }
    // After a warning such as a premature end, libjpeg still finishes with filler data; this code
    // counts such output as a failure.
    if (ok && errors.Damaged) {
        ok = false;
        std::snprintf(errors.Message, sizeof errors.Message, "%s", errors.Warning);
    }
    // These values are copied before jpeg_destroy_decompress, which ends the use of info.
    const int width = static_cast<int>(info.output_width);
    const int height = static_cast<int>(info.output_height);
    const bool adobeInverted = info.saw_Adobe_marker;
    jpeg_destroy_decompress(&info);
    if (!ok) {
        error = errors.Message[0] ? errors.Message : "cannot decode the JPEG data";
        return false;
    }

    picture.Width = width;
    picture.Height = height;
    if (components == 3) {
        picture.Pixels = std::move(samples);
        return true;
    }
    // CMYK (Adobe files store it inverted) to RGB.
    picture.Pixels.resize(size_t{static_cast<size_t>(width)} * static_cast<size_t>(height) * 3);
    for (size_t i = 0, o = 0; i < samples.size(); i += 4, o += 3) {
        // Plain CMYK gives R = (255 − C)(255 − K)/255. Adobe files store the inverted values, so
        // their samples are used directly. For example, Adobe C = 255 and K = 128 give 255 × 128 /
        // 255 = 128.
        const unsigned k = adobeInverted ? samples[i + 3] : 255u - samples[i + 3];
        for (size_t c = 0; c < 3; ++c) {
            const unsigned v = adobeInverted ? samples[i + c] : 255u - samples[i + c];
            picture.Pixels[o + c] = static_cast<uint8_t>(v * k / 255u);
        }
    }
    return true;
}

}  // namespace settings
