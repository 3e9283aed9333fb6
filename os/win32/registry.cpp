/*
 * Forwards to the ANSI registry functions and returns their error codes unchanged, so 0 is success
 * and GetLastError plays no part. ToKey translates each incoming handle. Keys delivered by
 * RegOpenKeyExA or RegCreateKeyExA belong to the caller, who ends them with RegCloseKey.
 */
#include "os/registry.h"

#include <windows.h>

#include <vector>

namespace os {
namespace {
// The two root constants are mapped by value; any other handle is an HKEY carried as a number.
HKEY ToKey(Handle key) {
  if (key == kHkeyLocalMachine) return HKEY_LOCAL_MACHINE;
  if (key == kHkeyCurrentUser) return HKEY_CURRENT_USER;
  return reinterpret_cast<HKEY>(key);
}
}  // namespace

std::int32_t RegOpenKeyExA(Handle parent, const char* subKey, std::uint32_t access, Handle& key) {
  HKEY opened = nullptr;
  const LONG result = ::RegOpenKeyExA(ToKey(parent), subKey, 0, access, &opened);
  // On failure key keeps the caller's earlier value.
  if (result == ERROR_SUCCESS) key = reinterpret_cast<Handle>(opened);
  return result;
}

std::int32_t RegCreateKeyExA(Handle parent, const char* subKey, std::uint32_t access, Handle& key, bool* created) {
  HKEY opened = nullptr;
  DWORD disposition = 0;
  const LONG result = ::RegCreateKeyExA(ToKey(parent), subKey, 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr,
                                        &opened, &disposition);
  if (result == ERROR_SUCCESS) {
    key = reinterpret_cast<Handle>(opened);
    if (created) *created = disposition == REG_CREATED_NEW_KEY;
  }
  return result;
}

std::int32_t RegCloseKey(Handle key) { return ::RegCloseKey(ToKey(key)); }

std::int32_t RegQueryValueExA(Handle key, const char* name, std::uint32_t* type, std::uint8_t* data,
                              std::uint32_t* size) {
  // size enters as the capacity of data and leaves as the byte count. Null data asks for the size
  // alone; a buffer too small gives ERROR_MORE_DATA with the size needed.
  DWORD t = 0, s = size ? *size : 0;
  const LONG result = ::RegQueryValueExA(ToKey(key), name, nullptr, &t, data, size ? &s : nullptr);
  if (type) *type = t;
  if (size) *size = s;
  return result;
}

std::int32_t RegSetValueExA(Handle key, const char* name, std::uint32_t type, const std::uint8_t* data,
                            std::uint32_t size) {
  return ::RegSetValueExA(ToKey(key), name, 0, type, data, size);
}

std::int32_t RegDeleteValueA(Handle key, const char* name) { return ::RegDeleteValueA(ToKey(key), name); }

// Windows refuses a key that still has subkeys, so they must be deleted first.
std::int32_t RegDeleteKeyA(Handle parent, const char* subKey) { return ::RegDeleteKeyA(ToKey(parent), subKey); }

std::int32_t RegEnumKeyExA(Handle key, std::uint32_t index, std::string& name) {
  // Key names have at most 255 characters, plus the terminator.
  char buffer[256];
  DWORD length = sizeof buffer;
  const LONG result = ::RegEnumKeyExA(ToKey(key), index, buffer, &length, nullptr, nullptr, nullptr, nullptr);
  if (result == ERROR_SUCCESS) name.assign(buffer, length);
  return result;
}

std::int32_t RegEnumValueA(Handle key, std::uint32_t index, std::string& name) {
  // Value names may reach 16383 characters, plus the terminator, hence the heap.
  std::vector<char> buffer(16384);
  DWORD length = static_cast<DWORD>(buffer.size());
  const LONG result = ::RegEnumValueA(ToKey(key), index, buffer.data(), &length, nullptr, nullptr, nullptr, nullptr);
  if (result == ERROR_SUCCESS) name.assign(buffer.data(), length);
  return result;
}

std::int32_t RegQueryInfoKeyA(Handle key, std::uint32_t* subKeys, std::uint32_t* values) {
  DWORD keys = 0, count = 0;
  const LONG result = ::RegQueryInfoKeyA(ToKey(key), nullptr, nullptr, nullptr, &keys, nullptr, nullptr, &count,
                                         nullptr, nullptr, nullptr, nullptr);
  // Both counts are written after a failure too.
  if (subKeys) *subKeys = keys;
  if (values) *values = count;
  return result;
}
}  // namespace os
