#pragma once
// The registry entries of the installed product that the programs read or remove: the
// uninstall entry, the autostart values, the maker's keys with the shared driver's usage
// marker, the compatibility layer and the description of a device class.
#include <string>

#include "base/alloc.h"

inline constexpr char kUninstallKeyPath[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
inline constexpr char kRunKeyPath[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr char kMakerKeyPath[] = "Software\\TAVK";
inline constexpr char kLayersKeyPath[] = "Software\\Microsoft\\Windows NT\\CurrentVersion\\AppCompatFlags\\Layers";
inline constexpr char kProductKey[] = "Kestovar";

// Key names taken into a path must be one key: not empty, no backslash. A name that is
// not would make a removal climb to the parent key (an empty product key would delete
// the whole uninstall list), so every operation below refuses it.
bool IsRegistryKeyName(const char* name);

// "DriverDesc" of the device class key of a driver key ("{guid}\0000"), newly allocated;
// none when the key or the value is missing or empty.
BlockPtr<char> DeviceClassDescription(const char* driverKey);
// "System\CurrentControlSet\Services\<name>" on the NT family; empty on the 9x family
// and for a name that is not a key name.
std::string ServiceKeyPath(const char* serviceName);
// Deletes the Run value of that name under HKEY_LOCAL_MACHINE, then HKEY_CURRENT_USER;
// false when the registry refused either (a missing value or key is no error).
bool RemoveAutostartValue(const char* valueName);
// "UninstallString" of the product's uninstall entry, or empty.
std::string ReadUninstallString(const char* productKey);
bool DeleteUninstallEntry(const char* productKey);
// Deletes the product's value from Software\TAVK\<component>\Used.
bool RemoveProductUse(const char* componentKey, const char* productKey);
// Whether any product other than productKey still has a value in the component's Used key.
bool IsUsedByOthers(const char* componentKey, const char* productKey);
// Deletes Software\TAVK\<keyName> with everything under it.
bool DeleteProductKey(const char* keyName);
// Deletes the compatibility value named by the executable's path (Vista on): only under
// HKEY_CURRENT_USER on 64-bit Windows, else under HKEY_LOCAL_MACHINE and then
// HKEY_CURRENT_USER. Nothing for an empty path or an older Windows.
void RemoveRunAsAdminLayer(const char* executablePath);
