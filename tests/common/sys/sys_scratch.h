#pragma once
// Scratch places for tests that run against the simulated machine and against Windows
// alike: a folder under the temporary folder and a key under HKEY_CURRENT_USER, each
// removed again with everything the test registered in it.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "common/system/registry_key.h"
#include "os/file.h"
#include "os/registry.h"

namespace systest {
inline std::string UniqueName(const char* prefix) {
  static std::random_device random;
  return std::string(prefix) + std::to_string(random() % 1000000000u);
}

class ScratchFolder {
public:
  ScratchFolder() {
    std::string temp;
    EXPECT_TRUE(os::GetTempPathA(temp));
    if (!temp.empty() && temp.back() != '\\') temp += '\\';
    path_ = temp + UniqueName("kv-sys-");
    EXPECT_TRUE(os::CreateDirectoryA(path_.c_str())) << path_;
  }
  ~ScratchFolder() {
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) Remove(*it);
    Remove(path_);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::string& path() const { return path_; }
  // The path of name in the folder, removed at the end (files and folders alike; register
  // parents before what they hold).
  std::string Add(const std::string& name) {
    entries_.push_back(path_ + "\\" + name);
    return entries_.back();
  }
  // Writes a file with the given bytes.
  std::string AddFile(const std::string& name, const std::string& bytes) {
    const std::string file = Add(name);
    WriteFile(file, bytes);
    return file;
  }
  static void WriteFile(const std::string& file, const std::string& bytes) {
    const os::Handle h = os::CreateFileA(file.c_str(), os::kGenericWrite, 0, os::kCreateAlways, 0);
    ASSERT_NE(h, os::kInvalidHandle) << file;
    std::uint32_t done = 0;
    EXPECT_TRUE(os::WriteFile(h, bytes.data(), static_cast<std::uint32_t>(bytes.size()), done));
    os::CloseHandle(h);
  }

private:
  static void Remove(const std::string& path) {
    const std::uint32_t attributes = os::GetFileAttributesA(path.c_str());
    if (attributes == os::kInvalidFileAttributes) return;
    os::SetFileAttributesA(path.c_str(), os::kFileAttributeNormal);
    if (attributes & os::kFileAttributeDirectory)
      os::RemoveDirectoryA(path.c_str());
    else
      os::DeleteFileA(path.c_str());
  }

  std::string path_;
  std::vector<std::string> entries_;
};

inline bool FileExists(const std::string& path) {
  const std::uint32_t attributes = os::GetFileAttributesA(path.c_str());
  return attributes != os::kInvalidFileAttributes && !(attributes & os::kFileAttributeDirectory);
}
inline bool FolderExists(const std::string& path) {
  const std::uint32_t attributes = os::GetFileAttributesA(path.c_str());
  return attributes != os::kInvalidFileAttributes && (attributes & os::kFileAttributeDirectory);
}

inline std::string ReadFileText(const std::string& path) {
  const os::Handle h = os::CreateFileA(path.c_str(), os::kGenericRead, os::kFileShareRead, os::kOpenExisting, 0);
  if (h == os::kInvalidHandle) return {};
  std::string text;
  char buffer[512];
  std::uint32_t done = 0;
  while (os::ReadFile(h, buffer, sizeof buffer, done) && done) text.append(buffer, done);
  os::CloseHandle(h);
  return text;
}

// Sets a string value (with its terminator), creating the key.
inline void SetString(os::Handle root, const std::string& path, const char* name, const std::string& value) {
  clRegistryKey key = OpenRegistryKey(root, path.c_str(), RegistryAccess::kCreateIfMissing);
  ASSERT_TRUE(key.IsOpen()) << path;
  ASSERT_EQ(os::RegSetValueExA(key.Handle(), name, os::kRegSz, reinterpret_cast<const std::uint8_t*>(value.c_str()),
                               static_cast<std::uint32_t>(value.size() + 1)),
            0);
}

inline bool KeyExists(os::Handle root, const std::string& path, std::uint32_t extraAccess = 0) {
  os::Handle key = 0;
  if (os::RegOpenKeyExA(root, path.c_str(), os::kKeyRead | extraAccess, key) != 0) return false;
  os::RegCloseKey(key);
  return true;
}

// A key of the test's own, deleted with everything under it at the end.
class ScratchKey {
public:
  ScratchKey(os::Handle root, const std::string& parent) : root_(root), path_(parent + "\\" + UniqueName("KvTest")) {}
  ~ScratchKey() { DeleteRegistryKey(root_, path_.c_str()); }
  ScratchKey(const ScratchKey&) = delete;
  ScratchKey& operator=(const ScratchKey&) = delete;
  const std::string& path() const { return path_; }
  std::string name() const { return path_.substr(path_.rfind('\\') + 1); }

private:
  os::Handle root_;
  std::string path_;
};
}  // namespace systest
