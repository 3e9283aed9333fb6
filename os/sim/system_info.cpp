/*
 * Answers version, processor and system-folder queries from the one Machine that TheMachine()
 * returns, keeping no state of its own. The folder queries replace the caller's string and return
 * its length without a terminator.
 */
#include "os/system_info.h"

#include "os/sim/sim_detail.h"

namespace os {
bool GetVersionExA(OsVersionInfo& info, bool extended) {
  const sim::Machine& m = sim::TheMachine();
  info = m.version;
  // The plain OSVERSIONINFO has no such fields, so the caller must not see their values.
  if (!extended) {
    info.servicePackMajor = info.servicePackMinor = info.suiteMask = 0;
    info.productType = 0;
  }
  return true;
}

void GetSystemInfo(SystemInfo& info) {
  const sim::Machine& m = sim::TheMachine();
  info = SystemInfo{};
  // A 32-bit process under WOW64 is told it runs on an x86.
  info.processorArchitecture = sim::IsWow64() ? kProcessorArchitectureIntel : m.nativeArchitecture;
  info.pageSize = 4096;
  info.numberOfProcessors = 2;
  info.processorLevel = 6;
}

bool GetNativeSystemInfo(SystemInfo& info) {
  const sim::Machine& m = sim::TheMachine();
  // Acts as a system that lacks this call; info stays untouched.
  if (!m.hasNativeSystemInfo) return false;
  GetSystemInfo(info);
  // GetSystemInfo reports x86 under WOW64, so the native architecture is put back.
  info.processorArchitecture = m.nativeArchitecture;
  return true;
}

std::uint32_t GetWindowsDirectoryA(std::string& path) {
  path = sim::TheMachine().windowsFolder;
  return static_cast<std::uint32_t>(path.size());
}

std::uint32_t GetWindowsDirectoryW(std::u16string& path) {
  path = sim::detail::Utf8ToUtf16(sim::TheMachine().windowsFolder);
  return static_cast<std::uint32_t>(path.size());
}

std::uint32_t GetSystemDirectoryA(std::string& path) {
  const sim::Machine& m = sim::TheMachine();
  path = m.windowsFolder + (m.version.platformId == kPlatformNt ? "\\system32" : "\\SYSTEM");
  return static_cast<std::uint32_t>(path.size());
}

std::uint32_t GetSystemWow64DirectoryA(std::string& path) {
  const sim::Machine& m = sim::TheMachine();
  // Outside WOW64 there is no such folder: the answer is 0 with an empty path.
  if (!sim::IsWow64() || !m.hasNativeSystemInfo) {
    path.clear();
    SetLastError(kErrorCallNotImplemented);
    return 0;
  }
  path = m.windowsFolder + "\\SysWOW64";
  return static_cast<std::uint32_t>(path.size());
}
}  // namespace os
