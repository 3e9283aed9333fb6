#pragma once
// Thin passages to the shell for the device list: icons, item identifier lists and
// change notifications. Item lists come from the shell and go back with FreeItemList.
#include <cstdint>

#include "base/alloc.h"
#include "os/handle.h"

// The icon of a file or folder (its open form when openForm), or 0; the caller destroys it.
os::Handle GetShellIcon(const char* path, bool openForm);
os::Handle GetItemIcon(os::Handle itemList);
// The special folder's item list, or 0 on failure.
os::Handle GetSpecialFolderLocation(os::Handle window, int csidl);
void FreeItemList(os::Handle itemList);
// A new UTF-16 path buffer of 260 units, or none.
BlockPtr<char16_t> PathFromItemList(os::Handle itemList);
// As SHChangeNotifyRegister with one entry; 0 on failure or when the shell lacks it.
std::uint32_t RegisterShellNotify(os::Handle window, int sources, std::int32_t events, std::uint32_t message,
                                  os::Handle itemList, bool recursive);
bool DeregisterShellNotify(std::uint32_t registration);
