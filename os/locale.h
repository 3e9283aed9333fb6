#pragma once
// The system's locale, as the language tables need it: which language the machine speaks
// and what a language calls itself.
#include <cstdint>
#include <string>

namespace os {
// The system default locale identifier (not the user's: the tables follow the machine).
std::uint32_t SystemDefaultLcid();
// The locale's abbreviated language name ("ENU", "DEU", "CHT"); empty when the system
// knows none.
std::string LocaleAbbrevLangName(std::uint32_t lcid);
// The language's name in itself ("Deutsch", u"日本語") for a language identifier; empty
// when the system knows none.
std::u16string LocaleNativeLangName(std::uint32_t languageId);
}  // namespace os
