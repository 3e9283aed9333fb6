#include "common/system/os_version.h"

#include <string>

#include "base/path_format.h"
#include "os/file.h"
#include "os/ticks.h"

namespace {
OsDescription gOs;

int ArchOf(std::uint16_t architecture) {
  switch (architecture) {
    case os::kProcessorArchitectureIntel: return kArchX86;
    case os::kProcessorArchitectureAmd64: return kArchX64;
    case os::kProcessorArchitectureIa64: return kArchItanium;
    default: return kArchOther;
  }
}

// Only an administrator (or the 9x family, which has no such check) opens the volume of the
// Windows folder for writing; that decides between direct disk access and the proxy driver.
bool CanOpenSystemVolume() {
  std::string windows;
  if (os::GetWindowsDirectoryA(windows) == 0 || windows.empty()) return false;
  char letter = windows[0];
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
  if (letter < 'A' || letter > 'Z') return false;
  std::string volume;
  if (!FormatPath(volume, "\\\\.\\%c:", letter)) return false;
  const os::Handle handle = os::CreateFileA(volume.c_str(), os::kGenericRead | os::kGenericWrite,
                                            os::kFileShareRead | os::kFileShareWrite, os::kOpenExisting, 0);
  if (handle == os::kInvalidHandle) return false;
  os::CloseHandle(handle);
  return true;
}

void Determine() {
  os::OsVersionInfo version;
  if (!os::GetVersionExA(version, false)) return;
  if (version.platformId == os::kPlatformNt && version.majorVersion >= 4) {
    // The product type is only in the extended record; without it the system counts as a
    // workstation.
    os::OsVersionInfo extended;
    if (os::GetVersionExA(extended, true)) version = extended;
  }
  os::SystemInfo info;
  GetNativeArchInfo(info);
  OsDescription d = DescribeOs(version, info.processorArchitecture);
  if (d.osKind >= kOsWinNt) d.hasVolumeAccess = CanOpenSystemVolume();
  gOs = d;
}

const OsDescription& Os() {
  if (gOs.osKind == kOsUnknown) Determine();
  return gOs;
}
}  // namespace

OsDescription DescribeOs(const os::OsVersionInfo& version, std::uint16_t nativeArchitecture) {
  OsDescription d;
  if (version.platformId == os::kPlatformWindows) {
    if (version.majorVersion != 4) return d;
    d.osKind = version.minorVersion == 0 ? kOsWin95 : version.minorVersion == 10 ? kOsWin98 : kOsWinMe;
    d.osArch = kArchX86;
    return d;
  }
  if (version.platformId != os::kPlatformNt) return d;
  if (version.majorVersion <= 3) {
    d.osKind = kOsWinNt;
    d.osArch = kArchX86;
    return d;
  }
  d.isServer = version.productType == os::kNtServer;
  if (version.majorVersion == 4) {
    d.osKind = kOsWinNt;
    d.osArch = kArchX86;
    return d;
  }
  if (version.majorVersion == 5) {
    if (version.minorVersion == 0) {
      d.osKind = kOsWin2000;
      d.osArch = kArchX86;
      return d;
    }
    d.osKind = (version.minorVersion >= 2 && d.isServer) ? kOsServer2003 : kOsWinXp;
  } else if (version.majorVersion == 6 && version.minorVersion == 0) {
    d.osKind = d.isServer ? kOsServer2008 : kOsVista;
  } else {
    d.osKind = d.isServer ? kOsServer2008 : kOsWin7;
  }
  d.osArch = ArchOf(nativeArchitecture);
  return d;
}

int GetOsKind() { return Os().osKind; }
int GetOsArch() { return Os().osArch; }
bool IsServerOs() { return Os().isServer; }
bool IsNtFamily() { return Os().osKind >= kOsWinNt && Os().osKind <= kOsWin7; }
bool IsVistaOrLater() { return Os().osKind >= kOsVista && Os().osKind <= kOsWin7; }
bool Is64BitWindows() { return Os().osArch == kArchX64 || Os().osArch == kArchItanium; }
bool HasVolumeAccess() { return Os().hasVolumeAccess; }

bool IsSupportedOs() { return IsSupportedOs(Os()); }
const char16_t* GetOsName() { return GetOsName(Os()); }
const OsDescription& GetOsDescription() { return Os(); }

bool IsSupportedOs(const OsDescription& d) {
  if (d.osKind == kOsWin2000) return true;
  return d.osKind >= kOsWinXp && d.osKind <= kOsWin7 && (d.osArch == kArchX86 || d.osArch == kArchX64);
}

const char16_t* GetOsName(const OsDescription& d) {
  struct Names {
    const char16_t* x64;
    const char16_t* ia64;
    const char16_t* plain;
  };
  static constexpr Names kNames[] = {
      {u"Windows XP (x64)", u"Windows XP (ia64)", u"Windows XP"},
      {u"Windows Server 2003 (x64)", u"Windows Server 2003 (ia64)", u"Windows Server 2003"},
      {u"Windows Vista (x64)", u"Windows Vista (ia64)", u"Windows Vista"},
      {u"Windows Server 2008 (x64)", u"Windows Server 2008 (ia64)", u"Windows Server 2008"},
      {u"Windows 7 (x64)", u"Windows 7 (ia64)", u"Windows 7"},
  };
  switch (d.osKind) {
    case kOsWin95: return u"Windows 95";
    case kOsWin98: return u"Windows 98";
    case kOsWinMe: return u"Windows ME";
    case kOsWinNt: return d.isServer ? u"Windows NT Server" : u"Windows NT";
    case kOsWin2000: return d.isServer ? u"Windows 2000 Server" : u"Windows 2000";
    case kOsWinXp:
    case kOsServer2003:
    case kOsVista:
    case kOsServer2008:
    case kOsWin7: {
      const Names& n = kNames[d.osKind - kOsWinXp];
      return d.osArch == kArchX64 ? n.x64 : d.osArch == kArchItanium ? n.ia64 : n.plain;
    }
    default: return u"This Windows version";
  }
}

void RefreshOsDescription() { gOs = OsDescription{}; }

void GetNativeArchInfo(os::SystemInfo& info) {
  if (!os::GetNativeSystemInfo(info)) os::GetSystemInfo(info);
}

const char* GetWow64SystemFolder() {
  std::string folder;
  const std::uint32_t length = os::GetSystemWow64DirectoryA(folder);
  if (length == 0 || length >= 512 || folder.empty()) return nullptr;
  return ToScratch(folder);
}

std::uint32_t GetTickMilliseconds() { return os::TickCount(); }
