#pragma once
// Windows code pages at file boundaries: language files are stored in the code page of their
// language's character set unless they start with a UTF-8 byte-order mark. Inside, all is UTF-8.

#include <string>
#include <string_view>

namespace settings {

// The code page name of a Windows font character set: 238 "CP1250", 204 "CP1251", 186 "CP1257",
// 162 "CP1254", anything else "CP1252".
const char* CodePageOfCharset(int charset);

// The text in UTF-8: without a UTF-8 byte-order mark the bytes are read in codePage; with one the
// mark is dropped and the rest taken as it is. A byte the code page does not define becomes U+FFFD.
std::string ToUtf8(std::string_view bytes, const char* codePage);

}  // namespace settings
