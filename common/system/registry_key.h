#pragma once
// Registry keys and string values by root and path. All names and texts are 8-bit.
#include <cstdint>
#include <string>

#include "os/handle.h"
#include "os/registry.h"

// An open registry key, closed with the object.
class clRegistryKey {
public:
  clRegistryKey() = default;
  explicit clRegistryKey(os::Handle key) : key_(key) {}
  ~clRegistryKey() { Close(); }
  clRegistryKey(clRegistryKey&& other) noexcept : key_(other.key_) { other.key_ = 0; }
  clRegistryKey& operator=(clRegistryKey&& other) noexcept;
  clRegistryKey(const clRegistryKey&) = delete;
  clRegistryKey& operator=(const clRegistryKey&) = delete;

  bool IsOpen() const { return key_ != 0; }
  os::Handle Handle() const { return key_; }
  void Close();

  bool HasValue(const char* name) const;
  // The value as text (REG_SZ or REG_EXPAND_SZ, up to its first zero); empty when it is
  // missing or of another type.
  std::string ReadString(const char* name) const;
  // 0 when the value is gone, whether or not it was there; else the registry's error.
  std::int32_t DeleteValue(const char* name);
  std::uint32_t ValueCount() const;
  // The name of value index; empty past the last.
  std::string ValueName(std::uint32_t index) const;

private:
  os::Handle key_ = 0;
};

enum class RegistryAccess {
  kReadOnly,        // never creates
  kWrite,           // may change values, never creates
  kCreateIfMissing  // creates the key and its parents when missing
};

// The key, or a closed object when it cannot be opened (or created).
clRegistryKey OpenRegistryKey(os::Handle root, const char* path, RegistryAccess access);
// The value's text; empty when the key or the value is missing.
std::string ReadRegistryString(os::Handle root, const char* path, const char* valueName);
// false when the key cannot be opened; true otherwise (a missing value is no error).
bool DeleteRegistryValue(os::Handle root, const char* path, const char* valueName);
// Like DeleteRegistryValue, with the reason: 0 when the value is gone or its key is
// missing, else the registry's error.
std::int32_t DeleteRegistryValueCode(os::Handle root, const char* path, const char* valueName);
// Deletes the key with all its subkeys, deepest first. true when the key is gone (or never
// was); false when some of it stays, and for an empty path, which is never deleted.
bool DeleteRegistryKey(os::Handle root, const char* path);
