#include "common/texts/language_codes.h"

#include <cstring>

namespace {
constexpr LanguageInfo kLanguages[] = {
    {21000, "ENG", 1033, 1},   {21001, "CHT", 1028, 136}, {21002, "CHS", 2052, 134},
    {21003, "JPN", 1041, 128}, {21004, "KOR", 1042, 129}, {21005, "FRA", 1036, 1},
    {21006, "DEU", 1031, 1},   {21007, "ESN", 3082, 1},   {21008, "ITA", 1040, 1},
    {21009, "PTG", 2070, 1},   {21010, "TRK", 1055, 162}, {21011, "PLK", 1045, 238},
    {21012, "THA", 1054, 222}, {21013, "RUS", 1049, 204}, {21014, "NLD", 1043, 1},
    {21015, "ARA", 1025, 178}, {21016, "DAN", 1030, 1},   {21017, "LVI", 1062, 238},
    // Estonian and Hungarian keep the default set, and Latvian takes 238 rather than Baltic.
    {21018, "ETI", 1061, 1},   {21019, "HUN", 1038, 1},   {21020, "CSY", 1029, 238},
    {21021, "LTH", 1063, 238}, {21022, "HRV", 1050, 238}, {21023, "SRB", 3098, 238},
    {21024, "SLV", 1060, 238}, {21025, "ROM", 1048, 238}, {21026, "SKY", 1051, 238},
    {21027, "BGR", 1026, 238}, {21028, "UKR", 1058, 238}, {21029, "ELL", 1032, 161},
};

constexpr std::uint32_t kLoadOrder[] = {
    21000, 21001, 21002, 21003, 21004, 21008, 21005, 21006, 21007, 21009,
    21017, 21018, 21019, 21020, 21021, 21022, 21023, 21024, 21025, 21011,
    21014, 21016, 21026, 21013, 21027, 21010, 21012, 21015, 21028, 21029,
};

struct AbbrevPrefix {
  const char* prefix;  // two letters compare only two
  const char* code;
};

// Searched in this order; the first match wins.
constexpr AbbrevPrefix kPrefixes[] = {
    {"AR", "ARA"},  {"ES", "ESN"},  {"KOR", "KOR"}, {"ROM", "ROM"}, {"BGR", "BGR"}, {"ETI", "ETI"},
    {"LTH", "LTH"}, {"SKY", "SKY"}, {"CHT", "CHT"}, {"FR", "FRA"},  {"LVI", "LVI"}, {"SLV", "SLV"},
    {"CHS", "CHS"}, {"HRB", "HRV"}, {"NLB", "NLD"}, {"SRB", "SRB"}, {"CSY", "CSY"}, {"HRV", "HRV"},
    {"NLD", "NLD"}, {"SRL", "SRB"}, {"DAN", "DAN"}, {"HUN", "HUN"}, {"PLK", "PLK"}, {"SRN", "SRB"},
    {"DE", "DEU"},  {"ITA", "ITA"}, {"PTB", "PTG"}, {"SRS", "SRB"}, {"ELL", "ELL"}, {"ITS", "ITA"},
    {"PTG", "PTG"}, {"THA", "THA"}, {"ENG", "ENG"}, {"JPN", "JPN"}, {"RUS", "RUS"}, {"TRK", "TRK"},
    {"UKR", "UKR"}, {"ZHH", "CHT"}, {"ZHI", "CHS"}, {"ZHM", "CHT"},
};

const LanguageInfo* FindCode(const char* code) {
  if (!code) return nullptr;
  for (const LanguageInfo& l : kLanguages)
    if (SameLanguageCode(l.code, code)) return &l;
  return nullptr;
}

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
}  // namespace

std::span<const LanguageInfo> KnownLanguages() { return kLanguages; }
std::span<const std::uint32_t> TableLoadOrder() { return kLoadOrder; }

const LanguageInfo* LanguageByResource(std::uint32_t resourceId) {
  for (const LanguageInfo& l : kLanguages)
    if (l.resourceId == resourceId) return &l;
  return nullptr;
}

bool SameLanguageCode(const char* a, const char* b) {
  if (!a || !b) return false;
  // Both are at least 4 bytes (or end earlier in a zero that the other must share).
  for (int i = 0; i < 3; ++i) {
    if (a[i] != b[i]) return false;
    if (a[i] == 0) return true;
  }
  return true;
}

std::uint8_t LanguageCharset(const char* code) {
  const LanguageInfo* l = FindCode(code);
  return l ? l->charset : 1;
}

std::uint32_t LanguageId(const char* code) {
  const LanguageInfo* l = FindCode(code);
  return l ? l->languageId : 2057;
}

const char* LanguageCodeFromAbbrev(std::string_view abbrev) {
  const std::string_view letters = abbrev.substr(0, 3);
  for (const AbbrevPrefix& p : kPrefixes) {
    const std::size_t n = std::strlen(p.prefix);
    if (letters.size() < n) continue;
    bool match = true;
    for (std::size_t i = 0; i < n && match; ++i) match = Upper(letters[i]) == p.prefix[i];
    if (match) return p.code;
  }
  return "ENG";
}
