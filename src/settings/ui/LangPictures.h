#pragma once
// Pictures for the windows: JPEG files decoded with libjpeg into QImage, and the language
// manager's per-language and shared pictures.

#include <QImage>
#include <QString>
#include <filesystem>
#include <string_view>

class TLM;

namespace langui {

// Decodes JPEG bytes; false (image unchanged, error set) for damaged data.
bool DecodeJpegImage(std::string_view bytes, QImage& image, QString* error = nullptr);
// A picture file: JPEG through libjpeg, other formats through Qt. False leaves image unchanged.
bool LoadPictureFile(const std::filesystem::path& path, QImage& image, QString* error = nullptr);

// "_<code>_<name><ext>" of the current language; false leaves picture unchanged.
bool LoadLangPicture(const TLM& languages, QImage& picture, std::string_view name,
                     std::string_view extension);
// "__<name><ext>", shared by all languages; false leaves picture unchanged.
bool LoadSharedPicture(const TLM& languages, QImage& picture, std::string_view name,
                       std::string_view extension);

}  // namespace langui
