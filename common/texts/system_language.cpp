#include "common/texts/system_language.h"

#include "common/texts/language_codes.h"
#include "os/locale.h"

namespace {
// Decided once: the tables follow the machine as it was when the program started.
char gSystemCode[4] = {};
}  // namespace

const char* DecideSystemLanguageCode() {
  return LanguageCodeFromAbbrev(os::LocaleAbbrevLangName(os::SystemDefaultLcid()));
}

const char* SystemLanguageCode() {
  if (!gSystemCode[0]) {
    const char* code = DecideSystemLanguageCode();
    for (int i = 0; i < 3; ++i) gSystemCode[i] = code[i];
  }
  return gSystemCode;
}
