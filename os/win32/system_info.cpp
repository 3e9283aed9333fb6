/*
 * Fetches the Windows version, processor data and system folders from Win32 and hands them on in
 * portable types. Two of the functions are reached through pointers in win32::Bound(), which can
 * be null and are tested before use. The folder queries share Folder, which turns a failed call or
 * an overlong path into an empty string and 0.
 */
#include "os/system_info.h"

#include <windows.h>

#include "os/win32/bindings.h"

namespace os {
namespace {
void Copy(const SYSTEM_INFO& from, SystemInfo& to) {
  to.processorArchitecture = from.wProcessorArchitecture;
  to.pageSize = from.dwPageSize;
  to.numberOfProcessors = from.dwNumberOfProcessors;
  to.processorLevel = from.wProcessorLevel;
  to.processorRevision = from.wProcessorRevision;
}

// The folder functions answer the needed size when the buffer is too small.
template <class Char, class F>
std::uint32_t Folder(F function, std::basic_string<Char>& path) {
  Char buffer[520];
  const UINT length = function(buffer, 520);
  // The length leaves out the terminator, so 519 is the longest path that fits. A result of 520 or
  // more is a needed size, and the buffer then holds no path to copy.
  if (length == 0 || length >= 520) {
    path.clear();
    return 0;
  }
  path.assign(buffer, length);
  return length;
}
}  // namespace

bool GetVersionExA(OsVersionInfo& info, bool extended) {
  OSVERSIONINFOEXA v{};
  // The size tells the system which of the two structures it was given. The short one is the
  // beginning of the long one, so the same variable and cast serve both.
  v.dwOSVersionInfoSize = extended ? sizeof(OSVERSIONINFOEXA) : sizeof(OSVERSIONINFOA);
  if (!::GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&v))) return false;
  // Reset only after success: a failed call leaves the caller's values as they were.
  info = OsVersionInfo{};
  info.majorVersion = v.dwMajorVersion;
  info.minorVersion = v.dwMinorVersion;
  info.buildNumber = v.dwBuildNumber;
  info.platformId = v.dwPlatformId;
  // Ends the text inside the array, so the assignment below cannot read past it.
  v.szCSDVersion[sizeof v.szCSDVersion - 1] = 0;
  info.csdVersion = v.szCSDVersion;
  // Without extended the system fills no service pack, suite or product fields, and they keep
  // their defaults.
  if (extended) {
    info.servicePackMajor = v.wServicePackMajor;
    info.servicePackMinor = v.wServicePackMinor;
    info.suiteMask = v.wSuiteMask;
    info.productType = v.wProductType;
  }
  return true;
}

void GetSystemInfo(SystemInfo& info) {
  SYSTEM_INFO s{};
  ::GetSystemInfo(&s);
  info = SystemInfo{};
  Copy(s, info);
}

bool GetNativeSystemInfo(SystemInfo& info) {
  const auto native = win32::Bound().getNativeSystemInfo;
  if (!native) return false;
  SYSTEM_INFO s{};
  native(&s);
  info = SystemInfo{};
  Copy(s, info);
  return true;
}

std::uint32_t GetWindowsDirectoryA(std::string& path) { return Folder<char>(::GetWindowsDirectoryA, path); }

std::uint32_t GetWindowsDirectoryW(std::u16string& path) {
  std::wstring wide;
  const std::uint32_t length = Folder<wchar_t>(::GetWindowsDirectoryW, wide);
  // wchar_t has 16 bits on Windows, so copying unit by unit keeps the UTF-16 text unchanged.
  path.assign(wide.begin(), wide.end());
  return length;
}

std::uint32_t GetSystemDirectoryA(std::string& path) { return Folder<char>(::GetSystemDirectoryA, path); }

std::uint32_t GetSystemWow64DirectoryA(std::string& path) {
  const auto wow64 = win32::Bound().getSystemWow64DirectoryA;
  if (!wow64) {
    // Same answer as a failed folder call; LastError tells the caller why.
    path.clear();
    ::SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return 0;
  }
  return Folder<char>(wow64, path);
}
}  // namespace os
