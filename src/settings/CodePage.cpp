/*
 * Turns language-file bytes into UTF-8. A Windows font character set picks the code page name, and
 * the conversion goes through the Windows API on Windows and through iconv elsewhere. A leading
 * UTF-8 mark skips conversion altogether.
 */
#include "settings/CodePage.h"

#include <array>
#include <cerrno>
#include <cstdlib>

#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>
#endif

namespace settings {
namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

struct TCharsetCodePage {
    int Charset;
    const char* CodePage;
};
constexpr std::array<TCharsetCodePage, 4> kCodePages{{
    {238, "CP1250"},  // Central European
    {204, "CP1251"},  // Cyrillic
    {186, "CP1257"},  // Baltic
    {162, "CP1254"},  // Turkish
}};

#ifdef _WIN32
unsigned WindowsCodePage(const char* name) {
    // "CP1251" gives 1251 from the digits after "CP"; a name without that prefix gives CP_UTF8.
    return name[0] == 'C' && name[1] == 'P' ? static_cast<unsigned>(std::atoi(name + 2)) : CP_UTF8;
}

// Each step makes two calls, the first sizing the buffer and the second filling it, through a wide
// string. Empty input returns early, and bad is unused here.
std::string Convert(std::string_view in, unsigned from, unsigned to, std::string_view bad) {
    if (in.empty()) return {};
    const int wide = MultiByteToWideChar(from, 0, in.data(), static_cast<int>(in.size()), nullptr, 0);
    std::wstring w(static_cast<size_t>(wide), L'\0');
    MultiByteToWideChar(from, 0, in.data(), static_cast<int>(in.size()), w.data(), wide);
    const int narrow = WideCharToMultiByte(to, 0, w.data(), wide, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(narrow), '\0');
    WideCharToMultiByte(to, 0, w.data(), wide, out.data(), narrow, nullptr, nullptr);
    (void)bad;
    return out;
}
#else
// Converts with iconv; an input sequence that cannot be converted is skipped (one byte) and
// replaced by bad.
std::string Convert(std::string_view in, const char* from, const char* to, std::string_view bad) {
    iconv_t cd = iconv_open(to, from);
    // If iconv cannot convert between these names, the bytes come back unconverted.
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(in);
    std::string out;
    std::array<char, 1024> buffer;
    char* input = const_cast<char*>(in.data());
    size_t inputLeft = in.size();
    while (inputLeft > 0) {
        char* output = buffer.data();
        size_t outputLeft = buffer.size();
        const size_t result = iconv(cd, &input, &inputLeft, &output, &outputLeft);
        // Whatever iconv produced is kept before its result is checked. That includes E2BIG, where
        // the full buffer is flushed and the loop runs again with an empty one.
        out.append(buffer.data(), buffer.size() - outputLeft);
        if (result != static_cast<size_t>(-1)) continue;
        if (errno == E2BIG) continue;
        // EILSEQ or EINVAL: a byte or character without a mapping, or a cut sequence.
        out.append(bad);
        // Skipping a single byte means each byte of a bad sequence gets its own replacement; the
        // empty call then resets the conversion state.
        ++input;
        --inputLeft;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    iconv_close(cd);
    return out;
}
#endif

}  // namespace

// Linear search of the four entries; the first matching charset wins.
const char* CodePageOfCharset(int charset) {
    for (const auto& entry : kCodePages)
        if (entry.Charset == charset) return entry.CodePage;
    return "CP1252";
}

std::string ToUtf8(std::string_view bytes, const char* codePage) {
    // Text after the mark is returned as it is, without checking that it is valid UTF-8.
    if (bytes.substr(0, kUtf8Mark.size()) == kUtf8Mark) return std::string(bytes.substr(kUtf8Mark.size()));
#ifdef _WIN32
    return Convert(bytes, WindowsCodePage(codePage), CP_UTF8, kReplacement);
#else
    return Convert(bytes, codePage, "UTF-8", kReplacement);
#endif
}

}  // namespace settings
