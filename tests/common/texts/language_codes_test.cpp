// Language codes: the locale decision table, the per-code facts and the fixed table order.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "common/texts/language_codes.h"
#include "common/texts/system_language.h"
#include "os/sim/locale.h"

namespace {
TEST(LanguageCodes, LocaleAbbreviationsDecideTheCode) {
  const struct {
    const char* abbrev;
    const char* code;
  } cases[] = {
      {"ENU", "ENG"}, {"ENG", "ENG"}, {"PTB", "PTG"}, {"PTG", "PTG"}, {"ZHH", "CHT"}, {"ZHM", "CHT"},
      {"ZHI", "CHS"}, {"CHT", "CHT"}, {"CHS", "CHS"}, {"ITS", "ITA"}, {"ITA", "ITA"}, {"JPN", "JPN"},
      {"KOR", "KOR"}, {"RUS", "RUS"}, {"UKR", "UKR"}, {"ELL", "ELL"}, {"TRK", "TRK"}, {"THA", "THA"},
      // Two-letter prefixes take every country of the language.
      {"DEU", "DEU"}, {"DES", "DEU"}, {"DEA", "DEU"}, {"FRA", "FRA"}, {"FRC", "FRA"}, {"FRB", "FRA"},
      {"ESN", "ESN"}, {"ESP", "ESN"}, {"ESM", "ESN"}, {"ARA", "ARA"}, {"ARE", "ARA"},
      // Croatian, Dutch and Serbian have several abbreviations.
      {"HRB", "HRV"}, {"HRV", "HRV"}, {"NLB", "NLD"}, {"NLD", "NLD"},
      {"SRB", "SRB"}, {"SRL", "SRB"}, {"SRN", "SRB"}, {"SRS", "SRB"},
      {"HUN", "HUN"}, {"ETI", "ETI"}, {"LVI", "LVI"}, {"LTH", "LTH"}, {"CSY", "CSY"}, {"SKY", "SKY"},
      {"SLV", "SLV"}, {"ROM", "ROM"}, {"BGR", "BGR"}, {"PLK", "PLK"}, {"DAN", "DAN"},
      // Case is ignored; only three letters count; no match is English.
      {"deu", "DEU"}, {"ptb", "PTG"}, {"JPNX", "JPN"}, {"FIN", "ENG"}, {"SVE", "ENG"}, {"NOR", "ENG"},
      {"", "ENG"}, {"D", "ENG"}, {"JP", "ENG"},
  };
  for (const auto& c : cases) EXPECT_STREQ(LanguageCodeFromAbbrev(c.abbrev), c.code) << c.abbrev;
}

TEST(LanguageCodes, CharsetAndLanguageIdPerCode) {
  const struct {
    const char* code;
    std::uint32_t id;
    std::uint8_t charset;
  } cases[] = {
      {"ENG", 1033, 1},  {"CHT", 1028, 136}, {"CHS", 2052, 134}, {"JPN", 1041, 128}, {"KOR", 1042, 129},
      {"RUS", 1049, 204}, {"TRK", 1055, 162}, {"THA", 1054, 222}, {"ARA", 1025, 178}, {"ELL", 1032, 161},
      {"PLK", 1045, 238}, {"SRB", 3098, 238}, {"ESN", 3082, 1},   {"PTG", 2070, 1},
      // Not the sets one might expect: Hungarian and Estonian default, Latvian 238.
      {"HUN", 1038, 1},  {"ETI", 1061, 1},   {"LVI", 1062, 238}, {"UKR", 1058, 238},
      // Unknown codes.
      {"FIN", 2057, 1},  {"XYZ", 2057, 1},   {"", 2057, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LanguageId(c.code), c.id) << c.code;
    EXPECT_EQ(LanguageCharset(c.code), c.charset) << c.code;
  }
  EXPECT_EQ(LanguageId(nullptr), 2057u);
  EXPECT_EQ(LanguageCharset(nullptr), 1);
}

TEST(LanguageCodes, ResourceNumbersAndLoadOrderCoverTheThirtyCodes) {
  std::set<std::uint32_t> ids;
  std::set<std::string> codes;
  for (const LanguageInfo& l : KnownLanguages()) {
    ids.insert(l.resourceId);
    codes.insert(l.code);
    EXPECT_EQ(std::string(l.code).size(), 3u);
  }
  EXPECT_EQ(ids.size(), 30u);
  EXPECT_EQ(codes.size(), 30u);
  EXPECT_EQ(*ids.begin(), 21000u);
  EXPECT_EQ(*ids.rbegin(), 21029u);
  EXPECT_STREQ(LanguageByResource(21013)->code, "RUS");
  EXPECT_STREQ(LanguageByResource(21008)->code, "ITA");
  EXPECT_EQ(LanguageByResource(21030), nullptr);

  const std::vector<std::uint32_t> order(TableLoadOrder().begin(), TableLoadOrder().end());
  EXPECT_EQ(std::set<std::uint32_t>(order.begin(), order.end()), ids);
  ASSERT_EQ(order.size(), 30u);
  // Italian sits before French, Russian late, Greek last.
  EXPECT_EQ(order[5], 21008u);
  EXPECT_EQ(order[6], 21005u);
  EXPECT_EQ(order[23], 21013u);
  EXPECT_EQ(order[29], 21029u);
}

TEST(LanguageCodes, CodesCompareAsThreeBytes) {
  EXPECT_TRUE(SameLanguageCode("ENG", "ENG"));
  EXPECT_TRUE(SameLanguageCode("ENGX", "ENG"));
  EXPECT_FALSE(SameLanguageCode("eng", "ENG"));
  EXPECT_FALSE(SameLanguageCode("EN", "ENG"));
  EXPECT_FALSE(SameLanguageCode(nullptr, "ENG"));
}

class SystemLocale : public ::testing::Test {
protected:
  ~SystemLocale() override { os::sim::SetSystemLcid(1033); }
};

TEST_F(SystemLocale, TheSystemDefaultLocaleDecidesTheCode) {
  const struct {
    std::uint32_t lcid;
    const char* code;
  } cases[] = {
      {1033, "ENG"}, {2057, "ENG"}, {1041, "JPN"}, {1046, "PTG"}, {3076, "CHT"}, {5124, "CHT"},
      {4100, "CHS"}, {2064, "ITA"}, {3084, "FRA"}, {2055, "DEU"}, {1049, "RUS"}, {2074, "SRB"},
      {1035, "ENG"},  // Finnish: no table of its own
      {0x7777, "ENG"},  // a locale the system does not know
  };
  for (const auto& c : cases) {
    os::sim::SetSystemLcid(c.lcid);
    EXPECT_STREQ(DecideSystemLanguageCode(), c.code) << c.lcid;
  }
}

TEST_F(SystemLocale, TheSystemCodeIsDecidedOncePerProcess) {
  const char* first = SystemLanguageCode();
  const std::string code = first;
  EXPECT_EQ(code.size(), 3u);
  os::sim::SetSystemLcid(code == "JPN" ? 1049 : 1041);
  EXPECT_EQ(SystemLanguageCode(), first);
  EXPECT_EQ(std::string(SystemLanguageCode()), code);
}
}  // namespace
