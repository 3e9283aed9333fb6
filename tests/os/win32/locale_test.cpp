/*
 * Checks the locale functions against Windows itself: abbreviated and native language names for
 * fixed language numbers, an empty string for an unknown one, and a system language that is in the
 * program's own list.
 */
#include "os/locale.h"

#include <gtest/gtest.h>

#include "common/texts/language_codes.h"
#include "common/texts/system_language.h"

TEST(Win32Locale, AbbreviatedNamesAreTheSystems) {
  EXPECT_EQ(os::LocaleAbbrevLangName(1033), "ENU");
  EXPECT_EQ(os::LocaleAbbrevLangName(1041), "JPN");
  EXPECT_EQ(os::LocaleAbbrevLangName(1046), "PTB");
  EXPECT_EQ(os::LocaleAbbrevLangName(3076), "ZHH");
  // 2055 is Swiss German, which the mapping folds into plain German.
  EXPECT_EQ(LanguageCodeFromAbbrev(os::LocaleAbbrevLangName(2055)), std::string("DEU"));
  EXPECT_EQ(os::LocaleAbbrevLangName(0x7777), "");
}

TEST(Win32Locale, NativeNamesComeInUtf16) {
  EXPECT_EQ(os::LocaleNativeLangName(1041), u"日本語");
  EXPECT_EQ(os::LocaleNativeLangName(1031), u"Deutsch");
  EXPECT_EQ(os::LocaleNativeLangName(1042), u"한국어");
  EXPECT_EQ(os::LocaleNativeLangName(0x7777), u"");
}

TEST(Win32Locale, TheSystemLocaleGivesAKnownCode) {
  EXPECT_NE(os::SystemDefaultLcid(), 0u);
  const char* code = DecideSystemLanguageCode();
  bool known = false;
  // Any listed language passes, since the result depends on the computer.
  for (const LanguageInfo& l : KnownLanguages()) known = known || SameLanguageCode(l.code, code);
  EXPECT_TRUE(known) << code;
}
