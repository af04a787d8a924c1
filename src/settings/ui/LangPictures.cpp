/*
 * Loads picture files into QImage. The whole file is read first; a .jpg or .jpeg name then goes
 * through the program's JPEG decoder, and any other name through Qt's own format detection. Each
 * loader writes its output image only on success and puts the reason for a failure in an optional
 * error string. The language pictures take their paths from TLM, so they follow its current
 * language code.
 */
#include "settings/ui/LangPictures.h"

#include <cstring>

#include "settings/AtomicFile.h"
#include "settings/JpegDecoder.h"
#include "settings/LangManager.h"

namespace langui {
namespace {

// Compared in lower case, so "photo.JPG" counts as JPEG; the name decides the decoder, not the
// bytes.
bool IsJpegName(const std::filesystem::path& path) {
    const QString extension = QString::fromStdString(path.extension().string()).toLower();
    return extension == u".jpg" || extension == u".jpeg";
}

void SetError(QString* error, const QString& text) {
    if (error) *error = text;
}

}  // namespace

bool DecodeJpegImage(std::string_view bytes, QImage& image, QString* error) {
    settings::TRgbPicture picture;
    std::string message;
    if (!settings::DecodeJpeg(bytes, picture, message)) {
        SetError(error, QString::fromStdString(message));
        return false;
    }
    QImage decoded(picture.Width, picture.Height, QImage::Format_RGB888);
    // A null QImage (failed allocation, or zero width or height) is reported, and image is left
    // unchanged.
    if (decoded.isNull()) {
        SetError(error, QStringLiteral("not enough memory for the picture"));
        return false;
    }
    // The decoded pixels are packed at three bytes each, but QImage scan lines are padded to four
    // bytes, so rows are copied one by one: a width of 5 gives 15 bytes per row inside a 16-byte
    // scan line.
    const size_t rowBytes = static_cast<size_t>(picture.Width) * 3;
    for (int y = 0; y < picture.Height; ++y)
        std::memcpy(decoded.scanLine(y), picture.Pixels.data() + static_cast<size_t>(y) * rowBytes, rowBytes);
    image = std::move(decoded);
    return true;
}

bool LoadPictureFile(const std::filesystem::path& path, QImage& image, QString* error) {
    std::string bytes;
    if (!settings::ReadWholeFile(path, bytes)) {
        SetError(error, QStringLiteral("cannot read ") + QString::fromStdString(path.string()));
        return false;
    }
    if (IsJpegName(path)) return DecodeJpegImage(bytes, image, error);
    QImage other;
    // Qt detects the format from the bytes themselves.
    if (!other.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()))) {
        SetError(error, QStringLiteral("cannot decode ") + QString::fromStdString(path.string()));
        return false;
    }
    image = std::move(other);
    return true;
}

bool LoadLangPicture(const TLM& languages, QImage& picture, std::string_view name,
                     std::string_view extension) {
    // No error string is passed, so callers learn only whether the load succeeded.
    return LoadPictureFile(languages.LangPicturePath(name, extension), picture);
}

bool LoadSharedPicture(const TLM& languages, QImage& picture, std::string_view name,
                       std::string_view extension) {
    return LoadPictureFile(languages.SharedPicturePath(name, extension), picture);
}

}  // namespace langui
