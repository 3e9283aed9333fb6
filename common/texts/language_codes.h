#pragma once
// The languages the programs know: 3-letter upper-case codes, the resource number of each
// code's table, the Windows language identifier and the GDI character set of its windows.
#include <cstdint>
#include <span>
#include <string_view>

// A code is stored in 4 bytes (3 letters, then zero) and compared as its 3 letters.
struct LanguageInfo {
  std::uint32_t resourceId;  // BINRES resource holding the table
  char code[4];
  std::uint32_t languageId;  // asks the system for the language's own name
  std::uint8_t charset;      // GDI charset: 1 default, 128 Shift-JIS, 129 Hangeul, ...
};

inline constexpr char kTableResourceType[] = "BINRES";

// Every known language, by resource number (21000 English to 21029 Greek).
std::span<const LanguageInfo> KnownLanguages();
// The resource numbers in the order the tables are added, which is the order of the
// language chooser.
std::span<const std::uint32_t> TableLoadOrder();
// The entry of a resource number, or none.
const LanguageInfo* LanguageByResource(std::uint32_t resourceId);

// Exact comparison of the first 3 bytes; none equals nothing.
bool SameLanguageCode(const char* a, const char* b);

// Character set per code; 1 for codes not in the table and for none.
std::uint8_t LanguageCharset(const char* code);
// Windows language identifier per code; 2057 for codes not in the table and for none.
std::uint32_t LanguageId(const char* code);

// The code for a locale's abbreviated language name ("PTB" gives "PTG", "ZHH" gives "CHT"):
// the first of the known prefixes that matches the first three letters, ignoring case;
// "ENG" when none does.
const char* LanguageCodeFromAbbrev(std::string_view abbrev);
