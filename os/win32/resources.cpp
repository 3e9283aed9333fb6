#include "os/resources.h"

#include <windows.h>

#include <string>

namespace os {
std::span<const std::uint8_t> FindProgramResource(const char* type, std::uint32_t id) {
  if (!type || id > 0xFFFF) return {};
  std::wstring wideType;
  for (const char* p = type; *p; ++p) wideType.push_back(static_cast<wchar_t>(static_cast<unsigned char>(*p)));
  HMODULE module = ::GetModuleHandleW(nullptr);
  HRSRC info = ::FindResourceW(module, MAKEINTRESOURCEW(id), wideType.c_str());
  if (!info) return {};
  HGLOBAL handle = ::LoadResource(module, info);
  if (!handle) return {};
  const void* bytes = ::LockResource(handle);
  const DWORD size = ::SizeofResource(module, info);
  if (!bytes || size == 0) return {};
  // Resources of a loaded module stay mapped until it unloads: for the executable, for good.
  return {static_cast<const std::uint8_t*>(bytes), size};
}
}  // namespace os
