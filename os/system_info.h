#pragma once
// Which Windows this is: the version record, the processor, the system folders.
#include <cstdint>
#include <string>

namespace os {
inline constexpr std::uint32_t kPlatformWin32s = 0;
inline constexpr std::uint32_t kPlatformWindows = 1;  // the 9x family
inline constexpr std::uint32_t kPlatformNt = 2;

inline constexpr std::uint8_t kNtWorkstation = 1;
inline constexpr std::uint8_t kNtDomainController = 2;
inline constexpr std::uint8_t kNtServer = 3;

inline constexpr std::uint16_t kProcessorArchitectureIntel = 0;
inline constexpr std::uint16_t kProcessorArchitectureIa64 = 6;
inline constexpr std::uint16_t kProcessorArchitectureAmd64 = 9;
inline constexpr std::uint16_t kProcessorArchitectureUnknown = 0xFFFF;

// OSVERSIONINFOEXA. The basic record leaves the service-pack, suite and product fields 0.
struct OsVersionInfo {
  std::uint32_t majorVersion = 0;
  std::uint32_t minorVersion = 0;
  std::uint32_t buildNumber = 0;
  std::uint32_t platformId = 0;
  std::string csdVersion;  // "Service Pack 1"
  std::uint16_t servicePackMajor = 0;
  std::uint16_t servicePackMinor = 0;
  std::uint16_t suiteMask = 0;
  std::uint8_t productType = 0;
};

// SYSTEM_INFO, the fields anyone reads.
struct SystemInfo {
  std::uint16_t processorArchitecture = 0;
  std::uint32_t pageSize = 0;
  std::uint32_t numberOfProcessors = 0;
  std::uint16_t processorLevel = 0;
  std::uint16_t processorRevision = 0;
};

// GetVersionExA with the basic (extended false) or the extended record.
bool GetVersionExA(OsVersionInfo& info, bool extended);
// GetSystemInfo: the processor as this (32-bit) process sees it.
void GetSystemInfo(SystemInfo& info);
// GetNativeSystemInfo: the machine's own processor; false when this Windows has no such
// function (before XP), and the caller falls back to GetSystemInfo.
bool GetNativeSystemInfo(SystemInfo& info);

// The folder functions answer the length without terminator, 0 on failure.
std::uint32_t GetWindowsDirectoryA(std::string& path);
std::uint32_t GetWindowsDirectoryW(std::u16string& path);
std::uint32_t GetSystemDirectoryA(std::string& path);
// 0 with kErrorCallNotImplemented on 32-bit Windows and where the function is missing.
std::uint32_t GetSystemWow64DirectoryA(std::string& path);
}  // namespace os
