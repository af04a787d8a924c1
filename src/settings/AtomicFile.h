#pragma once
// Whole-file writes that never leave half a file: the bytes go to a temporary file in the target's
// folder, which is then renamed over the target. A failure leaves the old file as it was.

#include <filesystem>
#include <string>
#include <string_view>

namespace settings {

// Writes bytes to path through a temporary file beside it. On failure returns false, removes the
// temporary file and, when error is given, describes the failure there.
bool WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                         std::string* error = nullptr);

// The whole content of a file; false when it cannot be opened or read.
bool ReadWholeFile(const std::filesystem::path& path, std::string& bytes);

}  // namespace settings
