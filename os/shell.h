#pragma once
// The shell: special folders by CSIDL, folder trees, opening documents, icons, item
// identifier lists and change notifications. Functions that not every Windows has are
// bound at run time and answer as noted when they are missing.
#include <cstdint>
#include <string>

#include "os/handle.h"

namespace os {
inline constexpr int kCsidlDesktop = 0;
inline constexpr int kCsidlPrograms = 2;
inline constexpr int kCsidlStartup = 7;
inline constexpr int kCsidlCommonPrograms = 23;
inline constexpr int kCsidlCommonStartup = 24;
inline constexpr int kCsidlCommonDesktop = 25;
inline constexpr int kCsidlAppData = 26;
inline constexpr int kCsidlCommonAppData = 35;
inline constexpr int kCsidlWindows = 36;
inline constexpr int kCsidlSystem = 37;
inline constexpr int kCsidlProgramFiles = 38;

inline constexpr std::int32_t kSOk = 0;
inline constexpr std::int32_t kSFalse = 1;
inline constexpr std::int32_t kEFail = static_cast<std::int32_t>(0x80004005);

// SHGetFolderPathA / W (no creation flag): an HRESULT; when not bound kSFalse (A) and
// kEFail (W).
std::int32_t SHGetFolderPathA(int csidl, std::string& path);
std::int32_t SHGetFolderPathW(int csidl, std::u16string& path);
// SHCreateDirectoryExA: 0 or a Windows error number (kErrorAlreadyExists, kErrorFileExists,
// kErrorPathNotFound, kErrorBadPathname ...); kEFail when not bound.
std::int32_t SHCreateDirectoryExA(const char* path);

inline constexpr int kSwHide = 0;
inline constexpr int kSwShowNormal = 1;
// ShellExecuteA: above 32 when the shell accepted the request. verb, parameters and
// folder may be none.
std::intptr_t ShellExecuteA(Handle window, const char* verb, const char* file, const char* parameters,
                            const char* folder, int show);

// SHGetFileInfoA with SHGFI_ICON (and SHGFI_OPENICON when openForm): the icon, or 0.
Handle GetFileIcon(const char* path, bool openForm);
// The same for an item identifier list (SHGFI_PIDL).
Handle GetItemListIcon(Handle itemList);
// SHGetSpecialFolderLocation: an HRESULT; -1 when not bound. The list is freed with FreeItemList.
std::int32_t SHGetSpecialFolderLocation(Handle window, int csidl, Handle& itemList);
// SHGetPathFromIDListW; false when not bound.
bool SHGetPathFromIDListW(Handle itemList, std::u16string& path);
void FreeItemList(Handle itemList);
// SHChangeNotifyRegister with one entry; the registration number, 0 on failure or when not bound.
std::uint32_t SHChangeNotifyRegister(Handle window, int sources, std::int32_t events, std::uint32_t message,
                                     Handle itemList, bool recursive);
// false on failure or when not bound.
bool SHChangeNotifyDeregister(std::uint32_t registration);
}  // namespace os
