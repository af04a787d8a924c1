/*
 * Keeps one program-wide provider in a function-local static; Text asks it first and falls back to
 * the caller's built-in text, and Has reports whether it answers.
 */
#include "settings/LangText.h"

namespace lang {
namespace {
Provider& Current() {
    static Provider provider;
    return provider;
}
}  // namespace

void SetProvider(Provider provider) { Current() = std::move(provider); }

std::string Text(const std::string& key, const std::string& builtIn) {
    if (Current())
        if (auto text = Current()(key)) return *text;
    return builtIn;
}

bool Has(const std::string& key) { return Current() && Current()(key).has_value(); }

}  // namespace lang
