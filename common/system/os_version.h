#pragma once
// Which Windows the program runs on, decided once per process, and the services that
// depend on it.
#include <cstdint>

#include "base/alloc.h"
#include "os/system_info.h"

// osKind values.
inline constexpr int kOsUnknown = -1;
inline constexpr int kOsWin95 = 0;
inline constexpr int kOsWin98 = 1;
inline constexpr int kOsWinMe = 2;
inline constexpr int kOsWinNt = 3;
inline constexpr int kOsWin2000 = 4;
inline constexpr int kOsWinXp = 5;
inline constexpr int kOsServer2003 = 6;
inline constexpr int kOsVista = 7;
inline constexpr int kOsServer2008 = 8;
inline constexpr int kOsWin7 = 9;
// osArch values.
inline constexpr int kArchOther = -1;
inline constexpr int kArchX86 = 0;
inline constexpr int kArchX64 = 1;
inline constexpr int kArchItanium = 2;

struct OsDescription {
  int osKind = kOsUnknown;
  int osArch = kArchOther;
  bool isServer = false;         // VER_NT_SERVER; domain controllers do not count
  bool hasVolumeAccess = true;   // the system volume opens for reading and writing
};

// The classification of a version record (the extended one on the NT family from 4.0 on)
// and the machine's native processor architecture; hasVolumeAccess is left true.
OsDescription DescribeOs(const os::OsVersionInfo& version, std::uint16_t nativeArchitecture);

int GetOsKind();
int GetOsArch();
bool IsServerOs();
bool IsNtFamily();
bool IsVistaOrLater();
bool Is64BitWindows();
bool HasVolumeAccess();
// Windows 2000 on any processor; XP to 7 and their servers on x86 and x64.
bool IsSupportedOs();
bool IsSupportedOs(const OsDescription& description);
// "Windows XP (x64)", ...; "This Windows version" when it is not determined.
const char16_t* GetOsName();
const char16_t* GetOsName(const OsDescription& description);
// The description of this system (decided on first use).
const OsDescription& GetOsDescription();
// Decides the system again on its next query. The description is otherwise kept for the
// process; tests use this after changing the simulated machine.
void RefreshOsDescription();

// GetNativeSystemInfo, or GetSystemInfo where this Windows lacks it.
void GetNativeArchInfo(os::SystemInfo& info);
// The WOW64 system folder (at most 512 characters) in the 8-bit scratch buffer, or none.
const char* GetWow64SystemFolder();
// Milliseconds since the system started.
std::uint32_t GetTickMilliseconds();
