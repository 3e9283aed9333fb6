#include "common/system/product_registry.h"

#include <cstring>

#include "common/system/os_version.h"
#include "base/path_format.h"
#include "common/system/registry_key.h"
#include "base/text.h"

namespace {
// Registry paths are not file paths; keys may nest deeper than MAX_PATH allows, but none of
// ours comes near this.
constexpr std::size_t kRegistryPathLimit = 1024;

bool EqualNoCaseAscii(const std::string& a, const char* b) {
  const std::size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (std::size_t i = 0; i < n; ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// "Software\TAVK\<component>\Used", or empty for a component that is not a key name.
std::string UsedKeyPath(const char* componentKey) {
  std::string path;
  if (!IsRegistryKeyName(componentKey)) return {};
  FormatBounded(path, kRegistryPathLimit, "%s\\%s\\Used", kMakerKeyPath, componentKey);
  return path;
}

std::string ChildPath(const char* parent, const char* name) {
  std::string path;
  if (!IsRegistryKeyName(name)) return {};
  FormatBounded(path, kRegistryPathLimit, "%s\\%s", parent, name);
  return path;
}
}  // namespace

bool IsRegistryKeyName(const char* name) {
  if (!name || !*name) return false;
  const std::size_t length = std::strlen(name);
  return length <= 255 && std::strchr(name, '\\') == nullptr;
}

BlockPtr<char> DeviceClassDescription(const char* driverKey) {
  if (!driverKey || !*driverKey) return nullptr;
  std::string path;
  const char* classes = IsNtFamily() ? "System\\CurrentControlSet\\Control\\Class"
                                     : "System\\CurrentControlSet\\Services\\Class";
  if (!FormatBounded(path, kRegistryPathLimit, "%s\\%s", classes, driverKey)) return nullptr;
  const std::string text = ReadRegistryString(os::kHkeyLocalMachine, path.c_str(), "DriverDesc");
  return DuplicateText(text.c_str());
}

std::string ServiceKeyPath(const char* serviceName) {
  if (!IsNtFamily()) return {};
  return ChildPath("System\\CurrentControlSet\\Services", serviceName);
}

bool RemoveAutostartValue(const char* valueName) {
  if (!valueName || !*valueName) return false;
  const std::int32_t machine = DeleteRegistryValueCode(os::kHkeyLocalMachine, kRunKeyPath, valueName);
  const std::int32_t user = DeleteRegistryValueCode(os::kHkeyCurrentUser, kRunKeyPath, valueName);
  return machine == 0 && user == 0;
}

std::string ReadUninstallString(const char* productKey) {
  const std::string path = ChildPath(kUninstallKeyPath, productKey);
  if (path.empty()) return {};
  return ReadRegistryString(os::kHkeyLocalMachine, path.c_str(), "UninstallString");
}

bool DeleteUninstallEntry(const char* productKey) {
  const std::string path = ChildPath(kUninstallKeyPath, productKey);
  return !path.empty() && DeleteRegistryKey(os::kHkeyLocalMachine, path.c_str());
}

bool RemoveProductUse(const char* componentKey, const char* productKey) {
  const std::string path = UsedKeyPath(componentKey);
  if (path.empty() || !productKey || !*productKey) return false;
  return DeleteRegistryValueCode(os::kHkeyLocalMachine, path.c_str(), productKey) == 0;
}

bool IsUsedByOthers(const char* componentKey, const char* productKey) {
  const std::string path = UsedKeyPath(componentKey);
  if (path.empty()) return false;
  clRegistryKey key = OpenRegistryKey(os::kHkeyLocalMachine, path.c_str(), RegistryAccess::kReadOnly);
  const std::uint32_t count = key.ValueCount();
  if (count >= 2) return true;
  if (count == 0) return false;
  // Value names compare as the registry compares them: ignoring case.
  return !EqualNoCaseAscii(key.ValueName(0), productKey ? productKey : "");
}

bool DeleteProductKey(const char* keyName) {
  const std::string path = ChildPath(kMakerKeyPath, keyName);
  return !path.empty() && DeleteRegistryKey(os::kHkeyLocalMachine, path.c_str());
}

void RemoveRunAsAdminLayer(const char* executablePath) {
  if (!executablePath || !*executablePath || !IsVistaOrLater()) return;
  if (!Is64BitWindows()) DeleteRegistryValue(os::kHkeyLocalMachine, kLayersKeyPath, executablePath);
  DeleteRegistryValue(os::kHkeyCurrentUser, kLayersKeyPath, executablePath);
}
