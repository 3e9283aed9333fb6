#include "common/system/registry_key.h"

#include <vector>

namespace {
// Windows nests keys at most 512 deep; a deeper walk could only come from a cycle.
constexpr int kMaxKeyDepth = 512;
// Larger string values are not settings of ours; refusing them bounds the allocation.
constexpr std::uint32_t kMaxStringBytes = 1 << 20;

bool DeleteTree(os::Handle root, const std::string& path, int depth) {
  if (depth > kMaxKeyDepth) return false;
  os::Handle key = 0;
  const std::int32_t opened = os::RegOpenKeyExA(root, path.c_str(), os::kKeyRead | os::kDelete, key);
  if (opened == static_cast<std::int32_t>(os::kErrorFileNotFound)) return true;
  if (opened == 0) {
    // A subkey that cannot be deleted is stepped over, so the walk always ends.
    std::uint32_t index = 0;
    std::string name;
    while (os::RegEnumKeyExA(key, index, name) == 0) {
      if (!DeleteTree(root, path + "\\" + name, depth + 1)) ++index;
    }
    os::RegCloseKey(key);
  }
  const std::int32_t deleted = os::RegDeleteKeyA(root, path.c_str());
  return deleted == 0 || deleted == static_cast<std::int32_t>(os::kErrorFileNotFound);
}
}  // namespace

clRegistryKey& clRegistryKey::operator=(clRegistryKey&& other) noexcept {
  if (this != &other) {
    Close();
    key_ = other.key_;
    other.key_ = 0;
  }
  return *this;
}

void clRegistryKey::Close() {
  if (key_) os::RegCloseKey(key_);
  key_ = 0;
}

bool clRegistryKey::HasValue(const char* name) const {
  std::uint32_t type = 0, size = 0;
  return key_ && os::RegQueryValueExA(key_, name, &type, nullptr, &size) == 0;
}

std::string clRegistryKey::ReadString(const char* name) const {
  if (!key_) return {};
  // The value may change between the size query and the read; a second round covers that.
  for (int attempt = 0; attempt < 2; ++attempt) {
    std::uint32_t type = 0, size = 0;
    if (os::RegQueryValueExA(key_, name, &type, nullptr, &size) != 0) return {};
    if ((type != os::kRegSz && type != os::kRegExpandSz) || size > kMaxStringBytes) return {};
    if (size == 0) return {};
    std::vector<std::uint8_t> data(size + 1, 0);
    std::uint32_t got = size;
    const std::int32_t read = os::RegQueryValueExA(key_, name, &type, data.data(), &got);
    if (read == static_cast<std::int32_t>(os::kErrorMoreData)) continue;
    if (read != 0 || got > size) return {};
    // A stored string need not end with its zero.
    std::size_t length = 0;
    while (length < got && data[length]) ++length;
    return std::string(reinterpret_cast<const char*>(data.data()), length);
  }
  return {};
}

std::int32_t clRegistryKey::DeleteValue(const char* name) {
  if (!key_) return static_cast<std::int32_t>(os::kErrorInvalidHandle);
  const std::int32_t result = os::RegDeleteValueA(key_, name);
  return result == static_cast<std::int32_t>(os::kErrorFileNotFound) ? 0 : result;
}

std::uint32_t clRegistryKey::ValueCount() const {
  std::uint32_t values = 0;
  if (!key_ || os::RegQueryInfoKeyA(key_, nullptr, &values) != 0) return 0;
  return values;
}

std::string clRegistryKey::ValueName(std::uint32_t index) const {
  std::string name;
  if (!key_ || os::RegEnumValueA(key_, index, name) != 0) return {};
  return name;
}

clRegistryKey OpenRegistryKey(os::Handle root, const char* path, RegistryAccess access) {
  if (!path) return {};
  os::Handle key = 0;
  std::int32_t result = 0;
  switch (access) {
    case RegistryAccess::kReadOnly: result = os::RegOpenKeyExA(root, path, os::kKeyRead, key); break;
    case RegistryAccess::kWrite: result = os::RegOpenKeyExA(root, path, os::kKeyRead | os::kKeySetValue, key); break;
    case RegistryAccess::kCreateIfMissing:
      result = os::RegCreateKeyExA(root, path, os::kKeyRead | os::kKeyWrite, key, nullptr);
      break;
  }
  return result == 0 ? clRegistryKey(key) : clRegistryKey();
}

std::string ReadRegistryString(os::Handle root, const char* path, const char* valueName) {
  return OpenRegistryKey(root, path, RegistryAccess::kReadOnly).ReadString(valueName);
}

bool DeleteRegistryValue(os::Handle root, const char* path, const char* valueName) {
  clRegistryKey key = OpenRegistryKey(root, path, RegistryAccess::kWrite);
  if (!key.IsOpen()) return false;
  key.DeleteValue(valueName);
  return true;
}

std::int32_t DeleteRegistryValueCode(os::Handle root, const char* path, const char* valueName) {
  if (!path) return static_cast<std::int32_t>(os::kErrorInvalidParameter);
  os::Handle handle = 0;
  const std::int32_t opened = os::RegOpenKeyExA(root, path, os::kKeyRead | os::kKeySetValue, handle);
  if (opened == static_cast<std::int32_t>(os::kErrorFileNotFound)) return 0;
  if (opened != 0) return opened;
  clRegistryKey key(handle);
  return key.DeleteValue(valueName);
}

bool DeleteRegistryKey(os::Handle root, const char* path) {
  if (!path || !*path) return false;
  std::string trimmed(path);
  while (!trimmed.empty() && trimmed.back() == '\\') trimmed.pop_back();
  while (!trimmed.empty() && trimmed.front() == '\\') trimmed.erase(trimmed.begin());
  if (trimmed.empty()) return false;
  return DeleteTree(root, trimmed, 0);
}
