// The partition-table checks judged against tables the system's own partitioning tools
// wrote, and against those tools' verdicts on damaged copies.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "base/byte_order.h"
#include "base/crc32.h"
#include "disk/gpt_layout.h"
#include "disk/partition_table.h"
#include "tests/support/partition_dump.h"
#include "tests/support/temp_dir.h"

namespace {
using Image = std::vector<std::uint8_t>;
constexpr std::size_t kSector = 512;

class PartitionTablesFromTools : public ::testing::Test {
protected:
  // The tools take a second per table, so the suite makes them once.
  static void SetUpTestSuite() {
    if (!kvtest::HaveTools({"sfdisk", "sgdisk", "truncate"})) return;
    tables_ = new kvtest::TempDir;
    const std::string script = (kvtest::SourceDir() / "tests/fixtures/make_tables.sh").string();
    made_ = kvtest::Run("bash '" + script + "' '" + tables_->path().string() + "'") == 0;
  }
  static void TearDownTestSuite() {
    delete tables_;
    tables_ = nullptr;
  }
  void SetUp() override {
    if (!tables_) GTEST_SKIP() << "sfdisk, sgdisk or truncate missing";
    ASSERT_TRUE(made_) << "make_tables.sh failed";
  }
  std::filesystem::path Path(const std::string& name) const {
    return name == "damaged.img" ? dir_ / name : tables_->path() / name;
  }
  static std::span<const std::uint8_t> SectorOf(const Image& image, std::uint64_t lba) {
    if ((lba + 1) * kSector > image.size()) return {};
    return std::span<const std::uint8_t>(image).subspan(lba * kSector, kSector);
  }

  kvtest::TempDir dir_;
  static inline kvtest::TempDir* tables_ = nullptr;
  static inline bool made_ = false;
};

// Walks the MBR and its chain of extended boot records as the clone plan does, with the
// checks under test; a bounded walk, since a damaged chain may loop.
Image WalkChain(const Image& image) {
  Image table;
  std::uint64_t lba = 0, extendedBase = 0;
  for (int records = 0; records < 64; ++records) {
    const auto sector = (lba + 1) * kSector <= image.size() ? std::span(image).subspan(lba * kSector, kSector)
                                                            : std::span<const std::uint8_t>();
    if (!IsValidMbr(sector)) break;
    const std::size_t before = table.size();
    if (!CollectMbrEntries(table, sector, lba, extendedBase)) break;
    const int link = FindExtendedLink(std::span<const std::uint8_t>(table).subspan(before, 64));
    if (link < 0) break;
    lba = MbrEntryAt(std::span<const std::uint8_t>(table).subspan(before), static_cast<std::size_t>(link)).startLba;
    if (extendedBase == 0) extendedBase = lba;
  }
  return table;
}

TEST_F(PartitionTablesFromTools, MbrChainReadsAsSfdiskReadsIt) {
  const Image image = kvtest::ReadFileBytes(Path("mbr.img"));
  const auto dumped = kvtest::DumpPartitionTable(Path("mbr.img"));
  ASSERT_EQ(dumped.label, "dos");
  ASSERT_EQ(dumped.partitions.size(), 6u);  // 2 primaries, the container, 3 logicals

  const Image table = WalkChain(image);
  EXPECT_EQ(table.size(), 4u * 64) << "the MBR and three extended boot records";
  EXPECT_EQ(kvtest::TableAsDumped(table), dumped.partitions);
  EXPECT_EQ(le32(image, 440), 0x1234abcdu);
  EXPECT_FALSE(IsProtectiveMbr(SectorOf(image, 0)));
}

TEST_F(PartitionTablesFromTools, DamagedMbrCopies) {
  const Image original = kvtest::ReadFileBytes(Path("mbr.img"));
  struct Case {
    const char* what;
    std::function<void(Image&)> damage;
    bool sfdiskFindsTable;
  };
  const Case cases[] = {
      {"signature", [](Image& b) { b[511] = 0x00; }, false},
      {"signature first byte", [](Image& b) { b[510] = 0x56; }, false},
      // sfdisk reads on but does not take 0x01 for an active flag; the check refuses it.
      {"boot flag 0x01", [](Image& b) { b[446 + 16] = 0x01; }, true},
  };
  for (const Case& c : cases) {
    Image copy = original;
    c.damage(copy);
    const auto path = Path("damaged.img");
    ASSERT_TRUE(kvtest::WriteFileBytes(path, copy));
    const auto dumped = kvtest::DumpPartitionTable(path);
    EXPECT_EQ(!dumped.label.empty(), c.sfdiskFindsTable) << c.what;
    if (!dumped.label.empty()) {
      ASSERT_GE(dumped.partitions.size(), 2u);
      EXPECT_FALSE(dumped.partitions[1].bootable) << c.what;
    }
    EXPECT_TRUE(IsValidMbr(SectorOf(original, 0)));
    EXPECT_FALSE(IsValidMbr(SectorOf(copy, 0))) << c.what;
  }
}

struct SgdiskVerdict {
  bool mainHeader, backupHeader, mainArray, headersAgree;
};

SgdiskVerdict Verify(const std::filesystem::path& image) {
  const std::string out = kvtest::RunCapture("PATH=$PATH:/usr/sbin:/sbin sgdisk -v '" + image.string() + "'");
  const auto has = [&](const char* text) { return out.find(text) != std::string::npos; };
  // sgdisk starts a fresh table in memory when it finds no usable header at all.
  const bool none = has("Creating new GPT entries");
  return {!none && !has("Main header: ERROR"), !none && !has("Backup header: ERROR"),
          !none && !has("Main partition table: ERROR"), !none && has("No problems found")};
}

void Reseal(Image& image, std::size_t headerAt, std::uint32_t crcBytes) {
  std::span<std::uint8_t> h(image.data() + headerAt, image.size() - headerAt);
  put32(h, gpt::kHeaderCrc, 0);
  put32(h, gpt::kHeaderCrc, Crc32(h.data(), crcBytes));
}

TEST_F(PartitionTablesFromTools, GptChecksAgreeWithSgdiskVerify) {
  const Image original = kvtest::ReadFileBytes(Path("gpt.img"));
  ASSERT_GT(original.size(), 64 * kSector);
  const std::size_t backupAt = original.size() - kSector;
  struct Case {
    const char* what;
    std::function<void(Image&)> damage;
  };
  const Case cases[] = {
      {"as made", [](Image&) {}},
      {"primary header byte", [](Image& b) { b[kSector + gpt::kDiskGuid + 3] ^= 0xFF; }},
      {"primary header size 513, CRC over 513 bytes",
       [](Image& b) {
         put32(std::span(b).subspan(kSector), gpt::kHeaderSize, 513);
         Reseal(b, kSector, 513);
       }},
      {"backup header byte", [&](Image& b) { b[backupAt + gpt::kDiskGuid] ^= 0x01; }},
      {"both headers", [&](Image& b) {
         b[kSector + gpt::kMyLba] ^= 0x40;
         b[backupAt + gpt::kMyLba] ^= 0x40;
       }},
      {"backup last usable LBA, CRC recomputed",
       [&](Image& b) {
         auto h = std::span(b).subspan(backupAt);
         put64(h, gpt::kLastUsableLba, le64(h, gpt::kLastUsableLba) - 1);
         Reseal(b, backupAt, le32(h, gpt::kHeaderSize));
       }},
      {"primary entry array byte", [](Image& b) { b[2 * kSector + 40] ^= 0x01; }},
  };
  for (const Case& c : cases) {
    Image copy = original;
    c.damage(copy);
    const auto path = Path("damaged.img");
    ASSERT_TRUE(kvtest::WriteFileBytes(path, copy));
    const SgdiskVerdict tool = Verify(path);

    const auto primary = std::span<const std::uint8_t>(copy).subspan(kSector, kSector);
    const auto backup = std::span<const std::uint8_t>(copy).subspan(backupAt, kSector);
    const bool mainOk = IsValidGptHeader(primary);
    const bool backupOk = IsValidGptHeader(backup);
    EXPECT_EQ(mainOk, tool.mainHeader) << c.what;
    EXPECT_EQ(backupOk, tool.backupHeader) << c.what;
    if (mainOk && backupOk) {
      EXPECT_EQ(GptHeadersAgree(primary, backup) && GptEntryArrayCrcMatches(primary, std::span(copy).subspan(2 * kSector)),
                tool.headersAgree)
          << c.what;
    }
    if (mainOk) {
      EXPECT_EQ(GptEntryArrayCrcMatches(primary, std::span(copy).subspan(2 * kSector)), tool.mainArray) << c.what;
    }
  }
}

TEST_F(PartitionTablesFromTools, GptFromSgdiskHasTheLayoutTheClonePlanExpects) {
  const Image image = kvtest::ReadFileBytes(Path("gpt.img"));
  const std::uint64_t last = image.size() / kSector - 1;
  const auto primary = SectorOf(image, 1);
  const auto backup = SectorOf(image, last);
  ASSERT_TRUE(IsValidGptHeader(primary));
  ASSERT_TRUE(IsValidGptHeader(backup));
  EXPECT_TRUE(GptHeadersAgree(primary, backup));
  // sgdisk counts the disk's sectors - 1 below 2 TiB rather than writing 0xFFFFFFFF.
  EXPECT_TRUE(IsProtectiveMbr(SectorOf(image, 0), last + 1));
  EXPECT_FALSE(IsProtectiveMbr(SectorOf(image, 0)));
  EXPECT_TRUE(IsValidMbr(SectorOf(image, 0)));
  const std::uint64_t arraySectors = GptEntryArraySectors(primary, kSector);
  EXPECT_EQ(GptEntryArrayBytes(primary) % kSector, 0u);
  EXPECT_EQ(le64(primary, gpt::kMyLba), 1u);
  EXPECT_EQ(le64(primary, gpt::kAlternateLba), last);
  EXPECT_EQ(le64(primary, gpt::kEntryArrayLba), 2u);
  EXPECT_EQ(le64(primary, gpt::kFirstUsableLba), 2 + arraySectors);
  EXPECT_EQ(le64(primary, gpt::kLastUsableLba), last - arraySectors - 1);
  const std::uint64_t backupArray = le64(backup, gpt::kEntryArrayLba);
  EXPECT_TRUE(GptEntryArrayCrcMatches(backup, std::span(image).subspan(backupArray * kSector)));
}
}  // namespace
