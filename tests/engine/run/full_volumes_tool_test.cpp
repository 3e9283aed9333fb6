// Volumes a fresh layout cannot take (no free cluster), folders spread over several MFT
// records, and a kept file linked into the left-out recycle bin, made by the system's
// tools (tests/fixtures/make_full_volumes.sh) and cloned by the kestovar-clone program:
// each is rebuilt, not copied sector by sector, and the destination passes the system's
// checker with the source's tree and contents.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/partition_dump.h"
#include "tests/support/temp_dir.h"

namespace {

struct FullCase {
  std::string name, kind;
  std::uint64_t start = 0, length = 0;
};

std::string Shell(const std::string& command, int* status = nullptr) {
  std::string out = kvtest::RunCapture("PATH=$PATH:/usr/sbin:/sbin " + command, status);
  if (status != nullptr && *status > 0) *status = (*status >> 8) & 0xFF;
  return out;
}

std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class FullVolumes : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    if (!kvtest::HaveTools({"sfdisk", "mkfs.fat", "fsck.fat", "mmd", "mcopy", "mdir", "mkntfs", "ntfs-3g", "ntfsfix",
                            "fls", "icat", "istat", "python3", "truncate", "dd", "sha256sum"})) {
      return;
    }
    dir_ = new kvtest::TempDir;
    const int made = kvtest::Run("bash '" + (kvtest::SourceDir() / "tests/fixtures/make_full_volumes.sh").string() +
                                 "' '" + dir_->path().string() + "'");
    skipped_ = made != 0 && (made >> 8) == 77;
    made_ = made == 0;
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  void SetUp() override {
#ifdef _WIN32
    GTEST_SKIP() << "the disk tools run on Linux";
#endif
    if (!dir_ || skipped_) GTEST_SKIP() << "a tool of make_full_volumes.sh, a checker or FUSE is missing";
    ASSERT_TRUE(made_) << "make_full_volumes.sh failed";
  }

  static std::vector<FullCase> Cases() {
    std::ifstream in(dir_->path() / "cases.txt");
    std::vector<FullCase> cases;
    FullCase c;
    while (in >> c.name >> c.kind >> c.start >> c.length) cases.push_back(c);
    return cases;
  }

  // The case cloned onto a larger destination of old data; its partition as an image.
  static std::string CloneCase(const FullCase& c, std::string& out) {
    const std::filesystem::path work = dir_->path() / "work";
    std::filesystem::create_directories(work);
    const std::string source = (dir_->path() / (c.name + ".img")).string();
    const std::string destination = (work / "destination.img").string();
    const std::string part = (work / (c.name + ".part")).string();
    const std::uint64_t sectors = c.start + c.length + 8192;
    EXPECT_EQ(kvtest::Run("head -c " + std::to_string(sectors * 512) + " /dev/urandom >'" + destination + "'"), 0);
    int status = -1;
    out = Shell("'" KV_CLONE_TOOL "' --yes '" + source + "' '" + destination + "' 2>&1", &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_EQ(out.find("sector by sector"), std::string::npos) << "rebuilt, not copied raw\n" << out;
    EXPECT_EQ(kvtest::Run("dd if='" + destination + "' of='" + part + "' bs=512 skip=" + std::to_string(c.start) +
                          " count=" + std::to_string(c.length) + " status=none"),
              0);
    return part;
  }

  static inline kvtest::TempDir* dir_ = nullptr;
  static inline bool made_ = false;
  static inline bool skipped_ = false;
};

TEST_F(FullVolumes, EachIsRebuiltWithTheSourcesTreeAndPassesTheChecker) {
  const std::vector<FullCase> cases = Cases();
  ASSERT_EQ(cases.size(), 5u) << "cases.txt lists every volume the script makes";
  for (const FullCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string out;
    const std::string part = CloneCase(c, out);
    int check = -1;
    const std::string report =
        Shell(c.kind == "fat" ? "fsck.fat -n '" + part + "' 2>&1" : "ntfsfix -n '" + part + "' 2>&1", &check);
    EXPECT_EQ(check, 0) << report;
    const std::string tree = part + ".tree";
    ASSERT_EQ(kvtest::Run("bash '" + (kvtest::SourceDir() / "tests/fixtures/list_tree.sh").string() + "' '" + part +
                          "' " + c.kind + " >'" + tree + "'"),
              0);
    const std::string expected = (dir_->path() / (c.name + ".tree")).string();
    EXPECT_FALSE(ReadText(expected).empty());
    EXPECT_EQ(ReadText(tree), ReadText(expected)) << "the destination's tree and contents are the source's:\n"
                                                  << Shell("diff '" + expected + "' '" + tree + "' | head -20");
    if (c.kind == "fat") {
      // Full stays full: the rebuild holds every cluster the source used.
      const std::string summary = Shell("fsck.fat -n '" + part + "' 2>&1 | tail -1");
      const std::string source = (dir_->path() / "work" / (c.name + ".src")).string();
      ASSERT_EQ(kvtest::Run("dd if='" + (dir_->path() / (c.name + ".img")).string() + "' of='" + source +
                            "' bs=512 skip=" + std::to_string(c.start) + " count=" + std::to_string(c.length) +
                            " status=none"),
                0);
      const std::string sourceSummary = Shell("fsck.fat -n '" + source + "' 2>&1 | tail -1");
      EXPECT_EQ(summary.substr(summary.find(':')), sourceSummary.substr(sourceSummary.find(':')));
    }
  }
}

// The names of every record in use on an NTFS image: "record parent" per $FILE_NAME, and
// the folders there are.
struct NtfsNames {
  std::vector<std::pair<std::uint64_t, std::uint64_t>> names;
  std::set<std::uint64_t> folders;
};

NtfsNames ReadNames(const std::string& image) {
  NtfsNames result;
  const std::string listing =
      Shell("python3 '" + (kvtest::SourceDir() / "tests/fixtures/ntfs_names.py").string() + "' '" + image + "'");
  std::istringstream lines(listing);
  std::string word;
  while (lines >> word) {
    std::uint64_t a = 0, b = 0;
    if (word == "folder" && lines >> a) result.folders.insert(a);
    if (word == "name" && lines >> a >> b) result.names.push_back({a, b});
  }
  return result;
}

std::uint64_t RecordOf(const std::string& image, const std::string& path) {
  const std::string found = Shell("ifind -n '" + path + "' '" + image + "' 2>/dev/null");
  return found.empty() ? 0 : std::stoull(found);
}

std::string Links(const std::string& image, std::uint64_t record) {
  return Shell("istat '" + image + "' " + std::to_string(record) + " | sed -n 's/^Links: //p'");
}

TEST_F(FullVolumes, AKeptFileLinkedIntoTheRecycleBinLosesThatNameOnly) {
  if (!kvtest::HaveTools({"ifind"})) GTEST_SKIP() << "ifind is missing";
  const std::vector<FullCase> cases = Cases();
  const auto found = std::find_if(cases.begin(), cases.end(), [](const FullCase& c) { return c.name == "ntfs_recycled"; });
  ASSERT_NE(found, cases.end());
  std::string out;
  const std::string part = CloneCase(*found, out);

  const NtfsNames names = ReadNames(part);
  ASSERT_FALSE(names.names.empty());
  for (const auto& [record, parent] : names.names) {
    EXPECT_TRUE(names.folders.count(parent) != 0)
        << "record " << record << " is named in record " << parent << ", which is no folder of the destination";
  }
  const std::uint64_t kept = RecordOf(part, "/keep/linked_from_bin.txt");
  ASSERT_NE(kept, 0u);
  EXPECT_EQ(Links(part, kept), "1\n") << "the name in the left-out folder is gone, and its count with it";
  // A left-out root name of a kept file stays, with both its links.
  const std::uint64_t page = RecordOf(part, "/keep/pagefile_link");
  ASSERT_NE(page, 0u);
  EXPECT_EQ(Links(part, page), "2\n");
  EXPECT_EQ(RecordOf(part, "/pagefile.sys"), page);
}

}  // namespace
