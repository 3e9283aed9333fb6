// The NTFS clone with a destination MFT far larger than the memory its store may keep
// (tests/fixtures/make_ntfs_paged_mft.sh: 3,200 files, names in the recycle bin and in a
// second folder, a file with an attribute list): records leave memory and come back from
// the destination many times, and the outcome is judged by the tools as every NTFS clone
// is: ntfsfix finds nothing, ntfs-3g shows the source's tree and contents (with the link
// counts the dropped names leave), The Sleuth Kit finds every file at its source record.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>

#include "engine/copy/clone_result.h"
#include "tests/engine/ntfs/ntfs_clone_rig.h"
#include "tests/engine/ntfs/ntfs_tool_volumes.h"

namespace {

namespace fs = std::filesystem;
using kvtest::ShellQuoted;

const fs::path* PagedVolume(std::string& why) {
  return kvtest::ScriptVolumes("make_ntfs_paged_mft.sh", "ntfs_paged_mft", why);
}

std::string Digest(const fs::path& mount, const std::string& options) {
  return kvtest::RunCapture("python3 " + ShellQuoted((kvtest::SourceDir() / "tests/fixtures/ntfs_tree_digest.py").string()) +
                            " " + options + " " + ShellQuoted(mount.string()));
}

// path -> MFT record number of every name fls lists, the recycle bin's left out.
std::map<std::string, std::string> RecordsByPath(const fs::path& image) {
  std::map<std::string, std::string> out;
  std::istringstream lines(kvtest::RunCapture("fls -r -p " + ShellQuoted(image.string()) + " 2>/dev/null"));
  static const std::regex entry(R"(^\S+ \*?\s*(\d+)(-\d+-\d+)?:\s(.*)$)");
  std::string line;
  std::smatch m;
  while (std::getline(lines, line)) {
    if (!std::regex_match(line, m, entry)) continue;
    const std::string path = m[3];
    if (path.rfind("$RECYCLE.BIN", 0) == 0 || path.rfind("$OrphanFiles", 0) == 0) continue;
    out[path] = m[1];
  }
  return out;
}

// Writes of MFT records (any sector that starts as one) fail; everything else goes through.
class MftWritesFail : public clSectorDisk {
public:
  explicit MftWritesFail(clSectorDisk& real) : real_(real) {}
  bool GetGeometry(std::uint32_t& tracks, std::uint32_t& sectors) override { return real_.GetGeometry(tracks, sectors); }
  std::uint32_t GetSectorSize() override { return real_.GetSectorSize(); }
  std::uint64_t GetSectorCount() override { return real_.GetSectorCount(); }
  bool ReadSectors(std::uint32_t low, std::uint32_t high, void* buffer, std::uint32_t count) override {
    return real_.ReadSectors(low, high, buffer, count);
  }
  bool WriteSectors(std::uint32_t low, std::uint32_t high, const void* buffer, std::uint32_t count) override {
    const auto* bytes = static_cast<const std::uint8_t*>(buffer);
    for (std::uint32_t i = 0; i < count; ++i) {
      if (std::memcmp(bytes + std::size_t{i} * 512, "FILE", 4) == 0) {
        ++refused;
        return false;
      }
    }
    return real_.WriteSectors(low, high, buffer, count);
  }
  void CloseDevice() override {}
  bool ClearDriveLayout(std::uint32_t signature) override { return real_.ClearDriveLayout(signature); }
  bool WriteDriveLayout(std::uint32_t signature, const std::uint8_t* entries, std::uint32_t count,
                        std::uint32_t style) override {
    return real_.WriteDriveLayout(signature, entries, count, style);
  }
  std::int32_t DiskNumber() const override { return real_.DiskNumber(); }
  bool IsRemoved() const override { return real_.IsRemoved(); }
  std::uint64_t refused = 0;

private:
  clSectorDisk& real_;
};

struct Budget {
  const char* name;
  std::uint64_t bytes;
};

class PagedMftClone : public testing::TestWithParam<Budget> {};

TEST_P(PagedMftClone, ToolsSeeTheSourceTreeAtItsRecordNumbers) {
  std::string why;
  const fs::path* dir = PagedVolume(why);
  if (dir == nullptr) {
    if (why.rfind("FAIL", 0) == 0) FAIL() << why;
    GTEST_SKIP() << why;
  }
  if (!kvtest::HaveTools({"ntfsfix", "fls"})) GTEST_SKIP() << "ntfsfix or fls missing";
  const fs::path image = *dir / "paged_mft.img";
  const std::string before = kvtest::Md5Of(image);
  kvtest::TempDir work;
  kvtest::NtfsCloneRig rig(image, work.path());
  ASSERT_TRUE(rig.ready);
  rig.clone->SetMftStoreBudget(GetParam().bytes);
  ASSERT_EQ(rig.Clone(), 0u);
  EXPECT_TRUE(rig.OutsideUntouched());
  const fs::path copy = work / "copy.img";
  ASSERT_TRUE(rig.Extract(copy));

  // The store kept a few pages, wrote each made page out and read back those the names in
  // the recycle bin were cut from (every 25th file, and the one with sixty names).
  const auto& counts = rig.clone->lastMftStore;
  EXPECT_GE(counts.pagesRead, 3200u / 25);
  EXPECT_GE(counts.pagesWritten, 3200u);
  EXPECT_LE(counts.peakBytes, 64u * 1024 + GetParam().bytes);

  int status = -1;
  const std::string fix = kvtest::RunCapture("ntfsfix -n " + ShellQuoted(copy.string()) + " 2>&1", &status);
  EXPECT_EQ(status, 0) << fix;
  EXPECT_EQ(fix.find("FAILED"), std::string::npos) << fix;

  const std::map<std::string, std::string> from = RecordsByPath(image), to = RecordsByPath(copy);
  EXPECT_GT(from.size(), 3300u);
  EXPECT_EQ(to, from);
  {
    kvtest::NtfsMount source(image);
    kvtest::NtfsMount destination(copy);
    ASSERT_TRUE(source.mounted());
    ASSERT_TRUE(destination.mounted());
    const std::string expected = Digest(source.path(), "--names-as-links --skip '$RECYCLE.BIN'");
    EXPECT_NE(expected.find("links cross/c0040.txt tree/d00/f40.txt"), std::string::npos);
    EXPECT_NE(expected.find("links/base f 7 31 "), std::string::npos);  // the base and thirty more kept
    EXPECT_EQ(Digest(destination.path(), ""), expected);
  }
  EXPECT_EQ(kvtest::Md5Of(image), before);

  // The same clone with the whole MFT in memory writes the same volume.
  kvtest::TempDir whole;
  kvtest::NtfsCloneRig inMemory(image, whole.path());
  ASSERT_TRUE(inMemory.ready);
  inMemory.clone->SetMftStoreBudget(256u << 20);
  ASSERT_EQ(inMemory.Clone(), 0u);
  EXPECT_EQ(inMemory.clone->lastMftStore.pagesRead, 0u);
  ASSERT_TRUE(inMemory.Extract(whole / "copy.img"));
  EXPECT_EQ(kvtest::Md5Of(whole / "copy.img"), kvtest::Md5Of(copy));
}

INSTANTIATE_TEST_SUITE_P(Budgets, PagedMftClone,
                         testing::Values(Budget{"four_pages", 0}, Budget{"sixteen_kib", 16384}),
                         [](const testing::TestParamInfo<Budget>& info) { return std::string(info.param.name); });

// A destination that refuses the MFT's pages: with a small budget the first page evicted
// during the walk fails, the clone ends with the write error before any file's data is
// copied and the volume never gets its boot sector; with the MFT in memory the failure
// comes at the end, and is the same error.
TEST(PagedMftCloneFaults, AnEvictedPageThatCannotBeWrittenGivesTheWriteError) {
  std::string why;
  const fs::path* dir = PagedVolume(why);
  if (dir == nullptr) {
    if (why.rfind("FAIL", 0) == 0) FAIL() << why;
    GTEST_SKIP() << why;
  }
  struct Row {
    std::uint64_t budget;
    bool dataCopied;
  };
  for (const Row& row : {Row{0, false}, Row{256u << 20, true}}) {
    SCOPED_TRACE(row.budget);
    kvtest::TempDir work;
    kvtest::NtfsCloneRig rig(*dir / "paged_mft.img", work.path());
    ASSERT_TRUE(rig.ready);
    MftWritesFail failing(*rig.destination);
    rig.process.destination->disk = &failing;
    rig.clone->SetMftStoreBudget(row.budget);
    EXPECT_EQ(rig.Clone(), static_cast<std::uint32_t>(CLONE_WRITE_ERROR));
    EXPECT_EQ(rig.prepared, 0u);  // the check walk wrote nothing, so it did not fail
    EXPECT_GT(failing.refused, 0u);
    rig.process.destination->disk = rig.destination.get();
    const fs::path copy = work / "copy.img";
    ASSERT_TRUE(rig.Extract(copy));
    const std::string bytes = kvtest::RunCapture("head -c 512 " + ShellQuoted(copy.string()) + " | od -An -c | head -1");
    EXPECT_EQ(bytes.find("N   T   F   S"), std::string::npos) << bytes;
    // The last folder's large files: 400 copies of their name each, copied in the data pass.
    const int found = kvtest::Run("grep -q -a -F '39/79 39/79 39/79 ' " + ShellQuoted(copy.string()));
    EXPECT_EQ(found == 0, row.dataCopied);
  }
}

}  // namespace
