/*
 * Asks Windows for the default locale and for language names, which come back empty when the
 * lookup fails.
 */
#include "os/locale.h"

#include <windows.h>

namespace os {
std::uint32_t SystemDefaultLcid() { return ::GetSystemDefaultLCID(); }

std::string LocaleAbbrevLangName(std::uint32_t lcid) {
  char buffer[16] = {};
  // The answer's length includes the terminator; 0 means the locale is unknown.
  if (::GetLocaleInfoA(lcid, LOCALE_SABBREVLANGNAME, buffer, sizeof buffer) <= 0) return {};
  buffer[sizeof buffer - 1] = 0;
  return buffer;
}

std::u16string LocaleNativeLangName(std::uint32_t languageId) {
  // wchar_t has two bytes on Windows, so the UTF-16 answer can be reread as char16_t without
  // conversion.
  static_assert(sizeof(wchar_t) == sizeof(char16_t));
  wchar_t buffer[512] = {};
  if (::GetLocaleInfoW(languageId, LOCALE_SNATIVELANGNAME, buffer, 512) <= 0) return {};
  buffer[511] = 0;
  return std::u16string(reinterpret_cast<const char16_t*>(buffer));
}
}  // namespace os
