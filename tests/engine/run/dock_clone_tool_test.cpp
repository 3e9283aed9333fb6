// kestovar-clone through an emulated clone dock, on a whole disk made by the system's
// tools: the destination equals the clone the computer copies itself, and the dock's log
// shows what moved where. A partition copied sector by sector moves inside the dock but
// for its first sector, which the computer writes last; of a file-system rebuild, the
// files' data moves inside the dock (as The Sleuth Kit places it on the destination) and
// the metadata crosses the computer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/partition_dump.h"
#include "tests/support/system_tool.h"
#include "tests/support/temp_dir.h"

namespace {

using kvtest::Tool;
#ifdef KV_CLONE_TOOL
constexpr std::uint64_t kSector = 512;

struct Part {
  int number = 0;
  std::uint64_t start = 0, size = 0;
  bool raw = false;  // copied sector by sector, as the cloner listed it
  bool fat = false;  // rebuilt as a FAT volume, as the cloner listed it
};

struct DockCopy {
  std::uint64_t from = 0, to = 0, count = 0;
};

// Sector sets as sorted, merged half-open ranges.
class SectorSet {
public:
  void Add(std::uint64_t first, std::uint64_t count) {
    if (count == 0) return;
    std::uint64_t lo = first, hi = first + count;
    auto it = ranges_.upper_bound(lo);
    if (it != ranges_.begin() && std::prev(it)->second >= lo) --it;
    while (it != ranges_.end() && it->first <= hi) {
      lo = std::min(lo, it->first);
      hi = std::max(hi, it->second);
      it = ranges_.erase(it);
    }
    ranges_[lo] = hi;
  }
  void AddAll(const SectorSet& other) {
    for (const auto& [lo, hi] : other.ranges_) Add(lo, hi - lo);
  }
  // The part within [first, first + count).
  SectorSet Within(std::uint64_t first, std::uint64_t count) const {
    SectorSet out;
    for (const auto& [lo, hi] : ranges_) {
      const std::uint64_t a = std::max(lo, first), b = std::min(hi, first + count);
      if (a < b) out.Add(a, b - a);
    }
    return out;
  }
  SectorSet Shifted(std::uint64_t by) const {
    SectorSet out;
    for (const auto& [lo, hi] : ranges_) out.Add(lo + by, hi - lo);
    return out;
  }
  bool Contains(const SectorSet& other) const {
    for (const auto& [lo, hi] : other.ranges_) {
      auto it = ranges_.upper_bound(lo);
      if (it == ranges_.begin() || std::prev(it)->second < hi) return false;
    }
    return true;
  }
  bool Meets(const SectorSet& other) const {
    for (const auto& [lo, hi] : other.ranges_)
      if (!Within(lo, hi - lo).Empty()) return true;
    return false;
  }
  bool Empty() const { return ranges_.empty(); }
  std::uint64_t Count() const {
    std::uint64_t n = 0;
    for (const auto& [lo, hi] : ranges_) n += hi - lo;
    return n;
  }
  bool operator==(const SectorSet&) const = default;
  friend std::ostream& operator<<(std::ostream& out, const SectorSet& s) {
    for (const auto& [lo, hi] : s.ranges_) out << "[" << lo << "," << hi << ") ";
    return out;
  }

private:
  std::map<std::uint64_t, std::uint64_t> ranges_;  // first -> end
};

// The sectors (partition-relative) that The Sleuth Kit gives the data of one file:
// a FAT file's "Sectors:" list, an NTFS file's non-resident $DATA runs.
SectorSet FileSectors(const std::string& image, std::uint64_t start, const std::string& inode) {
  std::istringstream in(Tool("istat -o " + std::to_string(start) + " '" + image + "' " + inode));
  SectorSet sectors;
  bool listing = false;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("Sectors:", 0) == 0 || (line.rfind("Type: $DATA", 0) == 0 && line.find("Non-Resident") != std::string::npos)) {
      listing = true;
      continue;
    }
    if (line.rfind("Type:", 0) == 0) {
      listing = false;
      continue;
    }
    if (!listing) continue;
    std::istringstream numbers(line);
    for (std::string word; numbers >> word;) {
      if (word.find_first_not_of("0123456789") == std::string::npos) sectors.Add(std::stoull(word), 1);
    }
  }
  return sectors;
}

struct FileSystemSectors {
  SectorSet fileData, directories;  // partition-relative
};

// The files and folders of the destination's volume at start, as The Sleuth Kit lists them;
// the volume's own metadata files ($MFT, ...) and the label are not files here.
FileSystemSectors VolumeSectors(const std::string& image, std::uint64_t start, bool fat) {
  FileSystemSectors out;
  if (fat) out.directories = FileSectors(image, start, "2");  // the FAT32 root folder
  std::istringstream in(Tool("fls -r -p -o " + std::to_string(start) + " '" + image + "'"));
  // A deleted entry carries a "*" before its address: the clone leaves it behind.
  const std::regex entry(R"(^([a-zA-Z-])/[a-zA-Z-] ([0-9][0-9-]*):\t(.*)$)");
  for (std::string line; std::getline(in, line);) {
    std::smatch m;
    if (!std::regex_match(line, m, entry)) continue;
    const std::string name = m[3];
    const std::string base = name.substr(name.rfind('/') == std::string::npos ? 0 : name.rfind('/') + 1);
    if (base.empty() || base[0] == '$' || name.find("(Volume Label Entry)") != std::string::npos) continue;
    if (m[1] == "r") out.fileData.AddAll(FileSectors(image, start, m[2]));
    if (m[1] == "d") out.directories.AddAll(FileSectors(image, start, m[2]));
  }
  return out;
}

struct DockLog {
  std::vector<DockCopy> copies;
  SectorSet dockWritten, hostWritten;  // destination sectors
  std::uint64_t hostSectors = 0;       // every write counted, a sector written twice twice
};

DockLog ReadDockLog(const std::filesystem::path& path) {
  const auto bytes = kvtest::ReadFileBytes(path);
  std::istringstream in(std::string(bytes.begin(), bytes.end()));
  DockLog log;
  for (std::string kind; in >> kind;) {
    if (kind == "dock") {
      DockCopy c;
      in >> c.from >> c.to >> c.count;
      log.copies.push_back(c);
      log.dockWritten.Add(c.to, c.count);
    } else {
      std::uint64_t lba = 0, count = 0;
      in >> lba >> count;
      log.hostWritten.Add(lba, count);
      log.hostSectors += count;
    }
  }
  return log;
}

std::uint64_t Printed(const std::string& out, const std::string& pattern) {
  std::smatch m;
  if (!std::regex_search(out, m, std::regex(pattern))) return ~0ull;
  return std::stoull(m[1]);
}

// Each way through the dock: what the cloner is given, its exit code, and whether the
// chip is to copy the partitions' data between its bays.
struct DockCase {
  const char* name;
  const char* arguments;
  int status;
  bool inDock;
  std::vector<std::string> said;
};

class DockCloneTool : public ::testing::TestWithParam<DockCase> {
protected:
  static void SetUpTestSuite() {
    if (!kvtest::HaveTools({"sfdisk", "mkfs.fat", "mmd", "mcopy", "truncate", "dd", "fls", "istat", "cmp"})) return;
    disks_ = new kvtest::TempDir;
    const std::string dir = disks_->path().string();
    const bool ntfs = kvtest::HaveTools({"mkntfs"});
    made_ = kvtest::Run("bash '" + (kvtest::SourceDir() / "tests/fixtures/make_clone_disks.sh").string() + "' '" + dir +
                        "'" + (ntfs ? " --ntfs" : "")) == 0;
    // The clone the computer copies itself, for comparison. Both clones take the source's
    // disk signature: a blank destination's own would be drawn afresh each time.
    made_ = made_ && kvtest::Run("truncate -s 96M '" + dir + "/host.img'") == 0;
    int status = -1;
    hostOut_ = new std::string(Tool("'" KV_CLONE_TOOL "' --yes --copy-disk-id '" + dir + "/source.img' '" + dir + "/host.img'", &status));
    made_ = made_ && status == 0;
  }
  static void TearDownTestSuite() {
    delete disks_;
    disks_ = nullptr;
    delete hostOut_;
    hostOut_ = nullptr;
  }
  void SetUp() override {
#ifdef _WIN32
    GTEST_SKIP() << "the disk tools run on Linux";
#endif
    if (!disks_) GTEST_SKIP() << "sfdisk, mkfs.fat, mtools, The Sleuth Kit or truncate missing";
    ASSERT_TRUE(made_) << "the source disk or the host clone could not be made:\n" << (hostOut_ ? *hostOut_ : "");
  }

  // The partitions of parts.txt with their kind as the cloner listed it.
  static std::vector<Part> Parts(const std::string& out) {
    const auto bytes = kvtest::ReadFileBytes(disks_->path() / "parts.txt");
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    std::vector<Part> parts;
    Part p;
    while (in >> p.number >> p.start >> p.size) {
      // The row's number is the tools' (parts.txt's), the index beside it the run's.
      const std::regex row("\\n  " + std::to_string(p.number) + " +[0-9]+ +" + std::to_string(p.start) +
                           " +[0-9]+ +[^ ]+ +([^\\n]*)");
      std::smatch m;
      const std::string kind = std::regex_search(out, m, row) ? std::string(m[1]) : std::string();
      p.raw = kind.find("(raw copy)") != std::string::npos;
      p.fat = !p.raw && kind.rfind("FAT", 0) == 0;
      parts.push_back(p);
    }
    return parts;
  }

  static inline kvtest::TempDir* disks_ = nullptr;
  static inline bool made_ = false;
  static inline std::string* hostOut_ = nullptr;
  kvtest::TempDir dir_;
};

TEST_P(DockCloneTool, ClonesAsTheComputerDoesAndTheDockMovesTheData) {
  const DockCase& c = GetParam();
  const std::string source = (disks_->path() / "source.img").string();
  const std::string destination = (dir_ / "destination.img").string();
  const auto log = dir_ / "dock.log";
  const std::string sourceHash = Tool("sha256sum < '" + source + "'");
  ASSERT_EQ(kvtest::Run("truncate -s 96M '" + destination + "'"), 0);
  // {FAULTS}: a fault map with one unreadable sector inside the second partition.
  std::string arguments = c.arguments;
  std::uint64_t bad = 0;
  if (const std::size_t at = arguments.find("{FAULTS}"); at != std::string::npos) {
    const std::vector<Part> parts = Parts("");
    ASSERT_GE(parts.size(), 2u);
    bad = parts[1].start + 2;
    const std::string text = std::to_string(bad) + "\n";
    const auto faults = dir_ / "faults.txt";
    ASSERT_TRUE(kvtest::WriteFileBytes(faults, std::vector<std::uint8_t>(text.begin(), text.end())));
    arguments.replace(at, 8, "'" + faults.string() + "'");
  }
  int status = -1;
  const std::string out = Tool("'" KV_CLONE_TOOL "' --yes --copy-disk-id " + arguments + " --dock-log '" +
                                   log.string() + "' '" + source + "' '" + destination + "' 2>&1",
                               &status);
  ASSERT_EQ(status, c.status) << out;
  for (const std::string& text : c.said) EXPECT_NE(out.find(text), std::string::npos) << text << "\n" << out;
  EXPECT_EQ(Tool("sha256sum < '" + source + "'"), sourceHash) << "the source is never written";
  const DockLog dock = ReadDockLog(log);
  // What the cloner counted is what the log holds.
  std::uint64_t dockSectors = 0;
  for (const DockCopy& copy : dock.copies) dockSectors += copy.count;
  EXPECT_EQ(Printed(out, "copied inside the dock ([0-9]+) bytes"), dockSectors * kSector) << out;
  EXPECT_EQ(Printed(out, "([0-9]+) bytes written to the destination"), dock.hostSectors * kSector) << out;
  if (c.status > 1) {
    EXPECT_EQ(out.find("Clone complete"), std::string::npos) << out;
    return;
  }
  EXPECT_NE(out.find("Clone complete !"), std::string::npos) << out;
  // The computer's own clone, with the unreadable sector as the zeros it must arrive as.
  const std::string want = (dir_ / "want.img").string();
  ASSERT_EQ(kvtest::Run("cp '" + (disks_->path() / "host.img").string() + "' '" + want + "'"), 0);
  if (bad != 0) {
    ASSERT_EQ(kvtest::Run("dd if=/dev/zero of='" + want + "' bs=512 seek=" + std::to_string(bad) +
                          " count=1 conv=notrunc status=none"),
              0);
  }
  int same = -1;
  Tool("cmp '" + want + "' '" + destination + "'", &same);
  EXPECT_EQ(same, 0) << "the destination differs from the computer's own clone";
  // What the dock failed to copy crossed the computer: no more than the computer wrote.
  if (out.find("the dock failed to copy") != std::string::npos) {
    const std::uint64_t fellBack = Printed(out, "the dock failed to copy ([0-9]+) bytes");
    EXPECT_GT(fellBack, 0u) << out;
    EXPECT_LE(fellBack, dock.hostSectors * kSector) << out;
    return;  // the checks of where each byte went are for clones the dock made whole
  }
  if (!c.inDock) {
    EXPECT_TRUE(dock.copies.empty()) << out;
    return;
  }

  const std::vector<Part> parts = Parts(out);
  ASSERT_GE(parts.size(), 3u);
  ASSERT_TRUE(parts[0].fat) << out;
  SectorSet partitions;
  for (const Part& p : parts) {
    SCOPED_TRACE("partition " + std::to_string(p.number));
    partitions.Add(p.start, p.size);
    const SectorSet inDock = dock.dockWritten.Within(p.start, p.size);
    const SectorSet byHost = dock.hostWritten.Within(p.start, p.size);
    if (p.raw) {
      SectorSet wanted;
      wanted.Add(p.start + 1, p.size - 1);
      EXPECT_EQ(inDock, wanted);
      SectorSet first;
      first.Add(p.start, 1);
      EXPECT_EQ(byHost, first);
      continue;
    }
    const bool fat = p.fat;
    const FileSystemSectors volume = VolumeSectors(destination, p.start, fat);
    const SectorSet files = volume.fileData.Shifted(p.start);
    EXPECT_FALSE(fat && files.Empty()) << "the FAT volume holds files";
    EXPECT_TRUE(inDock.Contains(files)) << "files " << files << "\ndock " << inDock;
    EXPECT_FALSE(byHost.Meets(files)) << "host " << byHost;
    if (fat) {
      EXPECT_EQ(inDock, files) << "only the files' data moves inside the dock";
      EXPECT_TRUE(byHost.Contains(volume.directories.Shifted(p.start))) << "the folders cross the computer";
    }
  }
  // Each copy keeps its partition on both sides, and nothing outside the partitions moves in the dock.
  EXPECT_TRUE(partitions.Contains(dock.dockWritten)) << dock.dockWritten;
  for (const DockCopy& copy : dock.copies) {
    SectorSet from;
    from.Add(copy.from, copy.count);
    EXPECT_TRUE(partitions.Contains(from));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Docks, DockCloneTool,
    ::testing::Values(
        DockCase{"Jm352", "--dock", 0, true, {"JM352 chip 0x2352", "bays known", "Clone complete"}},
        DockCase{"Jm551", "--dock=jm551", 0, true, {"JM551 chip 0x2551", "bay A SOURCE, bay B DESTINATION"}},
        // The copy test tells the bays apart without the port query.
        DockCase{"NoPorts", "--dock --dock-fault=no-ports", 0, true, {"bays known"}},
        // Bays that the copy test cannot tell apart: the computer copies everything.
        DockCase{"CopyFails", "--dock --dock-fault=copy", 0, false,
                 {"bays not known", "every sector crosses the computer", "copied inside the dock 0 bytes"}},
        DockCase{"CannotCopy", "--dock=jm329", 0, false, {"chip 0x2329", "every sector crosses the computer"}},
        // Every copy the chip fails during the clone goes through the computer instead.
        DockCase{"CopyFailsInClone", "--dock --dock-fault=copy-in-clone", 0, true,
                 {"which the computer copied instead", "copied inside the dock 0 bytes", "Clone complete !"}},
        // The chip cannot read past an unreadable source sector: that copy goes through the
        // computer, which writes the sector as zeros and says so.
        DockCase{"UnreadableSourceSector", "--dock --fault-map {FAULTS}", 1, true,
                 {"which the computer copied instead", "Disk 0 found bad sectors", "Unreadable source sectors"}}),
    [](const auto& info) { return std::string(info.param.name); });
#endif
}  // namespace
