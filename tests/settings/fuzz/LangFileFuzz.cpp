// Fuzz target over the parsers of the language folder: the first input byte chooses a language
// file (loaded into windows that have every control) or a JPEG picture. Whatever the bytes, no
// crash, and a rejected file leaves the loaded texts as they were.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "settings/JpegDecoder.h"
#include "settings/LangManager.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

class AllControls final : public ILangWindows {
public:
    bool HasWindow(std::string_view window) override { return window != "FormInjTest"; }
    void SetCaption(std::string_view, const std::string&) override {}
    void SetCharset(std::string_view, int) override {}
    bool SetHint(std::string_view, std::string_view control, const std::string&) override {
        Check(!control.empty());
        return true;
    }
    bool SetText(std::string_view, std::string_view control, const std::string&) override {
        Check(!control.empty());
        return true;
    }
    void SetStatusFieldCharset(int) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] & 1) {
        settings::TRgbPicture picture;
        std::string error;
        if (settings::DecodeJpeg(bytes, picture, error))
            Check(picture.Pixels.size() == static_cast<size_t>(picture.Width) * picture.Height * 3);
        else
            Check(!error.empty() && picture.Pixels.empty());
        return 0;
    }
    static const char* const codes[] = {"PL", "EN", "RU", "LT", "TR", "XX"};
    AllControls windows;
    TLM lm;
    lm.FileVersion = "3.0.3.3";
    lm.Windows = &windows;
    Check(lm.LoadLanguageData("EN", "_EN.lang", "FileVersion=3.0.3.3\r\nstrKeep=kept\r\n"));
    const bool loaded = lm.LoadLanguageData(codes[(data[0] >> 1) % 6], "_X.lang", bytes);
    if (!loaded) Check(lm.LangText("strKeep") == "kept" && lm.CurrentCode() == "EN");
    (void)lm.LangText("strComError");
    (void)lm.LangHintDetail("LblOdcVbat");
    return 0;
}
