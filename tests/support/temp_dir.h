#pragma once
// Per-test scratch folders and access to the fixture scripts.
#include <filesystem>
#include <string>

namespace kvtest {
// A fresh folder under the system's temporary folder, removed when the object goes.
class TempDir {
public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
  std::filesystem::path path_;
};

// The source tree (for fixture scripts), from KV_SOURCE_DIR.
std::filesystem::path SourceDir();
// Runs a shell command; returns its exit status (-1 when it could not run).
int Run(const std::string& command);
// True when every named program is on PATH; tests that need outside tools skip otherwise.
bool HaveTools(std::initializer_list<const char*> programs);
}  // namespace kvtest
