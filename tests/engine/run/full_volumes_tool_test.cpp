// Volumes a fresh layout cannot take (no free cluster), folders spread over several MFT
// records, and kept files linked into the left-out recycle bin, made by the system's
// tools (tests/fixtures/make_full_volumes.sh) and cloned by the kestovar-clone program:
// each is rebuilt, not copied sector by sector, and the destination passes the system's
// checker with the source's tree and contents, as The Sleuth Kit and an ntfs-3g mount
// read them.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/engine/ntfs/ntfs_clone_rig.h"
#include "tests/support/partition_dump.h"
#include "tests/support/temp_dir.h"

namespace {

// One row of cases.txt. The name also picks the files beside it, name.img for the source disk and
// name.tree for the expected listing, while kind chooses the checker and is handed to the tree
// lister. Start and length count 512-byte sectors.
struct FullCase {
  std::string name, kind;
  std::uint64_t start = 0, length = 0;
};

// Appends the sbin folders to PATH because disk tools often live there and a plain user's PATH may
// lack them. A positive wait status is reduced to the exit code, so 256 becomes 1; a negative one
// is passed on as it is. For a pipeline the status is that of its last command.
std::string Shell(const std::string& command, int* status = nullptr) {
  std::string out = kvtest::RunCapture("PATH=$PATH:/usr/sbin:/sbin " + command, status);
  if (status != nullptr && *status > 0) *status = (*status >> 8) & 0xFF;
  return out;
}

// A file that cannot be opened reads as an empty string with no error, so a caller comparing two
// files has to check first that the expected one is not empty.
std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class FullVolumes : public ::testing::Test {
protected:
  // Runs the script once for the whole suite, and the tests then share its images. With a tool
  // missing, dir_ stays null, which SetUp turns into a skip.
  static void SetUpTestSuite() {
    if (!kvtest::HaveTools({"sfdisk", "mkfs.fat", "fsck.fat", "mmd", "mcopy", "mdir", "mkntfs", "ntfs-3g", "ntfsfix",
                            "fls", "icat", "istat", "python3", "truncate", "dd", "sha256sum"})) {
      return;
    }
    dir_ = new kvtest::TempDir;
    const int made = kvtest::Run("bash '" + (kvtest::SourceDir() / "tests/fixtures/make_full_volumes.sh").string() +
                                 "' '" + dir_->path().string() + "'");
    // Run gives a wait status with the exit code in its second byte: an exit of 77 arrives as
    // 19712, and 19712 >> 8 is 77. That code means the script lacked something and skips the
    // tests; other non-zero results leave made_ false and fail them.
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
    // The skip has to come before the assertion, since made_ is false in the skipped case too.
    if (!dir_ || skipped_) GTEST_SKIP() << "a tool of make_full_volumes.sh, a checker or FUSE is missing";
    ASSERT_TRUE(made_) << "make_full_volumes.sh failed";
  }

  // Reading stops at the first row that lacks one of its four fields, so a damaged cases.txt
  // yields fewer cases rather than an error.
  static std::vector<FullCase> Cases() {
    std::ifstream in(dir_->path() / "cases.txt");
    std::vector<FullCase> cases;
    FullCase c;
    while (in >> c.name >> c.kind >> c.start >> c.length) cases.push_back(c);
    return cases;
  }

  // The source's partition as an image of its own.
  static std::string SourcePartition(const FullCase& c) {
    std::filesystem::create_directories(dir_->path() / "work");
    const std::string source = (dir_->path() / "work" / (c.name + ".src")).string();
    // EXPECT is used because gtest's ASSERT macros return without a value and so do not compile in
    // a function returning a string. A failed dd is recorded, and the caller carries on with
    // whatever image there is.
    EXPECT_EQ(kvtest::Run("dd if='" + (dir_->path() / (c.name + ".img")).string() + "' of='" + source +
                          "' bs=512 skip=" + std::to_string(c.start) + " count=" + std::to_string(c.length) +
                          " status=none"),
              0);
    return source;
  }

  // An unknown name records a failure but does not stop the test: the caller gets an empty case
  // with start and length 0.
  static FullCase Case(const std::string& name) {
    for (const FullCase& c : Cases()) {
      if (c.name == name) return c;
    }
    ADD_FAILURE() << name << " is not in cases.txt";
    return {};
  }

  // The case cloned onto a larger destination of old data; its partition as an image.
  static std::string CloneCase(const FullCase& c, std::string& out) {
    const std::filesystem::path work = dir_->path() / "work";
    std::filesystem::create_directories(work);
    const std::string source = (dir_->path() / (c.name + ".img")).string();
    const std::string destination = (work / "destination.img").string();
    const std::string part = (work / (c.name + ".part")).string();
    // Leaves 8192 sectors, 4 MiB, behind the source partition's end. With start 2048 and length
    // 65536 the destination has 75776 sectors, 38797312 bytes. It is filled with random bytes
    // rather than zeros, so that a sector the clone ought to have written, but did not, holds
    // noise the later checks can trip over.
    const std::uint64_t sectors = c.start + c.length + 8192;
    EXPECT_EQ(kvtest::Run("head -c " + std::to_string(sectors * 512) + " /dev/urandom >'" + destination + "'"), 0);
    int status = -1;
    out = Shell("'" KV_CLONE_TOOL "' --yes '" + source + "' '" + destination + "' 2>&1", &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_EQ(out.find("sector by sector"), std::string::npos) << "rebuilt, not copied raw\n" << out;
    // Cuts the partition out at the source's start and length, which holds only while the cloner
    // leaves it at the same place and size. The destination image is overwritten by the next case,
    // whereas this copy carries the case's name and stays.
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
  // Without the fixed count, an empty or shortened cases.txt would let the loop pass with volumes
  // untested.
  ASSERT_EQ(cases.size(), 6u) << "cases.txt lists every volume the script makes";
  for (const FullCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string out;
    const std::string part = CloneCase(c, out);
    int check = -1;
    // Both checkers run with -n, which makes them report without repairing, so the image compared
    // below is still what the cloner wrote.
    const std::string report =
        Shell(c.kind == "fat" ? "fsck.fat -n '" + part + "' 2>&1" : "ntfsfix -n '" + part + "' 2>&1", &check);
    EXPECT_EQ(check, 0) << report;
    const std::string tree = part + ".tree";
    ASSERT_EQ(kvtest::Run("bash '" + (kvtest::SourceDir() / "tests/fixtures/list_tree.sh").string() + "' '" + part +
                          "' " + c.kind + " >'" + tree + "'"),
              0);
    const std::string expected = (dir_->path() / (c.name + ".tree")).string();
    // Guards the next comparison: a missing listing reads as empty, and two empty strings would be
    // equal. The diff streamed there runs only when the comparison fails.
    EXPECT_FALSE(ReadText(expected).empty());
    EXPECT_EQ(ReadText(tree), ReadText(expected)) << "the destination's tree and contents are the source's:\n"
                                                  << Shell("diff '" + expected + "' '" + tree + "' | head -20");
    if (c.kind == "ntfs") {
      // Mounted, the destination shows the source less the recycle bin, each file with as
      // many links as it has names left.
      const std::string source = SourcePartition(c);
      kvtest::NtfsMount from(source);
      kvtest::NtfsMount to(part);
      ASSERT_TRUE(from.mounted());
      ASSERT_TRUE(to.mounted());
      const std::string digest =
          "python3 '" + (kvtest::SourceDir() / "tests/fixtures/ntfs_tree_digest.py").string() + "' ";
      // The skip and link options go to the source's digest alone. The clone is digested as it
      // stands, so a leftover bin or a link count that was not lowered shows up as a difference.
      const std::string seen = Shell(digest + "--names-as-links --skip '$Recycle.Bin' '" + from.path().string() + "'");
      // Two digests that both came out empty would otherwise compare equal.
      EXPECT_NE(seen.find(" f "), std::string::npos) << seen;
      EXPECT_EQ(Shell(digest + "'" + to.path().string() + "'"), seen);
    }
    if (c.kind == "fat") {
      // Full stays full: the rebuild holds every cluster the source used.
      const std::string summary = Shell("fsck.fat -n '" + part + "' 2>&1 | tail -1");
      const std::string source = SourcePartition(c);
      const std::string sourceSummary = Shell("fsck.fat -n '" + source + "' 2>&1 | tail -1");
      // The summary line begins with the image's path, which differs between the two, so the
      // comparison starts at the first colon. "a.part: 12 files, 100/100 clusters" and "a.src: 12
      // files, 100/100 clusters" then match.
      EXPECT_EQ(summary.substr(summary.find(':')), sourceSummary.substr(sourceSummary.find(':')));
    }
  }
}

// The names of every record in use on an NTFS image: "record parent" per $FILE_NAME, and
// the folders there are.
struct NtfsNames {
  // One pair per name, so a file with two links appears twice under the same record number.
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
    // "folder 5" adds folder 5, and "name 40 5" adds the pair 40, 5. Other words are passed over,
    // and a number that cannot be read ends the loop.
    if (word == "folder" && lines >> a) result.folders.insert(a);
    if (word == "name" && lines >> a >> b) result.names.push_back({a, b});
  }
  return result;
}

// Returns 0 when ifind prints nothing. Record 0 is the MFT itself on NTFS, so it cannot be
// mistaken for one of the tested paths.
std::uint64_t RecordOf(const std::string& image, const std::string& path) {
  const std::string found = Shell("ifind -n '" + path + "' '" + image + "' 2>/dev/null");
  return found.empty() ? 0 : std::stoull(found);
}

// The trailing newline stays in the result, which is why callers compare with "1\n" and not "1".
std::string Links(const std::string& image, std::uint64_t record) {
  return Shell("istat '" + image + "' " + std::to_string(record) + " | sed -n 's/^Links: //p'");
}

// Where The Sleuth Kit finds a file's attributes: its attribute list's form and, per
// attribute type, the records the list names.
struct AttributeRecords {
  bool listed = false;
  bool listResident = false;
  std::uint64_t base = 0;
  // A multiset, because one record can hold several attributes of a type. Names listed in 40, 40
  // and 57 with base 40 give a count of 2 against a size of 3, so some lie outside the base.
  std::map<std::uint32_t, std::multiset<std::uint64_t>> records;

  bool OnlyInBase(std::uint32_t type) const {
    const auto found = records.find(type);
    return found != records.end() && found->second.count(base) == found->second.size();
  }
  // True as soon as one attribute of the type lies in another record, even if others are in the
  // base. A type that is absent gives false here and in OnlyInBase, so the two are not exact
  // opposites.
  bool OutsideBase(std::uint32_t type) const {
    const auto found = records.find(type);
    return found != records.end() && found->second.count(base) != found->second.size();
  }
  std::size_t Count(std::uint32_t type) const {
    const auto found = records.find(type);
    return found == records.end() ? 0 : found->second.size();
  }
};

AttributeRecords RecordsOf(const std::string& image, std::uint64_t record) {
  AttributeRecords result;
  result.base = record;
  // Matches one entry of the attribute list: "Type: 48-3 MFT Entry: 61 VCN: 0" adds record 61
  // under type 48. The pattern below needs a "$" where this one needs a digit, so no line fits
  // both. A file without an attribute list leaves records empty.
  static const std::regex entry(R"(^Type: (\d+)-\d+\s+MFT Entry: (\d+)\s+VCN: \d+)");
  static const std::regex list(R"(^Type: \$ATTRIBUTE_LIST \(32-\d+\)\s+Name: \S+\s+(Resident|Non-Resident))");
  std::istringstream lines(Shell("istat '" + image + "' " + std::to_string(record)));
  std::string line;
  std::smatch m;
  while (std::getline(lines, line)) {
    if (std::regex_search(line, m, entry)) {
      result.records[static_cast<std::uint32_t>(std::stoul(m[1]))].insert(std::stoull(m[2]));
    } else if (std::regex_search(line, m, list)) {
      result.listed = true;
      result.listResident = m[1] == "Resident";
    }
  }
  return result;
}

// NTFS attribute type codes in decimal, as istat prints them: 0x30, 0x90 and 0xA0.
constexpr std::uint32_t kFileNameType = 48, kIndexRootType = 144, kIndexAllocationType = 160;

bool Disjoint(const std::multiset<std::uint64_t>& a, const std::multiset<std::uint64_t>& b) {
  return std::none_of(a.begin(), a.end(), [&](std::uint64_t x) { return b.count(x) != 0; });
}

// Folders whose attributes the list spreads over several records: each keeps its records
// on the destination, the rebuilt index included.
TEST_F(FullVolumes, FoldersWithAnAttributeListKeepTheirRecords) {
  if (!kvtest::HaveTools({"ifind"})) GTEST_SKIP() << "ifind is missing";
  struct Folder {
    std::string volume, path;
    bool listResident, nameInExtension;
  };
  const Folder folders[] = {
      {"ntfs_attrlist", "/big", false, false},
      {"ntfs_folders", "/" + std::string(250, 'r'), true, true},
      {"ntfs_folders", "/" + std::string(250, 's'), false, true},
  };
  // Two of the folders share a volume, so the images are kept by volume name and each volume is
  // cloned once.
  std::map<std::string, std::pair<std::string, std::string>> images;  // volume -> source, clone
  for (const Folder& f : folders) {
    SCOPED_TRACE(f.volume + " " + f.path.substr(0, 8));
    if (images.count(f.volume) == 0) {
      const FullCase c = Case(f.volume);
      std::string out;
      const std::string source = SourcePartition(c);
      images[f.volume] = {source, CloneCase(c, out)};
    }
    const auto& [source, clone] = images[f.volume];
    const std::uint64_t record = RecordOf(source, f.path);
    ASSERT_NE(record, 0u);
    EXPECT_EQ(RecordOf(clone, f.path), record);
    const AttributeRecords was = RecordsOf(source, record);
    ASSERT_TRUE(was.listed) << "the fixture's folder has an attribute list";
    EXPECT_EQ(was.listResident, f.listResident) << "the fixture's list has the form the case is about";
    EXPECT_EQ(was.OutsideBase(kFileNameType), f.nameInExtension);
    EXPECT_TRUE(Disjoint(was.records.at(kIndexRootType), was.records.at(kIndexAllocationType)))
        << "the fixture's index root and allocation lie in different records";
    const AttributeRecords is = RecordsOf(clone, record);
    EXPECT_TRUE(is.listed);
    EXPECT_EQ(is.listResident, was.listResident);
    // Compares record numbers as well as counts for every listed type, so an attribute moved to
    // another extension record fails even if the total is unchanged.
    EXPECT_EQ(is.records, was.records);
  }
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
  // A name whose parent is the dropped bin would point at a record that is no longer a folder in
  // use, and this loop would catch it.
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

  // Files with an attribute list lose the bin's names (a DOS name too) wherever the list
  // puts them, their list entries with them; an extension record left without attributes
  // is freed.
  enum class Left { InBase, OutsideBase, Anywhere };
  struct Listed {
    std::string path;
    bool listResident;
    // Counts $FILE_NAME attributes, a DOS name being one of its own: the dos_ file goes from 3 to
    // 1 because its bin link takes both a long and a DOS name with it.
    std::size_t namesBefore, namesAfter;
    Left left;
  };
  const Listed listed[] = {
      {"/keep/listed_" + std::string(150, 'a') + ".bin", true, 2, 1, Left::InBase},
      {"/keep/from_bin_" + std::string(240, 'c') + ".bin", true, 2, 1, Left::OutsideBase},
      {"/keep/dos_" + std::string(240, 'e') + ".bin", false, 3, 1, Left::OutsideBase},
      {"/keep/links/many.bin", false, 42, 41, Left::Anywhere},
  };
  const std::string source = SourcePartition(*found);
  for (const Listed& l : listed) {
    SCOPED_TRACE(l.path.substr(0, 20));
    const std::uint64_t record = RecordOf(source, l.path);
    ASSERT_NE(record, 0u);
    const AttributeRecords was = RecordsOf(source, record);
    ASSERT_TRUE(was.listed);
    EXPECT_EQ(was.listResident, l.listResident) << "the fixture's list has the form the case is about";
    EXPECT_EQ(was.Count(kFileNameType), l.namesBefore);
    EXPECT_TRUE(was.OutsideBase(kFileNameType)) << "the fixture spreads the names over several records";
    EXPECT_EQ(Links(source, record), std::to_string(l.namesBefore) + "\n");

    ASSERT_EQ(RecordOf(part, l.path), record);
    const AttributeRecords is = RecordsOf(part, record);
    EXPECT_TRUE(is.listed);
    EXPECT_EQ(is.Count(kFileNameType), l.namesAfter);
    EXPECT_EQ(Links(part, record), std::to_string(l.namesAfter) + "\n");
    if (l.left == Left::InBase) {
      EXPECT_TRUE(is.OnlyInBase(kFileNameType));
    } else if (l.left == Left::OutsideBase) {
      // Stricter than OutsideBase, which would accept some names in the base: here none may be
      // left there.
      EXPECT_EQ(is.records.at(kFileNameType).count(record), 0u);
    }
    // Every other attribute keeps its place.
    AttributeRecords others = was;
    // The names are taken out of both copies, so what remains must match record for record.
    others.records.erase(kFileNameType);
    AttributeRecords kept = is;
    kept.records.erase(kFileNameType);
    EXPECT_EQ(kept.records, others.records);
    for (const std::uint64_t extension : was.records.at(kFileNameType)) {
      // The base record and extensions that still hold a name stay in use. With names in 50 and 61
      // before and only 61 after, record 50 is the one that must now be unallocated.
      if (extension == record || is.records.at(kFileNameType).count(extension) != 0) continue;
      // The record that held only the dropped name.
      EXPECT_NE(Shell("istat '" + part + "' " + std::to_string(extension)).find("Not Allocated"), std::string::npos)
          << "record " << extension;
    }
  }
}

}  // namespace
