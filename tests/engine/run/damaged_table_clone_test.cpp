// Sources whose partition tables were damaged or moved the way failing and copied disks
// are, made from tables the system's tools wrote, cloned by the kestovar-clone program
// and judged by those tools: a clone read from the copy that was usable, with a note
// saying so, whose table sgdisk and sfdisk find sound and equal to the undamaged one and
// whose volumes hold the source's data; or a refusal naming what is wrong with the
// source, before a single byte of the destination changed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/partition_dump.h"
#include "tests/support/system_tool.h"
#include "tests/support/temp_dir.h"

#ifdef KV_CLONE_TOOL
namespace {

using kvtest::Quote;
using kvtest::Tool;

// A run of 512-byte sectors, given as its first LBA and its length; Extract hands both numbers to
// dd unchanged.
struct Extent {
  std::uint64_t start, sectors;
};

// What the undamaged disks hold (make_damaged_tables.sh): the FAT16 volume, and the
// partitions of random bytes copied sector by sector.
constexpr Extent kFat{2048, 12288};
// Starts right where the FAT volume ends: 2048 + 12288 = 14336.
const std::vector<Extent> kGptRaw = {{14336, 8192}};
// The first extent ends at 16384 + 4096 = 20480, the LBA of the extended boot record that several
// cases below name in their messages.
const std::vector<Extent> kMbrRaw = {{16384, 4096}, {22528, 4096}};

struct DamagedCase {
  const char* name;
  const char* image;     // made by make_damaged_tables.sh
  // Written as one line of text to a file for --fault-map; with null the option is left out
  // altogether.
  const char* faultMap;  // source LBAs that cannot be read, or null
  // Passed to truncate with the suffix M, so 40 gives 40 * 2048 = 81920 sectors.
  std::uint64_t destinationMiB;
  int status;                        // 0: cloned; 3: refused
  std::vector<std::string> said;     // all of these in the output
  std::vector<std::string> notSaid;  // none of these
};

// The source images are made once and shared by the whole suite, so no case may change them. Each
// case gets its own dir_ for the destination and the extracted volumes.
class DamagedTableClone : public ::testing::TestWithParam<DamagedCase> {
protected:
  // Leaves one of three states for SetUp to tell apart: disks_ null when a tool is missing, disks_
  // set with made_ false when the script failed, and both set when the images are ready.
  static void SetUpTestSuite() {
    if (!kvtest::HaveTools({"sfdisk", "sgdisk", "mkfs.fat", "fsck.fat", "mcopy", "mtype", "python3", "truncate", "dd",
                            "sha256sum"}))
      return;
    disks_ = new kvtest::TempDir;
    made_ = kvtest::Run("bash " + Quote((kvtest::SourceDir() / "tests/fixtures/make_damaged_tables.sh").string()) +
                        " " + Quote(disks_->path().string())) == 0;
  }
  static void TearDownTestSuite() {
    delete disks_;
    disks_ = nullptr;
  }
  // The order of the checks matters: made_ is false as well when the tools are missing, so disks_
  // has to be tested first or a missing tool would count as a failure instead of a skip.
  void SetUp() override {
#ifdef _WIN32
    GTEST_SKIP() << "the disk tools run on Linux";
#endif
    if (!disks_) GTEST_SKIP() << "sfdisk, sgdisk, mkfs.fat, fsck.fat, mtools or python3 missing";
    ASSERT_TRUE(made_) << "make_damaged_tables.sh failed";
  }

  static std::string Image(const std::string& name) { return (disks_->path() / (name + ".img")).string(); }
  std::string Destination() const { return (dir_ / "destination.img").string(); }
  // The file is fed through standard input so that sha256sum prints no path. The hashes of two
  // files with different names can then be compared as whole strings.
  static std::string Hash(const std::string& path) { return Tool("sha256sum < " + Quote(path)); }

  // Cuts one volume out into a file of its own under dir_ and returns its path. A failed dd is
  // recorded but does not stop the caller, since a fatal assertion cannot be used in a function
  // that returns a value. A name used again overwrites the earlier file.
  std::string Extract(const std::string& image, const Extent& e, const std::string& name) const {
    const std::string out = (dir_ / name).string();
    EXPECT_EQ(kvtest::Run("dd if=" + Quote(image) + " of=" + Quote(out) + " bs=512 skip=" + std::to_string(e.start) +
                          " count=" + std::to_string(e.sectors) + " status=none"),
              0);
    return out;
  }

  kvtest::TempDir dir_;
  static inline kvtest::TempDir* disks_ = nullptr;
  static inline bool made_ = false;
};

TEST_P(DamagedTableClone, ClonesFromWhatIsUsableOrRefusesBeforeWriting) {
  const DamagedCase& c = GetParam();
  const std::string source = Image(c.image);
  const std::string before = Hash(source);
  ASSERT_EQ(kvtest::Run("truncate -s " + std::to_string(c.destinationMiB) + "M " + Quote(Destination())), 0);
  // Taken after truncate has given the file its size, so a refusal that only resized the
  // destination would show up too.
  const std::string blank = Hash(Destination());
  std::string command = std::string("'") + KV_CLONE_TOOL + "' --yes ";
  if (c.faultMap != nullptr) {
    const auto map = dir_ / "faults.txt";
    const std::string text = std::string(c.faultMap) + "\n";
    ASSERT_TRUE(kvtest::WriteFileBytes(map, std::vector<std::uint8_t>(text.begin(), text.end())));
    command += "--fault-map " + Quote(map.string()) + " ";
  }
  // Starts at a value no case expects, so a status that was never filled in cannot pass for
  // success.
  int status = -1;
  // With standard input empty, a question from the program meets end of file instead of holding up
  // the test.
  const std::string out = Tool(command + Quote(source) + " " + Quote(Destination()) + " </dev/null", &status);
  EXPECT_EQ(status, c.status) << out;
  for (const std::string& text : c.said) EXPECT_NE(out.find(text), std::string::npos) << text << "\n" << out;
  for (const std::string& text : c.notSaid) EXPECT_EQ(out.find(text), std::string::npos) << text << "\n" << out;
  EXPECT_EQ(Hash(source), before) << "the source is never written";
  // The source was checked above for both outcomes; everything after this block needs a finished
  // clone.
  if (c.status != 0) {
    EXPECT_EQ(Hash(Destination()), blank) << "refused, yet the destination changed";
    return;
  }

  // The table as the undamaged disk had it, and sound by the tools' own checks.
  const bool gpt = std::string(c.image).rfind("gpt", 0) == 0;
  // Run on the MBR clones as well as the GPT ones, with the same sentence expected of both.
  const std::string verify = Tool("sgdisk -v " + Quote(Destination()));
  EXPECT_NE(verify.find("No problems found"), std::string::npos) << verify;
  const kvtest::DumpedTable got = kvtest::DumpPartitionTable(Destination());
  // The wanted table comes from the undamaged image of the same kind, not from the case's source:
  // gpt_primary_crc is held against gpt, while ebr_cycle and mbr_zero_entry are held against mbr.
  const kvtest::DumpedTable want = kvtest::DumpPartitionTable(Image(gpt ? "gpt" : "mbr"));
  EXPECT_EQ(got.label, gpt ? "gpt" : "dos");
  EXPECT_EQ(got.partitions, want.partitions);
  // Keeps two empty dumps from passing as equal. The MBR count is one more than the three volumes
  // compared below.
  EXPECT_EQ(got.partitions.size(), gpt ? 2u : 4u);

  int fsck = -1;
  const std::string volume = Extract(Destination(), kFat, "fat.img");
  const std::string report = Tool("fsck.fat -n " + Quote(volume), &fsck);
  EXPECT_EQ(fsck, 0) << report;
  EXPECT_EQ(Tool("MTOOLS_SKIP_CHECK=1 mtype -i " + Quote(volume) + " ::/HELLO.TXT"), "hello from the damaged disk\n");
  // The damaged source itself is the reference here, because the contents of these partitions are
  // still readable in it.
  for (const Extent& e : gpt ? kGptRaw : kMbrRaw) {
    SCOPED_TRACE("partition at " + std::to_string(e.start));
    EXPECT_EQ(Hash(Extract(Destination(), e, "to.img")), Hash(Extract(source, e, "from.img")));
  }
}

// In mbr_past_end the disk ends at 22528, exactly where partition 3 starts, so none of it exists.
// The 8 MiB destination has only 16384 sectors, yet "too small" must not appear: the fault in the
// source has to be reported first. In mbr_over_end the end at 18432 falls inside the partition at
// 16384 and before the boot record at 20480. The last two cases use the undamaged mbr image and
// get their fault from the map alone.
INSTANTIATE_TEST_SUITE_P(
    Sources, DamagedTableClone,
    ::testing::Values(
        DamagedCase{"GptPrimaryHeaderCrc", "gpt_primary_crc", nullptr, 40, 0,
                    {"note: the primary GPT at LBA 1 has a damaged header", "the backup GPT at LBA 32767 is used instead",
                     "Clone complete !"},
                    {"0xEE"}},
        DamagedCase{"GptPrimaryArray", "gpt_primary_array", nullptr, 40, 0,
                    {"note: the primary GPT at LBA 1 has an entry array whose CRC does not match",
                     "the backup GPT at LBA 32767 is used instead"},
                    {"0xEE"}},
        DamagedCase{"GptBackupZeroed", "gpt_backup_zero", nullptr, 40, 0,
                    {"note: the backup GPT at LBA 32767 holds no GPT header; the primary GPT is used"}, {"0xEE"}},
        DamagedCase{"GptBackupCutOff", "gpt_backup_cut", nullptr, 40, 0,
                    {"note: the backup GPT at LBA 32767 lies past the disk's end; the primary GPT is used"}, {"0xEE"}},
        DamagedCase{"GptCopiedOntoALargerDisk", "gpt_moved", nullptr, 40, 0,
                    {"note: the backup GPT lies at LBA 32767, not at the disk's last sector (LBA 65535)"}, {"0xEE"}},
        DamagedCase{"GptWithNoUsableCopy", "gpt_none", nullptr, 40, 3,
                    {"neither GPT copy can be used: the primary at LBA 1 has a damaged header",
                     "the backup at LBA 32767 holds no GPT header", "Nothing was written", "Initialization failed !"},
                    {"Read HD failed", "Clone complete"}},
        DamagedCase{"EbrChainLoop", "ebr_cycle", nullptr, 40, 0,
                    {"note: the extended boot records loop", "the 2 logical partitions found before are kept",
                     "Clone complete !"},
                    {}},
        DamagedCase{"TypedEntryOfNoSectors", "mbr_zero_entry", nullptr, 40, 0,
                    {"note: the MBR: entry 4 has type 0x83 but no sectors; it is read as empty", "Clone complete !"},
                    {"no partition"}},
        DamagedCase{"PartitionWhollyPastTheSourceEnd", "mbr_past_end", nullptr, 40, 3,
                    {"partition 3 (LBA 22528, 4096 sectors) reaches past the end of the disk, which has 22528 sectors",
                     "Nothing was written"},
                    {"too small", "Clone complete"}},
        DamagedCase{"PartitionPastTheSourceEndOntoASmallDestination", "mbr_past_end", nullptr, 8, 3,
                    {"reaches past the end of the disk, which has 22528 sectors"}, {"too small"}},
        DamagedCase{"LogicalsPastTheSourceEnd", "mbr_over_end", nullptr, 40, 3,
                    {"the extended boot record at LBA 20480 lies past the disk's end (18432 sectors)",
                     "Nothing was written"},
                    {"Clone complete"}},
        DamagedCase{"SectorZeroUnreadable", "mbr", "0", 40, 3,
                    {"sector 0, which holds the partition table, cannot be read", "Nothing was written"},
                    {"has no partition"}},
        DamagedCase{"ExtendedBootRecordUnreadable", "mbr", "20480", 40, 3,
                    {"the extended boot record at LBA 20480 cannot be read", "Nothing was written"},
                    {"Clone complete"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
#endif
