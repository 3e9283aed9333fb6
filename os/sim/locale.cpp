/*
 * Answers locale questions from a fixed table and one settable default. SetSystemLcid and
 * SystemDefaultLcid share that default, while both name lookups go through Find and depend only on
 * the identifier they are given. An identifier outside the table gives empty names rather than an
 * error.
 */
#include "os/sim/locale.h"

#include "os/locale.h"

namespace {
std::uint32_t gSystemLcid = 1033;

struct LocaleName {
  std::uint32_t lcid;
  const char* abbrev;
  // UTF-16, as many of these names go beyond ASCII; the strings are literals, so the pointers stay
  // valid for the whole run.
  const char16_t* native;  // of the locale's language
};

// The locales a test may pick, with the names Windows gives them. The native names are
// those of the primary language, as LOCALE_SNATIVELANGNAME of a language identifier answers.
constexpr LocaleName kLocales[] = {
    {1025, "ARA", u"العربية"},   {1026, "BGR", u"български"}, {1028, "CHT", u"中文(繁體)"},
    {1029, "CSY", u"čeština"},   {1030, "DAN", u"dansk"},     {1031, "DEU", u"Deutsch"},
    {1032, "ELL", u"Ελληνικά"},  {1033, "ENU", u"English"},   {1035, "FIN", u"suomi"},
    {1036, "FRA", u"français"},  {1038, "HUN", u"magyar"},    {1040, "ITA", u"italiano"},
    {1041, "JPN", u"日本語"},     {1042, "KOR", u"한국어"},      {1043, "NLD", u"Nederlands"},
    {1045, "PLK", u"polski"},    {1046, "PTB", u"português"}, {1048, "ROM", u"română"},
    {1049, "RUS", u"русский"},   {1050, "HRV", u"hrvatski"},  {1051, "SKY", u"slovenčina"},
    {1054, "THA", u"ไทย"},       {1055, "TRK", u"Türkçe"},    {1058, "UKR", u"українська"},
    {1060, "SLV", u"slovenščina"}, {1061, "ETI", u"eesti"},   {1062, "LVI", u"latviešu"},
    {1063, "LTH", u"lietuvių"},  {2052, "CHS", u"中文(简体)"}, {2055, "DES", u"Deutsch"},
    {2057, "ENG", u"English"},   {2064, "ITS", u"italiano"},  {2067, "NLB", u"Nederlands"},
    {2070, "PTG", u"português"}, {2074, "SRL", u"srpski"},    {3076, "ZHH", u"中文(香港特別行政區)"},
    {3082, "ESN", u"español"},   {3084, "FRC", u"français"},  {3098, "SRB", u"српски"},
    {4100, "ZHI", u"中文(新加坡)"}, {4122, "HRB", u"hrvatski"}, {5124, "ZHM", u"中文(澳門特別行政區)"},
};

// Matches the whole identifier, with no fallback to the primary language: 2055 finds its own
// entry, DES, not 1031's DEU, and a bare 7 finds nothing.
const LocaleName* Find(std::uint32_t lcid) {
  for (const LocaleName& l : kLocales)
    if (l.lcid == lcid) return &l;
  return nullptr;
}
}  // namespace

namespace os {
std::uint32_t SystemDefaultLcid() { return gSystemLcid; }

std::string LocaleAbbrevLangName(std::uint32_t lcid) {
  const LocaleName* l = Find(lcid);
  return l ? l->abbrev : "";
}

std::u16string LocaleNativeLangName(std::uint32_t languageId) {
  const LocaleName* l = Find(languageId);
  return l ? l->native : u"";
}
}  // namespace os

namespace os::sim {
// Not checked against the table; SystemDefaultLcid answers an unlisted value too, but its names
// come out empty.
void SetSystemLcid(std::uint32_t lcid) { gSystemLcid = lcid; }
}  // namespace os::sim
