/*
 * Wraps shell calls for folders, icons, item lists and change notices. Some functions come from
 * win32::Bound() and may be null, in which case the wrapper returns its own failure value; the
 * others are called directly. Item lists travel as handles: SHGetSpecialFolderLocation delivers
 * one, several calls accept it, and FreeItemList releases it.
 */
#include "os/shell.h"

#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include "os/win32/bindings.h"

namespace os {
std::int32_t SHGetFolderPathA(int csidl, std::string& path) {
  path.clear();
  const auto function = win32::Bound().shGetFolderPathA;
  // Test the result for S_OK: a missing function gives kSFalse here but kEFail in the wide
  // variant. In both cases path is already empty.
  if (!function) return kSFalse;
  char buffer[MAX_PATH] = {};
  const HRESULT result = function(nullptr, csidl, nullptr, 0, buffer);
  if (result == S_OK) {
    buffer[MAX_PATH - 1] = 0;
    path = buffer;
  }
  return result;
}

std::int32_t SHGetFolderPathW(int csidl, std::u16string& path) {
  path.clear();
  const auto function = win32::Bound().shGetFolderPathW;
  if (!function) return kEFail;
  wchar_t buffer[MAX_PATH] = {};
  const HRESULT result = function(nullptr, csidl, nullptr, 0, buffer);
  if (result == S_OK) {
    buffer[MAX_PATH - 1] = 0;
    path.assign(buffer, buffer + ::lstrlenW(buffer));
  }
  return result;
}

std::int32_t SHCreateDirectoryExA(const char* path) {
  const auto function = win32::Bound().shCreateDirectoryExA;
  if (!function) return kEFail;
  // The shell creates missing parents as well. It answers with Windows error codes, so a folder
  // that exists gives ERROR_ALREADY_EXISTS.
  return function(nullptr, path, nullptr);
}

std::intptr_t ShellExecuteA(Handle window, const char* verb, const char* file, const char* parameters,
                            const char* folder, int show) {
  HINSTANCE result = ::ShellExecuteA(reinterpret_cast<HWND>(window), verb, file, parameters, folder, show);
  // Not a real module handle: values above 32 mean success, lower ones name the error.
  return reinterpret_cast<std::intptr_t>(result);
}

// Gives 0 on failure; otherwise the caller owns the icon and must destroy it.
Handle GetFileIcon(const char* path, bool openForm) {
  SHFILEINFOA info{};
  static_assert(sizeof info == 352, "the shell expects the 352-byte structure");
  UINT flags = SHGFI_ICON | (openForm ? SHGFI_OPENICON : 0);
  if (!::SHGetFileInfoA(path, 0, &info, sizeof info, flags)) return 0;
  return reinterpret_cast<Handle>(info.hIcon);
}

Handle GetItemListIcon(Handle itemList) {
  SHFILEINFOA info{};
  // SHGFI_PIDL makes the shell read the first argument as an item list, although its type is a
  // string.
  if (!::SHGetFileInfoA(reinterpret_cast<LPCSTR>(itemList), 0, &info, sizeof info, SHGFI_ICON | SHGFI_PIDL))
    return 0;
  return reinterpret_cast<Handle>(info.hIcon);
}

std::int32_t SHGetSpecialFolderLocation(Handle window, int csidl, Handle& itemList) {
  const auto function = win32::Bound().shGetSpecialFolderLocation;
  if (!function) return -1;
  LPITEMIDLIST list = nullptr;
  const HRESULT result = function(reinterpret_cast<HWND>(window), csidl, &list);
  // The caller owns the list and passes it to FreeItemList; on failure itemList is unchanged.
  if (result == S_OK) itemList = reinterpret_cast<Handle>(list);
  return result;
}

bool SHGetPathFromIDListW(Handle itemList, std::u16string& path) {
  const auto function = win32::Bound().shGetPathFromIDListW;
  if (!function) return false;
  wchar_t buffer[MAX_PATH] = {};
  if (!function(reinterpret_cast<LPCITEMIDLIST>(itemList), buffer)) return false;
  buffer[MAX_PATH - 1] = 0;
  path.assign(buffer, buffer + ::lstrlenW(buffer));
  return true;
}

void FreeItemList(Handle itemList) { ::CoTaskMemFree(reinterpret_cast<void*>(itemList)); }

std::uint32_t SHChangeNotifyRegister(Handle window, int sources, std::int32_t events, std::uint32_t message,
                                     Handle itemList, bool recursive) {
  const auto function = win32::Bound().shChangeNotifyRegister;
  if (!function) return 0;
  // Watches a single item; recursive extends that to what lies below it. The nonzero id returned
  // is what SHChangeNotifyDeregister takes.
  SHChangeNotifyEntry entry{};
  entry.pidl = reinterpret_cast<LPCITEMIDLIST>(itemList);
  entry.fRecursive = recursive;
  return function(reinterpret_cast<HWND>(window), sources, events, message, 1, &entry);
}

bool SHChangeNotifyDeregister(std::uint32_t registration) {
  const auto function = win32::Bound().shChangeNotifyDeregister;
  return function && function(registration);
}
}  // namespace os
