// Damaged sources made from real volumes (tests/fixtures/make_hostile_volumes.sh) cloned
// by the kestovar-clone program onto a destination full of old data. Every case ends in
// one of three ways, and never in a success that lost what the source had: a rebuild the
// system's checker passes with the file read back the same, a partition copied sector by
// sector with a note naming the fault, or a refusal naming it with the destination byte
// for byte as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/partition_dump.h"
#include "tests/support/temp_dir.h"

namespace {

// Both count 512-byte sectors and must match the layout the script gives its images. The partition
// ends at sector 2048 + 40960 = 43008, inside the 25165824-byte (49152-sector) destination, so old
// data also lies behind it.
constexpr std::uint64_t kStart = 2048;
constexpr std::uint64_t kLength = 40960;

// One line of cases.txt. The kind "fat" selects the FAT checkers and any other kind the NTFS ones;
// each phrase must occur somewhere in the program's output, in any order.
struct HostileCase {
  std::string name, kind, outcome;
  std::vector<std::string> phrases;
};

std::string Shell(const std::string& command, int* status = nullptr) {
  std::string out = kvtest::RunCapture("PATH=$PATH:/usr/sbin:/sbin " + command, status);
  // The exit code sits in the second byte of the status, so exit code 3 arrives as 768 and leaves
  // as 3. A negative status is passed on unchanged.
  if (status != nullptr && *status > 0) *status = (*status >> 8) & 0xFF;
  return out;
}

// Start and length are in sectors. A disk too short for the range gives an empty vector instead of
// a read past its end.
std::vector<std::uint8_t> Slice(const std::vector<std::uint8_t>& disk, std::uint64_t start, std::uint64_t length) {
  if (disk.size() < (start + length) * 512) return {};
  return {disk.begin() + static_cast<std::ptrdiff_t>(start * 512),
          disk.begin() + static_cast<std::ptrdiff_t>((start + length) * 512)};
}

// The volumes are made once and shared through the static members. A missing tool leaves dir_
// null, which skips the test, while a failing script leaves made_ false, which fails it.
class HostileVolumes : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    if (!kvtest::HaveTools({"sfdisk", "mkfs.fat", "fsck.fat", "mmd", "mcopy", "mtype", "mkntfs", "ntfscp",
                            "ntfsfix", "ntfscat", "python3", "truncate", "dd"})) {
      return;
    }
    dir_ = new kvtest::TempDir;
    made_ = kvtest::Run("bash '" + (kvtest::SourceDir() / "tests/fixtures/make_hostile_volumes.sh").string() +
                        "' '" + dir_->path().string() + "'") == 0;
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  void SetUp() override {
#ifdef _WIN32
    GTEST_SKIP() << "the disk tools run on Linux";
#endif
    // The null check has to come first, because made_ is false in both situations.
    if (!dir_) GTEST_SKIP() << "a tool of make_hostile_volumes.sh or a checker is missing";
    ASSERT_TRUE(made_) << "make_hostile_volumes.sh failed";
  }

  static std::vector<HostileCase> Cases() {
    std::ifstream in(dir_->path() / "cases.txt");
    std::vector<HostileCase> cases;
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream words(line);
      HostileCase c;
      words >> c.name >> c.kind >> c.outcome;
      std::string rest, phrase;
      // The rest of the line is split only at '|', so phrases may hold spaces: "a b|c" gives "a b"
      // and "c". A line of three words leaves rest empty and the case without phrases.
      std::getline(words >> std::ws, rest);
      std::istringstream parts(rest);
      while (std::getline(parts, phrase, '|'))
        if (!phrase.empty()) c.phrases.push_back(phrase);
      cases.push_back(c);
    }
    return cases;
  }

  static inline kvtest::TempDir* dir_ = nullptr;
  static inline bool made_ = false;
};

TEST_F(HostileVolumes, EveryCaseIsRebuiltCopiedRawOrRefusedUntouched) {
  const std::vector<HostileCase> cases = Cases();
  // Without this count, an empty or shortened list would let the loop below pass with little or
  // nothing checked.
  ASSERT_EQ(cases.size(), 11u) << "cases.txt lists every damage the script makes";
  const std::filesystem::path work = dir_->path() / "work";
  std::filesystem::create_directories(work);
  const std::string destination = (work / "destination.img").string();
  const std::string part = (work / "part.img").string();
  for (const HostileCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string source = (dir_->path() / (c.name + ".img")).string();
    // Old data everywhere, so that a lost write or a stray one shows.
    ASSERT_EQ(kvtest::Run("head -c 25165824 /dev/urandom >'" + destination + "'"), 0);
    const std::vector<std::uint8_t> before = kvtest::ReadFileBytes(destination);
    const std::vector<std::uint8_t> sourceBytes = kvtest::ReadFileBytes(source);
    int status = -1;
    // Both output streams are captured, so a phrase counts whichever one it was printed on.
    const std::string out = Shell("'" KV_CLONE_TOOL "' --yes '" + source + "' '" + destination + "' 2>&1", &status);
    for (const std::string& phrase : c.phrases) EXPECT_NE(out.find(phrase), std::string::npos) << phrase << "\n" << out;
    const std::vector<std::uint8_t> after = kvtest::ReadFileBytes(destination);
    EXPECT_EQ(kvtest::ReadFileBytes(source), sourceBytes) << "the source is never written";

    if (c.outcome == "refuse") {
      EXPECT_EQ(status, 3) << out;
      EXPECT_NE(out.find("Nothing was written"), std::string::npos) << out;
      EXPECT_TRUE(after == before) << "a refusal leaves the destination byte for byte as it was";
      continue;
    }
    ASSERT_EQ(status, 0) << out;
    // Bytes 446 to 509 are the four 16-byte entries of the MBR. The size is tested first so that
    // the comparison does not run past a short destination.
    EXPECT_TRUE(Slice(after, 0, 1).size() == 512 &&
                std::equal(after.begin() + 446, after.begin() + 510, sourceBytes.begin() + 446))
        << "the source's table";
    if (c.outcome == "raw") {
      EXPECT_TRUE(Slice(after, kStart, kLength) == Slice(sourceBytes, kStart, kLength))
          << "a partition copied sector by sector keeps everything, the damage included\n" << out;
      continue;
    }
    // A misspelt outcome in cases.txt stops here instead of being judged as a rebuild.
    ASSERT_EQ(c.outcome, "clone");
    EXPECT_EQ(out.find("sector by sector"), std::string::npos) << out;
    // The checkers expect a bare volume, so the partition is cut out into its own file, which each
    // case overwrites.
    ASSERT_EQ(kvtest::Run("dd if='" + destination + "' of='" + part + "' bs=512 skip=" + std::to_string(kStart) +
                          " count=" + std::to_string(kLength) + " status=none"),
              0);
    const std::string file = (dir_->path() / (c.name + ".file")).string();
    if (c.kind == "fat") {
      int fsck = -1;
      const std::string report = Shell("fsck.fat -n '" + part + "' 2>&1", &fsck);
      EXPECT_EQ(fsck, 0) << report;
      // The pipeline's status is that of cmp, so missing or shortened output from mtype shows as a
      // difference.
      EXPECT_EQ(kvtest::Run("MTOOLS_SKIP_CHECK=1 mtype -i '" + part + "' ::/DIR/FILE.BIN | cmp -s - '" + file + "'"), 0);
    } else {
      int fix = -1;
      // With -n ntfsfix writes nothing, so ntfscat then reads the volume just as the clone left
      // it.
      const std::string report = Shell("ntfsfix -n '" + part + "' 2>&1", &fix);
      EXPECT_EQ(fix, 0) << report;
      EXPECT_EQ(kvtest::Run("ntfscat '" + part + "' file.bin | cmp -s - '" + file + "'"), 0);
    }
  }
}

}  // namespace
