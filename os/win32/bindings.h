#pragma once
// The one place that binds the system functions not every Windows has. Libraries are
// loaded by their full path in the system folder, so that no copy planted next to the
// program or in the current folder is ever taken; modules of the process-wide bindings
// stay loaded until the process ends.
#include <windows.h>
#include <shlobj.h>

namespace os::win32 {
static_assert(sizeof(wchar_t) == 2, "the Windows layer needs UTF-16 wchar_t");

bool Is9xFamily();
// LoadLibrary of "<system folder>\<name>"; none when it is missing.
HMODULE LoadSystemLibrary(const char* name);

using GetNativeSystemInfoFn = void(WINAPI*)(LPSYSTEM_INFO);
using GetSystemWow64DirectoryAFn = UINT(WINAPI*)(LPSTR, UINT);
using SHGetFolderPathAFn = HRESULT(WINAPI*)(HWND, int, HANDLE, DWORD, LPSTR);
using SHGetFolderPathWFn = HRESULT(WINAPI*)(HWND, int, HANDLE, DWORD, LPWSTR);
using SHCreateDirectoryExAFn = int(WINAPI*)(HWND, LPCSTR, const SECURITY_ATTRIBUTES*);
using SHGetSpecialFolderLocationFn = HRESULT(WINAPI*)(HWND, int, LPITEMIDLIST*);
using SHGetPathFromIDListWFn = BOOL(WINAPI*)(LPCITEMIDLIST, LPWSTR);
using SHChangeNotifyRegisterFn = ULONG(WINAPI*)(HWND, int, LONG, UINT, int, const SHChangeNotifyEntry*);
using SHChangeNotifyDeregisterFn = BOOL(WINAPI*)(ULONG);
using SetSecurityDescriptorControlFn = BOOL(WINAPI*)(PSECURITY_DESCRIPTOR, SECURITY_DESCRIPTOR_CONTROL,
                                                     SECURITY_DESCRIPTOR_CONTROL);
using RasGetErrorStringWFn = DWORD(WINAPI*)(UINT, LPWSTR, DWORD);
using FormatMessageWFn = DWORD(WINAPI*)(DWORD, LPCVOID, DWORD, DWORD, LPWSTR, DWORD, va_list*);
// Provider handles are ULONG_PTR, so no cryptography header is needed.
using RtlGenRandomFn = BOOLEAN(WINAPI*)(PVOID, ULONG);
using CryptAcquireContextAFn = BOOL(WINAPI*)(ULONG_PTR*, LPCSTR, LPCSTR, DWORD, DWORD);
using CryptGenRandomFn = BOOL(WINAPI*)(ULONG_PTR, DWORD, BYTE*);
using CryptReleaseContextFn = BOOL(WINAPI*)(ULONG_PTR, DWORD);

// Resolved on first use; a member is none when this Windows lacks the function.
struct BoundFunctions {
  GetNativeSystemInfoFn getNativeSystemInfo = nullptr;
  GetSystemWow64DirectoryAFn getSystemWow64DirectoryA = nullptr;
  SHGetFolderPathAFn shGetFolderPathA = nullptr;
  SHGetFolderPathWFn shGetFolderPathW = nullptr;
  SHCreateDirectoryExAFn shCreateDirectoryExA = nullptr;
  SHGetSpecialFolderLocationFn shGetSpecialFolderLocation = nullptr;
  SHGetPathFromIDListWFn shGetPathFromIDListW = nullptr;
  SHChangeNotifyRegisterFn shChangeNotifyRegister = nullptr;
  SHChangeNotifyDeregisterFn shChangeNotifyDeregister = nullptr;
  SetSecurityDescriptorControlFn setSecurityDescriptorControl = nullptr;
  RasGetErrorStringWFn rasGetErrorStringW = nullptr;
  FormatMessageWFn formatMessageW = nullptr;  // the Unicode layer's on the 9x family
  RtlGenRandomFn rtlGenRandom = nullptr;      // from XP on; before it the provider below
  CryptAcquireContextAFn cryptAcquireContextA = nullptr;
  CryptGenRandomFn cryptGenRandom = nullptr;
  CryptReleaseContextFn cryptReleaseContext = nullptr;
};
const BoundFunctions& Bound();

using CmRelationFn = DWORD(WINAPI*)(PDWORD, DWORD, ULONG);
using CmLocateDevNodeAFn = DWORD(WINAPI*)(PDWORD, LPSTR, ULONG);
using CmGetDeviceIdSizeFn = DWORD(WINAPI*)(PULONG, DWORD, ULONG);
using CmGetDeviceIdAFn = DWORD(WINAPI*)(DWORD, PSTR, ULONG, ULONG);
using CmRequestDeviceEjectAFn = DWORD(WINAPI*)(DWORD, PULONG, LPSTR, ULONG, ULONG);
using CmSubTreeFn = DWORD(WINAPI*)(DWORD, ULONG);
using CmGetRegistryPropertyAFn = DWORD(WINAPI*)(DWORD, ULONG, PULONG, PVOID, PULONG, ULONG);

// The configuration manager's functions while it is bound.
struct ConfigManagerFunctions {
  HMODULE module = nullptr;
  CmLocateDevNodeAFn locateDevNodeA = nullptr;
  CmRelationFn getChild = nullptr;
  CmRelationFn getSibling = nullptr;
  CmRelationFn getParent = nullptr;
  CmGetDeviceIdSizeFn getDeviceIdSize = nullptr;
  CmGetDeviceIdAFn getDeviceIdA = nullptr;
  CmRequestDeviceEjectAFn requestDeviceEjectA = nullptr;
  CmSubTreeFn queryRemoveSubTree = nullptr;
  CmSubTreeFn removeSubTree = nullptr;
  CmGetRegistryPropertyAFn getRegistryPropertyA = nullptr;
};
// SETUPAPI.DLL on the NT family, CFGMGR32.DLL on the 9x family.
bool BindConfigManagerModule(bool ntFamily);
void UnbindConfigManagerModule();
const ConfigManagerFunctions& ConfigManager();
}  // namespace os::win32
