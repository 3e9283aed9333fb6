#pragma once
// The volumes of tests/fixtures/make_volumes.sh, made once per test program, and the
// numbers the tools' reports give.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <regex>
#include <string>

#include "tests/support/partition_dump.h"
#include "tests/support/temp_dir.h"

namespace kvtest {

inline bool HaveVolumeTools() {
  return HaveTools({"mkfs.fat", "fsck.fat", "mkntfs", "mkfs.exfat", "truncate"});
}

// The folder holding the volumes; null when the tools are missing or the script failed.
inline const std::filesystem::path* ToolVolumes() {
  static TempDir* dir = nullptr;
  static bool tried = false;
  if (!tried) {
    tried = true;
    if (HaveVolumeTools()) {
      dir = new TempDir;  // removed at exit by its static owner below
      static std::unique_ptr<TempDir> owner(dir);
      const std::string script = (SourceDir() / "tests/fixtures/make_volumes.sh").string();
      if (Run("bash '" + script + "' '" + dir->path().string() + "'") != 0) dir = nullptr;
    }
  }
  return dir != nullptr ? &dir->path() : nullptr;
}

// The first number the pattern's group captures in text.
inline std::optional<std::uint64_t> ReportNumber(const std::string& text, const std::string& pattern) {
  std::smatch m;
  if (!std::regex_search(text, m, std::regex(pattern)) || m.size() < 2) return std::nullopt;
  return std::stoull(m[1].str());
}

inline std::string ReadText(const std::filesystem::path& path) {
  const auto bytes = ReadFileBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace kvtest
