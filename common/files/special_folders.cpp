#include "common/files/special_folders.h"

#include <algorithm>
#include <string>

#include "common/system/os_version.h"
#include "base/path_format.h"
#include "base/scratch.h"
#include "os/shell.h"
#include "os/system_info.h"

namespace {
constexpr std::size_t kWindowsFolderLimit = 512;
constexpr std::size_t kWidePathLimit = 1024;

const char16_t* ToScratchW(const std::u16string& text) {
  char16_t* out = ScratchTextW((text.size() + 1) * sizeof(char16_t));
  if (!out) return nullptr;
  std::copy(text.begin(), text.end(), out);
  out[text.size()] = 0;
  return out;
}

std::string WindowsFolder() {
  std::string folder;
  const std::uint32_t length = os::GetWindowsDirectoryA(folder);
  if (length == 0 || length >= kWindowsFolderLimit || folder.empty()) return {};
  return folder;
}

std::string SpecialFolder(int csidl) {
  std::string folder;
  if (os::SHGetFolderPathA(csidl, folder) != os::kSOk || folder.empty() || folder.size() >= kPathLimit) return {};
  return folder;
}
}  // namespace

const char* GetSpecialFolder(int csidl) {
  const std::string folder = SpecialFolder(csidl);
  return folder.empty() ? nullptr : ToScratch(folder);
}

const char16_t* GetSpecialFolderW(int csidl) {
  std::u16string folder;
  if (os::SHGetFolderPathW(csidl, folder) != os::kSOk || folder.empty() || folder.size() >= kWidePathLimit)
    return nullptr;
  return ToScratchW(folder);
}

const char* GetWindowsFolder() {
  const std::string folder = WindowsFolder();
  return folder.empty() ? nullptr : ToScratch(folder);
}

const char16_t* GetWindowsFolderW() {
  if (!IsNtFamily()) return GetSpecialFolderW(os::kCsidlWindows);
  std::u16string folder;
  const std::uint32_t length = os::GetWindowsDirectoryW(folder);
  if (length == 0 || length >= kWidePathLimit || folder.empty()) return nullptr;
  return ToScratchW(folder);
}

char SystemDriveLetter() {
  const std::string folder = WindowsFolder();
  if (folder.empty()) return 0;
  char letter = folder[0];
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
  return (letter >= 'A' && letter <= 'Z') ? letter : 0;
}

const char* GetDriversFolder() {
  std::string drivers;
  bool ok = false;
  if (!IsNtFamily()) {
    const std::string windows = WindowsFolder();
    ok = !windows.empty() && FormatPath(drivers, "%s\\system32\\drivers", windows.c_str());
  } else if (GetOsArch() == kArchX86) {
    const std::string system = SpecialFolder(os::kCsidlSystem);
    ok = !system.empty() && FormatPath(drivers, "%s\\drivers", system.c_str());
  } else if (GetOsArch() == kArchX64 && IsVistaOrLater()) {
    // Sysnative is the 64-bit system folder seen past WOW64's redirection.
    const std::string windows = WindowsFolder();
    ok = !windows.empty() && FormatPath(drivers, "%s\\Sysnative\\drivers", windows.c_str());
  } else if (GetOsArch() == kArchX64) {
    const char* wow64 = GetWow64SystemFolder();
    const std::string folder = wow64 ? wow64 : "";
    ok = !folder.empty() && FormatPath(drivers, "%s\\drivers", folder.c_str());
  }
  return ok ? ToScratch(drivers) : nullptr;
}
