#pragma once
// The registry, with the semantics and result codes of the Advapi32 functions of the
// same names: every call answers 0 or a Windows error number (LONG-style; LastError is
// not used). A 32-bit program on 64-bit Windows sees the 32-bit view of
// HKEY_LOCAL_MACHINE\Software (Wow6432Node) unless it asks for kKeyWow64_64Key.
#include <cstdint>
#include <string>

#include "os/handle.h"

namespace os {
inline constexpr Handle kHkeyCurrentUser = 0x80000001;
inline constexpr Handle kHkeyLocalMachine = 0x80000002;

inline constexpr std::uint32_t kKeyQueryValue = 0x0001;
inline constexpr std::uint32_t kKeySetValue = 0x0002;
inline constexpr std::uint32_t kKeyCreateSubKey = 0x0004;
inline constexpr std::uint32_t kKeyEnumerateSubKeys = 0x0008;
inline constexpr std::uint32_t kKeyWow64_64Key = 0x0100;
inline constexpr std::uint32_t kKeyRead = 0x20019;
inline constexpr std::uint32_t kKeyWrite = 0x20006;
inline constexpr std::uint32_t kKeyAllAccess = 0xF003F;
inline constexpr std::uint32_t kDelete = 0x10000;

inline constexpr std::uint32_t kRegNone = 0;
inline constexpr std::uint32_t kRegSz = 1;
inline constexpr std::uint32_t kRegExpandSz = 2;
inline constexpr std::uint32_t kRegBinary = 3;
inline constexpr std::uint32_t kRegDword = 4;
inline constexpr std::uint32_t kRegMultiSz = 7;

std::int32_t RegOpenKeyExA(Handle parent, const char* subKey, std::uint32_t access, Handle& key);
// created (optional) tells whether the key is new.
std::int32_t RegCreateKeyExA(Handle parent, const char* subKey, std::uint32_t access, Handle& key,
                             bool* created);
std::int32_t RegCloseKey(Handle key);
// With data none only the type and size are asked; a value larger than *size answers
// kErrorMoreData with the needed size. Strings come with the terminator they were stored with.
std::int32_t RegQueryValueExA(Handle key, const char* name, std::uint32_t* type, std::uint8_t* data,
                              std::uint32_t* size);
std::int32_t RegSetValueExA(Handle key, const char* name, std::uint32_t type, const std::uint8_t* data,
                            std::uint32_t size);
std::int32_t RegDeleteValueA(Handle key, const char* name);
// Deletes a key that has no subkeys (a key with subkeys: kErrorAccessDenied).
std::int32_t RegDeleteKeyA(Handle parent, const char* subKey);
// Subkeys and values by index; kErrorNoMoreItems past the last.
std::int32_t RegEnumKeyExA(Handle key, std::uint32_t index, std::string& name);
std::int32_t RegEnumValueA(Handle key, std::uint32_t index, std::string& name);
std::int32_t RegQueryInfoKeyA(Handle key, std::uint32_t* subKeys, std::uint32_t* values);
}  // namespace os
