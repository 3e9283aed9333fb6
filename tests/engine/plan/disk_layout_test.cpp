// Reading a disk's layout: the MBR chain with its guards against damaged chains, volumes
// without a table, and the GPT with every check a damaged GPT must fail.
#include "engine/plan/disk_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/plan/segments.h"
#include "tests/engine/plan/layout_writers.h"

namespace {
using kvtest::Get32At;
using kvtest::GptImage;
using kvtest::Put32At;
using kvtest::Put64At;
using kvtest::PutRecord;
using kvtest::Slot;
using kvtest::MemoryDisk;

// Decodes one 16-byte MBR entry: flag at byte 0, type at 4, start at 8 and count at 12. The
// cylinder, head and sector bytes between them are skipped. Nothing checks the index here;
// ExpectEntry does that first.
Slot EntryAt(const DiskLayout& layout, std::size_t index) {
  const std::uint8_t* e = layout.table.data() + 16 * index;
  return {e[0], e[4], Get32At(e + 8), Get32At(e + 12)};
}
void ExpectEntry(const DiskLayout& layout, std::size_t index, const Slot& want) {
  // Stops before EntryAt would read beyond the table when the layout holds fewer entries than the
  // test expects.
  ASSERT_LT(16 * index, layout.table.size());
  const Slot got = EntryAt(layout, index);
  EXPECT_EQ(got.boot, want.boot) << "entry " << index;
  EXPECT_EQ(got.type, want.type) << "entry " << index;
  EXPECT_EQ(got.start, want.start) << "entry " << index;
  EXPECT_EQ(got.count, want.count) << "entry " << index;
}

TEST(ReadDiskLayout, MbrChainGivesEveryRecordsEntriesWithAbsoluteStarts) {
  MemoryDisk disk(200000, 512, /*number=*/3);
  // The third entry is the extended partition. Its start, 20480, is the base for the links in the
  // chain below.
  PutRecord(disk, 0, {{0x80, 0x83, 2048, 8192}, {0, 0x07, 10240, 8192}, {0, 0x0F, 20480, 100000}});
  // On disk the first logical start counts from this record, 20480 + 2048 = 22528, and the link
  // from the extended partition, 20480 + 8192 = 28672.
  PutRecord(disk, 20480, {{0, 0x83, 2048, 4096}, {0, 0x05, 8192, 6144}});
  PutRecord(disk, 28672, {{0, 0x0B, 2048, 4096}});

  const DiskLayout layout = ReadDiskLayout(disk);
  EXPECT_EQ(layout.diskNumber, 3u);
  EXPECT_EQ(layout.bytesPerSector, 512u);
  EXPECT_EQ(layout.totalSectors, 200000u);
  EXPECT_EQ(layout.partitionStyle, kStyleMbr);
  // Four entries for the MBR and four for each of the two extended records; at 16 bytes apiece
  // that makes 192 bytes.
  EXPECT_EQ(layout.entryCount, 12u);
  EXPECT_EQ(layout.TableBytes(), 192u);
  ExpectEntry(layout, 0, {0x80, 0x83, 2048, 8192});
  ExpectEntry(layout, 2, {0, 0x0F, 20480, 100000});
  ExpectEntry(layout, 4, {0, 0x83, 22528, 4096});
  ExpectEntry(layout, 5, {0, 0x05, 28672, 6144});  // links count from the first extended partition
  // Counted from its own record: 28672 + 2048 = 30720. Adding the extended partition's start
  // instead would give 22528, the first logical again.
  ExpectEntry(layout, 8, {0, 0x0B, 30720, 4096});
  ExpectEntry(layout, 11, {});
  EXPECT_TRUE(layout.notes.empty());
  EXPECT_EQ(layout.fault, "");
}

// Looks for the text anywhere inside a note, so a case can name just the telling part of the
// message.
bool Mentions(const std::vector<std::string>& notes, const std::string& text) {
  return std::any_of(notes.begin(), notes.end(), [&](const std::string& n) { return n.find(text) != std::string::npos; });
}

// One damaged chain: make lays the sectors, entries is the entry count expected in the table, and
// said is a piece of the message that explains where reading stopped.
struct ChainCase {
  const char* what;
  std::function<void(MemoryDisk&)> make;
  // Four for the MBR plus four for each record accepted; the record at which the chain is refused
  // adds none.
  std::uint32_t entries;
  const char* said;   // in a note, or in the fault when faulty
  bool faulty = false;  // the table cannot be trusted: no clone
  // 2^33 sectors by default, so that 32-bit addresses lie within the disk and a case about the
  // MBR's own limit does not trip over the disk's end first.
  std::uint64_t sectors = std::uint64_t{1} << 33;
};

class DamagedChains : public ::testing::TestWithParam<ChainCase> {};

TEST_P(DamagedChains, EndAtTheFirstRecordThatCannotBeTrustedAndSaySo) {
  const ChainCase& c = GetParam();
  SCOPED_TRACE(c.what);
  MemoryDisk disk(c.sectors);
  c.make(disk);
  const DiskLayout layout = ReadDiskLayout(disk);
  EXPECT_EQ(layout.entryCount, c.entries);
  EXPECT_EQ(layout.TableBytes(), c.entries * 16);
  // Room for sector 0, the full quota of extended records and one read more. A chain that loops
  // must not keep the reader going beyond that.
  EXPECT_LE(disk.reads.size(), kMaxExtendedRecords + 2u);
  // A fault blocks cloning and a note does not, so a chain that merely ends early must leave the
  // fault empty.
  if (c.faulty) {
    EXPECT_NE(layout.fault.find(c.said), std::string::npos) << layout.fault;
  } else {
    EXPECT_EQ(layout.fault, "");
    EXPECT_TRUE(Mentions(layout.notes, c.said)) << c.said;
  }
}

// An extended partition at 1000 whose records we lay by hand.
void WithContainer(MemoryDisk& d, std::uint32_t length = 1000000) { PutRecord(d, 0, {{0, 0x0F, 1000, length}}); }

INSTANTIATE_TEST_SUITE_P(
    Chains, DamagedChains,
    ::testing::Values(
        // A link of 0 is not a valid entry, so loops go through the records after the first.
        ChainCase{"record that links to itself",
                  [](MemoryDisk& d) {
                    WithContainer(d);
                    PutRecord(d, 1000, {{0, 0x83, 2048, 1024}, {0, 0x05, 8192, 5000}});
                    // The record sits at 1000 + 8192 = 9192, and its link of 8192 leads to 9192
                    // again. Both records are kept, giving 4 + 4 + 4 = 12 entries.
                    PutRecord(d, 9192, {{0, 0x83, 2048, 1024}, {0, 0x05, 8192, 5000}});
                  },
                  12, "links back to LBA 9192"},
        ChainCase{"record that links back to an earlier one",
                  [](MemoryDisk& d) {
                    WithContainer(d);
                    PutRecord(d, 1000, {{0, 0x83, 2048, 1024}, {0, 0x05, 8192, 5000}});
                    PutRecord(d, 9192, {{0, 0x83, 2048, 1024}, {0, 0x05, 16384, 5000}});
                    // The chain runs 1000, 9192, 17384 and then back to 9192. Three records were
                    // read by then, so 16 entries stay.
                    PutRecord(d, 17384, {{0, 0x83, 2048, 1024}, {0, 0x05, 8192, 5000}});
                  },
                  16, "the 3 logical partitions found before are kept"},
        ChainCase{"second record that links back to the first",
                  [](MemoryDisk& d) {
                    WithContainer(d);
                    PutRecord(d, 1000, {{0, 0x83, 2048, 1024}, {0, 0x05, 8192, 5000}});
                    // A link of 0 counts from the extended partition's start and so means LBA
                    // 1000, the first record.
                    PutRecord(d, 9192, {{0, 0x83, 2048, 1024}, {0, 0x05, 0, 5000}});
                  },
                  12, "at LBA 9192 links back to LBA 1000; the 2 logical partitions found before are kept"},
        ChainCase{"link that leaves the extended partition",
                  [](MemoryDisk& d) {
                    WithContainer(d, 100000);
                    PutRecord(d, 1000, {{0, 0x83, 2048, 1024}, {0, 0x05, 100000, 5000}});
                    // The extended partition covers LBA 1000 to 100999, so the link to 1000 +
                    // 100000 = 101000 lands one sector beyond it. A good record waits there, so
                    // only the range check can end the chain.
                    PutRecord(d, 101000, {{0, 0x83, 2048, 1024}});
                  },
                  8, "outside the extended partition"},
        ChainCase{"chain longer than the record limit",
                  [](MemoryDisk& d) {
                    // Long enough for 200 records 4096 sectors apart, 819200 sectors in all, so
                    // the record limit ends the chain and not the extended partition's border.
                    WithContainer(d, 2000000);
                    // Links count from the extended partition, which is why they grow with k,
                    // while the logical start stays 2048 from its own record. With 128 records
                    // accepted the table has 129 * 4 = 516 entries.
                    for (std::uint32_t k = 0; k < 200; ++k)
                      PutRecord(d, 1000 + 4096 * k, {{0, 0x83, 2048, 1024}, {0, 0x05, 4096 * (k + 1), 4096}});
                  },
                  (1 + kMaxExtendedRecords) * 4, "followed no further than 128 records"},
        ChainCase{"logical partition starting past 32 bits",
                  [](MemoryDisk& d) {
                    PutRecord(d, 0, {{0, 0x07, 2048, 4096}, {0, 0x0F, 0xFFFF0000u, 0xFFFF}});
                    // 0xFFFF0000 + 0x20000 is 0x100010000, which no longer fits the 32-bit start
                    // field. The extended partition itself still fits, so only the record is
                    // refused and the MBR's four entries remain.
                    PutRecord(d, 0xFFFF0000u, {{0, 0x83, 0x20000, 16}});
                  },
                  4, "beyond what an MBR can describe"},
        ChainCase{"logical partition ending past 32 bits",
                  [](MemoryDisk& d) {
                    PutRecord(d, 0, {{0, 0x07, 2048, 4096}, {0, 0x0F, 0xFFFF0000u, 0xFFFF}});
                    // Here the start fits, at 0xFFFF0800, but adding 0x20000 sectors carries the
                    // end over 32 bits.
                    PutRecord(d, 0xFFFF0000u, {{0, 0x83, 2048, 0x20000}});
                  },
                  4, "beyond what an MBR can describe"},
        ChainCase{"primary partition ending past 32 bits",
                  [](MemoryDisk& d) { PutRecord(d, 0, {{0, 0x07, 2048, 0xFFFFFFFFu}}); }, 0,
                  "the MBR lists a partition ending past LBA 4294967295", true},
        ChainCase{"record without its signature",
                  [](MemoryDisk& d) {
                    WithContainer(d);
                    // Sets a type byte by hand, 446 being where the entries begin and 4 the type's
                    // offset, so the sector holds data but not the signature that PutRecord would
                    // add.
                    d.Sector(1000)[446 + 4] = 0x83;
                  },
                  4, "at LBA 1000 has no boot signature"},
        ChainCase{"record with an entry not valid",
                  [](MemoryDisk& d) {
                    WithContainer(d);
                    // A boot flag may be 0x00 or 0x80; 0x01 makes the entry invalid and the whole
                    // record is left out.
                    PutRecord(d, 1000, {{0x01, 0x83, 2048, 1024}});
                  },
                  4, "at LBA 1000: entry 1 is not valid"},
        ChainCase{"typed entries of no sectors",
                  [](MemoryDisk& d) {
                    // The MBR and the extended record each hold a typed entry without sectors.
                    // Such entries are read as empty and noted, and do not reject their record, so
                    // all 8 entries stay.
                    PutRecord(d, 0, {{0, 0x0F, 1000, 100000}, {0x80, 0x07, 0, 0}});
                    PutRecord(d, 1000, {{0, 0x83, 2048, 1024}, {0, 0x0B, 4096, 0}});
                  },
                  8, "at LBA 1000: entry 2 has type 0x0B but no sectors"},
        ChainCase{"extended partition past the disk's end",
                  [](MemoryDisk& d) { PutRecord(d, 0, {{0, 0x0F, 200000, 16}}); }, 4,
                  "at LBA 200000 lies past the disk's end (100000 sectors)", true, 100000}));

TEST(ReadDiskLayout, LoopingChainKeepsEveryLogicalAndEndsTheLinkInTheTable) {
  // Two extended boot records naming each other: the second's link is 0, the first.
  MemoryDisk disk(200000);
  PutRecord(disk, 0, {{0, 0x07, 63, 900}, {0, 0x0F, 1000, 100000}});
  PutRecord(disk, 1000, {{0, 0x83, 2048, 1024}, {0, 0x05, 8192, 5000}});
  // The link of 0 leads back to LBA 1000, closing the loop after two records.
  PutRecord(disk, 9192, {{0, 0x0B, 2048, 1024}, {0, 0x05, 0, 5000}});
  const DiskLayout layout = ReadDiskLayout(disk);
  EXPECT_EQ(layout.fault, "");
  ASSERT_EQ(layout.entryCount, 12u);
  // Starts come out absolute: 1000 + 2048 = 3048 here and 9192 + 2048 = 11240 for the second
  // logical.
  ExpectEntry(layout, 4, {0, 0x83, 3048, 1024});
  ExpectEntry(layout, 5, {0, 0x05, 9192, 5000});
  ExpectEntry(layout, 8, {0, 0x0B, 11240, 1024});
  ExpectEntry(layout, 9, {});  // the link back, dropped: a destination's chain ends here
  ASSERT_EQ(layout.notes.size(), 1u);
  EXPECT_NE(layout.notes[0].find("loop"), std::string::npos) << layout.notes[0];

  std::vector<Segment> segments;
  // The table with its loop cut must also be usable for planning, not just readable.
  ASSERT_TRUE(BuildSegments(layout, segments));
  std::vector<std::pair<std::uint32_t, std::uint64_t>> partitions;
  for (const Segment& g : segments)
    if (g.entryKind == EntryKind::Partition) partitions.push_back({g.partitionIndex, g.start});
  // Neither the extended partition nor the links take an index, so the first logical follows the
  // primary directly as 1.
  const std::vector<std::pair<std::uint32_t, std::uint64_t>> want = {{0, 63}, {1, 3048}, {2, 11240}};
  EXPECT_EQ(partitions, want);
}

TEST(ReadDiskLayout, TypedEntryOfNoSectorsLeavesTheTableValid) {
  MemoryDisk disk(100000);
  // The two blank entries in the middle must pass silently; just the typed one without sectors
  // earns a note.
  PutRecord(disk, 0, {{0x80, 0x83, 2048, 8192}, {}, {}, {0, 0x83, 0, 0}});
  const DiskLayout layout = ReadDiskLayout(disk);
  EXPECT_EQ(layout.partitionStyle, kStyleMbr);
  EXPECT_EQ(layout.fault, "");
  ASSERT_EQ(layout.entryCount, 4u);
  ExpectEntry(layout, 0, {0x80, 0x83, 2048, 8192});
  // The type is cleared along with the rest, so later code sees an ordinary empty slot.
  ExpectEntry(layout, 3, {});
  ASSERT_EQ(layout.notes.size(), 1u);
  EXPECT_EQ(layout.notes[0], "the MBR: entry 4 has type 0x83 but no sectors; it is read as empty");
}

// A disk some of whose sectors cannot be read.
class PatchyDisk : public MemoryDisk {
public:
  using MemoryDisk::MemoryDisk;
  // LBAs whose reads fail; a test sets them after laying the sectors, so the contents are sound
  // and the read error is the one thing wrong.
  std::vector<std::uint64_t> unreadable;
  // Fails the whole request if it touches any bad sector, even when the other sectors in it are
  // good.
  bool ReadAt(std::uint64_t lba, void* buffer, std::uint32_t count) override {
    // Subtracting after the first comparison avoids computing lba + count, which could wrap for
    // very large values.
    for (std::uint64_t bad : unreadable)
      if (bad >= lba && bad - lba < count) return false;
    return MemoryDisk::ReadAt(lba, buffer, count);
  }
};

// The fault is compared as a whole string, unlike ChainCase, where a fragment is enough, so
// rewording a message means changing it here too.
struct FaultCase {
  const char* what;
  std::function<void(PatchyDisk&)> make;
  const char* fault;
};

class FaultyTables : public ::testing::TestWithParam<FaultCase> {};

TEST_P(FaultyTables, SayWhatIsWrongWithTheSource) {
  const FaultCase& c = GetParam();
  SCOPED_TRACE(c.what);
  PatchyDisk disk(100000);
  c.make(disk);
  EXPECT_EQ(ReadDiskLayout(disk).fault, c.fault);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FaultyTables,
    ::testing::Values(
        FaultCase{"sector 0 unreadable",
                  [](PatchyDisk& d) {
                    PutRecord(d, 0, {{0, 0x83, 2048, 8192}});
                    // The table just laid is valid, so without this line there would be no fault
                    // to report.
                    d.unreadable = {0};
                  },
                  "sector 0, which holds the partition table, cannot be read"},
        FaultCase{"extended boot record unreadable",
                  [](PatchyDisk& d) {
                    PutRecord(d, 0, {{0, 0x83, 2048, 8192}, {0, 0x0F, 20480, 40000}});
                    PutRecord(d, 20480, {{0, 0x83, 2048, 1024}});
                    // The primary before it is still sound, yet the source is faulty as a whole:
                    // logical partitions behind this record would otherwise go unnoticed.
                    d.unreadable = {20480};
                  },
                  "the extended boot record at LBA 20480 cannot be read, so the logical partitions from there on "
                  "cannot be found"},
        FaultCase{"primary partition past the disk's end",
                  [](PatchyDisk& d) { PutRecord(d, 0, {{0, 0x83, 2048, 8192}, {0, 0x07, 100000, 4096}}); },
                  "partition 2 (LBA 100000, 4096 sectors) reaches past the end of the disk, which has 100000 "
                  "sectors"},
        FaultCase{"logical partition reaching past the disk's end",
                  [](PatchyDisk& d) {
                    // The extended partition ends exactly at 20480 + 79520 = 100000, the disk's
                    // size, so it is in order and the fault must come from the logical one.
                    PutRecord(d, 0, {{0, 0x83, 2048, 8192}, {0, 0x0F, 20480, 79520}});
                    // Starts at 20480 + 2048 = 22528 and would end at 101528. It is called
                    // partition 2 because the extended partition is not numbered.
                    PutRecord(d, 20480, {{0, 0x83, 2048, 79000}});
                  },
                  "partition 2 (LBA 22528, 79000 sectors) reaches past the end of the disk, which has 100000 "
                  "sectors"},
        FaultCase{"GPT partition past the disk's end",
                  [](PatchyDisk& d) {
                    // Made for a disk of 200000 sectors: the backup is gone with the rest.
                    GptImage g;
                    g.totalSectors = 200000;
                    // Both ends are inclusive: 10240 to 150000 is 150000 - 10240 + 1 = 139761
                    // sectors, the count the message gives.
                    g.Lay({{2048, 10239}, {10240, 150000}});
                    g.Store(d);
                  },
                  "partition 2 (LBA 10240, 139761 sectors) reaches past the end of the disk, which has 100000 "
                  "sectors"},
        FaultCase{"boot signature over a table that is not valid",
                  [](PatchyDisk& d) { PutRecord(d, 0, {{0, 0x83, 2048, 8192}, {0x12, 0x07, 10240, 100}}); },
                  "sector 0 has a boot signature but no valid partition table: entry 2 (flag 0x12, type 0x07, "
                  "start 10240, 100 sectors) is not valid, and the sector is no known volume"}));

// Describes a boot sector by its OEM text and, for the FAT kinds, a type name at an offset. NTFS
// and exFAT have a null name because the OEM text alone identifies them.
struct VolumeCase {
  const char* what;
  const char* oem;
  std::size_t nameAt;
  const char* name;
  std::uint8_t kind;
};

class TablelessVolumes : public ::testing::TestWithParam<VolumeCase> {};

TEST_P(TablelessVolumes, BecomeOneEntryTypedByTheirKind) {
  const VolumeCase& c = GetParam();
  SCOPED_TRACE(c.what);
  MemoryDisk disk(81920);
  kvtest::PutBootSector(disk, 0, c.oem, c.nameAt, c.name);
  const DiskLayout layout = ReadDiskLayout(disk);
  EXPECT_EQ(layout.partitionStyle, kStyleNone);
  EXPECT_EQ(layout.entryCount, 1u);
  ASSERT_EQ(layout.TableBytes(), 16u);
  // The invented entry starts at 0 and spans the whole disk, as the volume itself does.
  ExpectEntry(layout, 0, {0, c.kind, 0, 81920});
}

// FAT12 and FAT16 keep their name at byte 54, FAT32 at byte 82. The last column is the type given
// to the entry; exFAT gets 13 in the layout, distinct from the 7 of NTFS.
INSTANTIATE_TEST_SUITE_P(Kinds, TablelessVolumes,
                         ::testing::Values(VolumeCase{"fat12", "mkfs.fat", 54, "FAT12   ", 1},
                                           VolumeCase{"fat16", "mkfs.fat", 54, "FAT16   ", 6},
                                           VolumeCase{"fat32", "mkfs.fat", 82, "FAT32   ", 12},
                                           VolumeCase{"ntfs", "NTFS    ", 0, nullptr, 7},
                                           VolumeCase{"exfat", "EXFAT   ", 0, nullptr, 13}));

TEST(ReadDiskLayout, TablelessVolumeOfMoreThan32BitsKeepsTheLargestLength) {
  // 100 sectors more than a 32-bit count can express.
  MemoryDisk disk((std::uint64_t{1} << 32) + 100);
  kvtest::PutBootSector(disk, 0, "mkfs.fat", 82, "FAT32   ");
  const DiskLayout layout = ReadDiskLayout(disk);
  EXPECT_EQ(layout.partitionStyle, kStyleNone);
  // The length is held at the largest 32-bit value; simply dropping the high bits would have left
  // 100 sectors.
  ExpectEntry(layout, 0, {0, 12, 0, 0xFFFFFFFFu});
}

TEST(ReadDiskLayout, EmptyMbrIsAnMbrWithFourEmptyEntries) {
  MemoryDisk disk(1000);
  // With no entries given, the boot signature is what sets this sector apart from the blank disk
  // in the next test, which yields no table.
  PutRecord(disk, 0, {});
  disk.Sector(0)[3] = 'X';  // boot code, no volume
  const DiskLayout layout = ReadDiskLayout(disk);
  EXPECT_EQ(layout.partitionStyle, kStyleMbr);
  EXPECT_EQ(layout.entryCount, 4u);
  EXPECT_EQ(layout.table, std::vector<std::uint8_t>(64, 0));
}

TEST(ReadDiskLayout, BlankDiskHasNoTable) {
  // Nothing is laid, so sector 0 holds no signature and no volume; the result is an empty layout
  // rather than an MBR with empty entries.
  MemoryDisk disk(1000);
  const DiskLayout layout = ReadDiskLayout(disk);
  EXPECT_EQ(layout.partitionStyle, kStyleNone);
  EXPECT_EQ(layout.entryCount, 0u);
  EXPECT_TRUE(layout.table.empty());
}

TEST(ReadDiskLayout, UnusableSectorSizeReadsNothing) {
  // Zero, a size too small for a 512-byte boot sector, and one above the accepted range.
  for (std::uint32_t size : {0u, 256u, 131072u}) {
    MemoryDisk disk(1000, size);
    const DiskLayout layout = ReadDiskLayout(disk);
    EXPECT_EQ(layout.bytesPerSector, size);
    EXPECT_EQ(layout.partitionStyle, kStyleNone);
    EXPECT_TRUE(layout.table.empty());
    // The size is refused before the disk is touched, since buffers and offsets would be derived
    // from it.
    EXPECT_EQ(disk.reads.size(), 0u) << size;
  }
}

// --- GPT -------------------------------------------------------------------------------

GptImage TwoPartitions(std::uint64_t total, std::uint32_t sectorSize = 512) {
  GptImage g;
  g.sectorSize = sectorSize;
  g.totalSectors = total;
  // First and last sectors, both inclusive, so the first partition has 8192 sectors and the second
  // follows it directly.
  g.Lay({{2048, 10239}, {10240, 30000}});
  return g;
}

TEST(ReadDiskLayout, ValidGptBecomesHeadersAndArray) {
  for (std::uint32_t size : {512u, 4096u}) {
    SCOPED_TRACE(size);
    MemoryDisk disk(100000, size);
    const GptImage g = TwoPartitions(100000, size);
    g.Store(disk);
    const DiskLayout layout = ReadDiskLayout(disk);
    ASSERT_EQ(layout.partitionStyle, kStyleGpt);
    EXPECT_EQ(layout.entryCount, 4u);
    // Two headers of 512 bytes and 128 entries of 128 bytes. Headers take 512 bytes even on a disk
    // with 4096-byte sectors, so the table has 17408 bytes for both sizes.
    ASSERT_EQ(layout.TableBytes(), 1024u + 16384u);
    // Fixes the order inside the table: primary header at 0, backup header at 512, entry array at
    // 1024.
    EXPECT_TRUE(std::equal(g.primary.begin(), g.primary.end(), layout.table.begin()));
    EXPECT_TRUE(std::equal(g.backup.begin(), g.backup.end(), layout.table.begin() + 512));
    EXPECT_TRUE(std::equal(g.array.begin(), g.array.end(), layout.table.begin() + 1024));
    EXPECT_TRUE(layout.notes.empty());
    EXPECT_EQ(layout.fault, "");
  }
}

TEST(ReadDiskLayout, GptWhoseBackupLiesBeforeTheDiskEndIsAccepted) {
  // What a GPT copied sector for sector from a smaller disk looks like.
  MemoryDisk disk(150000);
  // The image is laid for 100000 sectors, which puts the backup at LBA 99999 although the disk has
  // 150000. The reader must find it through the primary header, not by looking at the last sector.
  GptImage g = TwoPartitions(100000);
  g.protectiveCount = 0xFFFFFFFFu;
  g.Store(disk);
  const DiskLayout layout = ReadDiskLayout(disk);
  EXPECT_EQ(layout.partitionStyle, kStyleGpt);
  EXPECT_EQ(layout.fault, "");
  EXPECT_TRUE(Mentions(layout.notes, "the backup GPT lies at LBA 99999, not at the disk's last sector (LBA 149999)"));
}

// Which copy of a damaged GPT the layout is read from, if any.
enum class GptFrom { kNeither, kPrimary, kBackup };

// One GPT and the copy expected to survive. Faults in the geometry or the ranges are set through
// the last three fields and so affect both copies; damage alters an image that was laid correctly.
struct GptCase {
  const char* what;
  std::function<void(GptImage&)> damage;  // on a sealed image; reseal to keep CRCs right
  GptFrom from;
  std::uint32_t entryCount = 128, entrySize = 128;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> parts = {{2048, 10239}, {10240, 30000}};
};

class DamagedGpts : public ::testing::TestWithParam<GptCase> {};

// Lays a table, damages it, and checks which copy was read. If neither is usable the disk must
// come out as its protective MBR with a fault; otherwise the headers must look as they did before
// the damage.
TEST_P(DamagedGpts, AreReadFromTheUsableCopyOrRefused) {
  const GptCase& c = GetParam();
  SCOPED_TRACE(c.what);
  constexpr std::uint64_t kTotal = 100000;
  MemoryDisk disk(kTotal);
  GptImage g;
  // Size, entry count and entry size are set before Lay, which builds the headers and arrays from
  // them.
  g.totalSectors = kTotal;
  g.entryCount = c.entryCount;
  g.entrySize = c.entrySize;
  g.Lay(c.parts);
  // Copied before the damage, because the headers in the layout are compared with the undamaged
  // ones.
  const GptImage sound = g;
  if (c.damage) c.damage(g);
  g.Store(disk);
  const DiskLayout layout = ReadDiskLayout(disk);
  if (c.from == GptFrom::kNeither) {
    // Shown as the MBR it is, and never cloned: the protective entry is no partition.
    EXPECT_EQ(layout.partitionStyle, kStyleMbr);
    EXPECT_EQ(layout.entryCount, 4u);
    ExpectEntry(layout, 0, {0, 0xEE, 1, kTotal - 1});
    EXPECT_NE(layout.fault.find("neither GPT copy can be used"), std::string::npos) << layout.fault;
    return;
  }
  ASSERT_EQ(layout.partitionStyle, kStyleGpt) << layout.fault;
  EXPECT_EQ(layout.fault, "");
  // Compares with the copy that should have been used as it stands in the image, so reading the
  // other copy's damaged array would show up.
  const std::vector<std::uint8_t>& array = c.from == GptFrom::kPrimary ? g.array : g.backupArray;
  ASSERT_EQ(layout.TableBytes(), 1024u + array.size());
  EXPECT_TRUE(std::equal(array.begin(), array.end(), layout.table.begin() + 1024));
  // Both headers describe the disk as the sound table did, whichever copy they came from.
  EXPECT_TRUE(std::equal(sound.primary.begin(), sound.primary.begin() + 48, layout.table.begin()));
  // The two ranges leave out bytes 48 to 55, the last usable LBA, and stop short of the array CRC
  // at 88. Covered here are the disk GUID, the array's LBA, and the entry count and size.
  EXPECT_TRUE(std::equal(sound.primary.begin() + 56, sound.primary.begin() + 88, layout.table.begin() + 56));
  // Offset 24 of a header is its own LBA, and the backup's copy of the headers starts at 512. Even
  // if the backup header was unusable it must name the last sector, 99999.
  EXPECT_EQ(kvtest::Get64At(&layout.table[512 + 24]), kTotal - 1) << "backup header's own LBA";
  EXPECT_TRUE(Mentions(layout.notes, c.from == GptFrom::kPrimary ? "the primary GPT is used"
                                                                 : "the backup GPT at LBA 99999 is used instead"))
      << (layout.notes.empty() ? std::string("no note") : layout.notes[0]);
}

// Recomputes the checksums after an edit, so that a case fails on the field it changed. Cases that
// test the checksums themselves leave this out.
void Reseal(GptImage& g) { g.Seal(); }

constexpr GptFrom kNeither = GptFrom::kNeither, kPrimary = GptFrom::kPrimary, kBackup = GptFrom::kBackup;

// Cases with null damage are wrong in both copies from the start. For instance 8200 entries of 128
// bytes take 1049600 bytes, over the 1048576 allowed, and 3 entries take 384, not a multiple of
// 512. The 8200 entries fill 2050 sectors, so that case moves its first partition up to 4096.
INSTANTIATE_TEST_SUITE_P(
    Checks, DamagedGpts,
    ::testing::Values(
        GptCase{"entries below 128 bytes", nullptr, kNeither, 256, 64},
        GptCase{"entry size not a multiple of 8", nullptr, kNeither, 128, 132},
        GptCase{"array over 1 MiB", nullptr, kNeither, 8200, 128, {{4096, 10239}, {10240, 30000}}},
        GptCase{"array not in whole 512-byte units", nullptr, kNeither, 3, 128},
        GptCase{"primary header CRC wrong", [](GptImage& g) { g.primary[16] ^= 1; }, kBackup},
        GptCase{"backup header CRC wrong", [](GptImage& g) { g.backup[16] ^= 1; }, kPrimary},
        GptCase{"primary array damaged",
                [](GptImage& g) { g.array[40] ^= 1; }, kBackup},
        GptCase{"backup array damaged",
                [](GptImage& g) { g.backupArray[40] ^= 1; }, kPrimary},
        GptCase{"backup array differs",
                [](GptImage& g) {
                  // With fresh checksums each copy is valid by itself and they merely disagree;
                  // the primary then wins.
                  g.backupArray[40] ^= 1;
                  Reseal(g);
                },
                kPrimary},
        GptCase{"array CRC wrong in both headers",
                [](GptImage& g) {
                  // Spoils the stored array checksum and then seals just the headers. The full
                  // Seal would recompute the array checksum and undo the damage.
                  g.primary[88] ^= 1;
                  g.backup[88] ^= 1;
                  GptImage::SealHeader(g.primary);
                  GptImage::SealHeader(g.backup);
                },
                kNeither},
        GptCase{"partition before the first usable sector", nullptr, kNeither, 128, 128, {{20, 1000}}},
        GptCase{"partition after the last usable sector", nullptr, kNeither, 128, 128, {{2048, 99990}}},
        GptCase{"partition ending before it starts", nullptr, kNeither, 128, 128, {{5000, 4000}}},
        GptCase{"primary header not at LBA 1",
                [](GptImage& g) {
                  Put64At(&g.primary[24], 5);
                  // The backup's field for the other header is changed to match, so the two copies
                  // agree on the wrong place and neither can stand in.
                  Put64At(&g.backup[32], 5);
                  Reseal(g);
                },
                kNeither},
        GptCase{"array not at LBA 2",
                [](GptImage& g) {
                  // Store still puts the array at LBA 2, so the sectors from 3 on do not hold what
                  // the header describes. Another place is fine if the array is really there, as
                  // GptsWithRoom shows with LBA 100.
                  Put64At(&g.primary[72], 3);
                  Reseal(g);
                },
                kBackup},
        GptCase{"primary naming a backup past the disk's end",
                [](GptImage& g) {
                  // The last sector is 99999, so this is the first LBA that does not exist.
                  Put64At(&g.primary[32], 100000);
                  Reseal(g);
                },
                kBackup},
        GptCase{"first usable sector inside the primary array",
                [](GptImage& g) {
                  // The array fills LBA 2 to 33, so 20 lies in the middle of it. Both headers say
                  // so, which leaves no copy to fall back on.
                  Put64At(&g.primary[40], 20);
                  Put64At(&g.backup[40], 20);
                  Reseal(g);
                },
                kNeither},
        GptCase{"usable range ending before it starts",
                [](GptImage& g) {
                  // The range would run from 2048 back to 1000. The case lays no partitions, so a
                  // partition check cannot be what refuses it.
                  Put64At(&g.primary[48], 1000);
                  Put64At(&g.backup[48], 1000);
                  Put64At(&g.primary[40], 2048);
                  Put64At(&g.backup[40], 2048);
                  Reseal(g);
                },
                kNeither, 128, 128, {}},
        GptCase{"primary's last usable sector on its backup header",
                [](GptImage& g) {
                  // Partitions could then overwrite the backup header at 99999. The backup's own
                  // field is untouched, so that copy is used.
                  Put64At(&g.primary[48], 99999);
                  Reseal(g);
                },
                kBackup},
        GptCase{"primary naming a backup with no room for its array",
                [](GptImage& g) {
                  // An array of 32 sectors before LBA 99990 would begin at 99958, inside the
                  // usable range, which runs to 99966.
                  Put64At(&g.primary[32], 99990);
                  Reseal(g);
                },
                kBackup},
        GptCase{"backup array inside the usable range",
                [](GptImage& g) {
                  // 99966 is the last usable sector, so the array would overlap it by one.
                  Put64At(&g.backup[72], 99966);
                  Reseal(g);
                },
                kPrimary},
        GptCase{"backup array reaching into the backup header",
                [](GptImage& g) {
                  // 32 sectors from 99968 end on 99999, where the header itself lies; 99967 is the
                  // highest start that fits.
                  Put64At(&g.backup[72], 99968);
                  Reseal(g);
                },
                kPrimary},
        GptCase{"headers of different disks",
                [](GptImage& g) {
                  // Alters the first byte of the disk GUID in the backup and reseals, so both
                  // copies are valid but belong to different disks.
                  g.backup[56] ^= 0xFF;
                  Reseal(g);
                },
                kPrimary},
        GptCase{"header larger than a header may be",
                [](GptImage& g) {
                  // Offset 12 is the header's own size, and 513 is one more than the 512 bytes a
                  // header may take.
                  Put32At(&g.primary[12], 513);
                  Put32At(&g.backup[12], 513);
                  Reseal(g);
                },
                kNeither}));

// Tables with room between their arrays and the usable range, as sfdisk and sgdisk write
// them for partitions aligned to 1 MiB: both copies are used as they are.
struct RoomCase {
  const char* what;
  std::uint64_t firstUsable, lastUsable, primaryArrayLba, backupArrayLba;
};

// The counterpart to DamagedGpts: unusual but legal placements that must give neither a note nor a
// fault, so that the checks do not become too strict.
class GptsWithRoom : public ::testing::TestWithParam<RoomCase> {};

TEST_P(GptsWithRoom, AreReadAsTheyAre) {
  const RoomCase& c = GetParam();
  SCOPED_TRACE(c.what);
  constexpr std::uint64_t kTotal = 100000;
  MemoryDisk disk(kTotal);
  GptImage g;
  g.totalSectors = kTotal;
  g.Lay({{2048, 10239}, {10240, 30000}});
  // Both headers get the same usable range, since a difference between them would itself be a
  // reason to reject one.
  for (auto* h : {&g.primary, &g.backup}) {
    Put64At(&(*h)[40], c.firstUsable);
    Put64At(&(*h)[48], c.lastUsable);
  }
  Put64At(&g.primary[72], c.primaryArrayLba);
  Put64At(&g.backup[72], c.backupArrayLba);
  // The header field just names the array's place; this member decides where Store writes it, and
  // the two must agree.
  g.backupArrayLba = c.backupArrayLba;
  // Comes after the last header edit and before Store, or the checksums on the disk would be
  // stale.
  g.Seal();
  g.Store(disk);
  // Store lays the primary array at LBA 2, so a header that points elsewhere needs the array
  // written there as well.
  if (c.primaryArrayLba != 2) g.StoreBytes(disk, c.primaryArrayLba, g.array);
  const DiskLayout layout = ReadDiskLayout(disk);
  ASSERT_EQ(layout.partitionStyle, kStyleGpt) << layout.fault;
  EXPECT_EQ(layout.fault, "");
  // The streamed part is evaluated only if the check fails, and then notes has at least one
  // element.
  EXPECT_TRUE(layout.notes.empty()) << layout.notes[0];
  ASSERT_EQ(layout.TableBytes(), 1024u + g.array.size());
  // 92 bytes is the length of the standard GPT header; the padding behind it is not compared.
  EXPECT_TRUE(std::equal(g.primary.begin(), g.primary.begin() + 92, layout.table.begin()));
  EXPECT_TRUE(std::equal(g.backup.begin(), g.backup.begin() + 92, layout.table.begin() + 512));
  EXPECT_TRUE(std::equal(g.array.begin(), g.array.end(), layout.table.begin() + 1024));
}

// The array ends at LBA 33, so a first usable LBA of 40 leaves six spare sectors and 2048 leaves
// 2014. In the last case the range ends on 30000, the second partition's own last sector, which
// tests that the limit is inclusive.
INSTANTIATE_TEST_SUITE_P(
    Places, GptsWithRoom,
    ::testing::Values(RoomCase{"usable range from the first MiB", 2048, 99966, 2, 99967},
                      RoomCase{"a few sectors after the array", 40, 99966, 2, 99967},
                      RoomCase{"room at both ends", 2048, 97951, 2, 99967},
                      RoomCase{"primary array moved up", 2048, 99966, 100, 99967},
                      RoomCase{"usable range ending at the last partition", 2048, 30000, 2, 99967}));

TEST(ReadDiskLayout, ProtectiveEntryOfAnyLengthLeadsToTheGpt) {
  // A GPT disk copied onto a larger one keeps the smaller disk's protective length.
  MemoryDisk disk(100000);
  TwoPartitions(100000).Store(disk);
  // Written after Store, so it replaces the protective MBR laid there. The length of 5000 falls
  // far short of the 99999 sectors that would cover the disk.
  PutRecord(disk, 0, {{0, 0xEE, 1, 5000}});
  const DiskLayout layout = ReadDiskLayout(disk);
  EXPECT_EQ(layout.partitionStyle, kStyleGpt);
  EXPECT_EQ(layout.fault, "");
  EXPECT_TRUE(layout.notes.empty());
}

TEST(ReadDiskLayout, HybridMbrIsReadAsItsGptAndSaysSo) {
  MemoryDisk disk(100000);
  TwoPartitions(100000).Store(disk);
  // The second entry repeats the first GPT partition, 2048 to 10239, beside a protective entry
  // that covers just the sectors before it.
  PutRecord(disk, 0, {{0, 0xEE, 1, 2047}, {0, 0x07, 2048, 8192}});
  const DiskLayout layout = ReadDiskLayout(disk);
  EXPECT_EQ(layout.partitionStyle, kStyleGpt);
  EXPECT_TRUE(Mentions(layout.notes, "hybrid MBR"));
}

TEST(ReadDiskLayout, GptBehindAPlainMbrIsNotRead) {
  MemoryDisk disk(100000);
  TwoPartitions(100000).Store(disk);
  // A complete GPT stays on the disk, but with no 0xEE entry in sector 0 nothing leads to it. Such
  // leftovers remain when a disk is given a new MBR, and reading them would bring back old
  // partitions.
  PutRecord(disk, 0, {{0, 0x07, 2048, 8192}});
  const DiskLayout layout = ReadDiskLayout(disk);
  EXPECT_EQ(layout.partitionStyle, kStyleMbr);
  EXPECT_EQ(layout.fault, "");
  ExpectEntry(layout, 0, {0, 0x07, 2048, 8192});
}

}  // namespace
