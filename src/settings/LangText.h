#pragma once
// Texts by key. Every user-visible message is fetched by its key ("strComError"); the loaded
// language answers, else the built-in (Polish) text of the caller is used. The language manager
// installs itself as the provider.

#include <functional>
#include <optional>
#include <string>

namespace lang {

using Provider = std::function<std::optional<std::string>(const std::string& key)>;

void SetProvider(Provider provider);

// The current language's text of key, or builtIn when the language has none.
std::string Text(const std::string& key, const std::string& builtIn);
// Whether the current language has a text for key.
bool Has(const std::string& key);

}  // namespace lang
