#pragma once
// The volumes of tests/fixtures/make_fat_trees.sh, made once per test program, and what
// the system's FAT tools (mkfs.fat, fsck.fat, mtools, and The Sleuth Kit where present)
// tell about a volume image: its layout, its tree, its files' clusters.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/engine/volume/tool_volumes.h"
#include "tests/support/fsck_fat_report.h"
#include "tests/support/partition_dump.h"
#include "tests/support/temp_dir.h"

namespace kvtest {

inline const char* kMtoolsEnv = "LC_ALL=C.UTF-8 MTOOLS_SKIP_CHECK=1 PATH=$PATH:/usr/sbin:/sbin ";

inline bool HaveFatTools() { return HaveTools({"mkfs.fat", "fsck.fat", "mcopy", "mdir", "mshowfat", "mattrib", "truncate", "dd"}); }
inline bool HaveSleuthKit() { return HaveTools({"fls"}); }

inline std::string Quoted(const std::string& text) {
  std::string out = "'";
  for (const char c : text) {
    if (c == '\'') out += "'\\''"; else out += c;
  }
  return out + "'";
}

// The folder holding the volumes; null when the tools are missing or the script failed.
inline const std::filesystem::path* FatTrees() {
  static std::unique_ptr<TempDir> dir;
  static bool tried = false;
  if (!tried) {
    tried = true;
    if (HaveFatTools()) {
      auto made = std::make_unique<TempDir>();
      const std::string script = (SourceDir() / "tests/fixtures/make_fat_trees.sh").string();
      if (Run("bash " + Quoted(script) + " " + Quoted(made->path().string())) == 0) dir = std::move(made);
    }
  }
  return dir ? &dir->path() : nullptr;
}

// Layout numbers as fsck.fat -v reports them.
struct FatReport {
  std::uint64_t fatStart = 0;   // bytes
  std::uint64_t dataStart = 0;  // bytes
  std::uint64_t clusterBytes = 0;
  std::uint64_t fatBits = 0;
  std::uint64_t rootStart = 0;  // bytes; FAT12/16
  std::uint64_t rootEntries = 0;
  std::uint64_t dataClusters = 0;
  bool ok = false;
};

inline FatReport ReadFatReport(const std::filesystem::path& image) {
  const std::string text = RunCapture(std::string(kMtoolsEnv) + "fsck.fat -n -v " + Quoted(image.string()));
  FatReport r;
  const auto fat = ReportNumber(text, R"(First FAT starts at byte (\d+))");
  const auto data = ReportNumber(text, R"(Data area starts at byte (\d+))");
  const auto cluster = ReportNumber(text, R"((\d+) bytes per cluster)");
  const auto bits = ReportNumber(text, R"((\d+) bit entries)");
  const auto root = ReportNumber(text, R"(Root directory starts at byte (\d+))");
  if (!fat || !data || !cluster || !bits) return r;
  r.fatStart = *fat, r.dataStart = *data, r.clusterBytes = *cluster, r.fatBits = *bits;
  r.rootStart = root.value_or(0);
  r.rootEntries = ReportNumber(text, R"((\d+) root directory entries)").value_or(0);
  r.dataClusters = ReportNumber(text, R"((\d+) data clusters)").value_or(0);
  r.ok = true;
  return r;
}

// fsck.fat -n: exit status 0 and nothing but its summary; report gets its whole output.
inline bool FsckClean(const std::filesystem::path& image, std::string* report = nullptr) {
  int status = -1;
  const std::string text = RunCapture(std::string(kMtoolsEnv) + "fsck.fat -n " + Quoted(image.string()), &status);
  if (report != nullptr) *report = text;
  return status == 0 && FsckFatSaysOnlyItsSummary(text);
}

inline std::string Mtool(const std::string& command, const std::filesystem::path& image, const std::string& args,
                         int* status = nullptr) {
  return RunCapture(std::string(kMtoolsEnv) + command + " -i " + Quoted(image.string()) + " " + args, status);
}

// Every line of text that contains none of the given pieces.
inline std::string WithoutLines(const std::string& text, std::initializer_list<const char*> pieces) {
  std::istringstream in(text);
  std::string line, out;
  while (std::getline(in, line)) {
    bool drop = false;
    for (const char* p : pieces) drop = drop || line.find(p) != std::string::npos;
    if (!drop) out += line + "\n";
  }
  return out;
}

// fls -r -p -u -l without what differs by construction: metadata addresses, directory
// sizes (counted from clusters) and the tool's virtual files.
inline std::string SleuthListing(const std::filesystem::path& image) {
  const std::string text = RunCapture("fls -r -p -u -l " + Quoted(image.string()));
  std::istringstream in(text);
  std::string line, out;
  while (std::getline(in, line)) {
    std::vector<std::string> fields;
    std::string field;
    std::istringstream parts(line);
    while (std::getline(parts, field, '\t')) fields.push_back(field);
    if (fields.size() < 7 || fields[0].rfind("v/v", 0) == 0 || fields[0].rfind("V/V", 0) == 0) continue;
    const std::string type = fields[0].substr(0, 3);
    fields[0] = type;
    if (type == "d/d") fields[6].clear();
    for (const std::string& f : fields) out += f + "|";
    out += "\n";
  }
  return out;
}

// Each directory's entries in directory order, from mdir -/ -b: "::/a/" for a directory.
inline std::map<std::string, std::vector<std::string>> TreeInOrder(const std::filesystem::path& image) {
  std::map<std::string, std::vector<std::string>> tree;
  std::istringstream in(Mtool("mdir -/ -b -a", image, "::/"));
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("::/", 0) != 0) continue;
    const bool directory = line.back() == '/';
    const std::string path = directory ? line.substr(0, line.size() - 1) : line;
    const std::size_t slash = path.rfind('/');
    tree[path.substr(0, slash + 1)].push_back(line);
  }
  return tree;
}

// The clusters of each path as runs [first, last], from mshowfat; a path without
// clusters (an empty file, a fixed root) maps to no runs.
inline std::map<std::string, std::vector<std::pair<std::uint32_t, std::uint32_t>>> ClusterRuns(
    const std::filesystem::path& image, const std::vector<std::string>& paths) {
  std::map<std::string, std::vector<std::pair<std::uint32_t, std::uint32_t>>> runs;
  std::string args;
  for (const std::string& p : paths) {
    args += ' ';
    args += Quoted(p);
  }
  std::istringstream in(Mtool("mshowfat", image, args));
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("::/", 0) != 0) continue;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> found;
    std::string rest = line;
    static const std::string kNone = " Root directory or empty file";
    if (rest.size() > kNone.size() && rest.compare(rest.size() - kNone.size(), kNone.size(), kNone) == 0) {
      runs[rest.substr(0, rest.size() - kNone.size())] = {};
      continue;
    }
    while (!rest.empty() && rest.back() == ' ') rest.pop_back();
    while (!rest.empty() && rest.back() == '>') {
      const std::size_t open = rest.rfind('<');
      if (open == std::string::npos) break;
      const std::string run = rest.substr(open + 1, rest.size() - open - 2);
      const std::size_t dash = run.find('-');
      const std::uint32_t first = static_cast<std::uint32_t>(std::stoul(run.substr(0, dash)));
      const std::uint32_t last = dash == std::string::npos ? first : static_cast<std::uint32_t>(std::stoul(run.substr(dash + 1)));
      found.insert(found.begin(), {first, last});
      rest.resize(open);
      while (!rest.empty() && rest.back() == ' ') rest.pop_back();
    }
    runs[rest] = found;
  }
  return runs;
}

}  // namespace kvtest
