/*
 * Fetches system and remote-access error texts through the bound functions, answering false when
 * the function is absent or yields no text.
 */
#include "os/error_text.h"

#include <windows.h>

#include "os/win32/bindings.h"

namespace os {
bool FormatSystemMessageW(std::uint32_t code, std::u16string& text) {
  const auto format = win32::Bound().formatMessageW;
  if (!format) return false;
  wchar_t* buffer = nullptr;
  // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text and stores its address in
  // buffer, so the pointer's own address is passed, cast to the declared type.
  const DWORD length =
      format(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
             code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
  if (length == 0 || !buffer) return false;
  text.assign(buffer, buffer + length);
  ::LocalFree(buffer);
  return true;
}

bool RasGetErrorStringW(std::uint32_t code, std::u16string& text) {
  const auto function = win32::Bound().rasGetErrorStringW;
  if (!function) return false;
  wchar_t buffer[512] = {};
  if (function(code, buffer, 512) != 0) return false;
  buffer[511] = 0;
  text.assign(buffer, buffer + ::lstrlenW(buffer));
  return !text.empty();
}
}  // namespace os
