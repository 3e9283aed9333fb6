// The kind of every plan entry, and the names the disk rows show for kinds.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/volume/volume_kind.h"
#include "tests/engine/copy/channel_fixture.h"
#include "tests/support/memory_disk.h"

namespace {

using kvtest::MemoryDisk;

TEST(KindName, NamesTheKnownKindsAndCallsTheRestUnknown) {
  struct Case {
    std::uint8_t kind;
    const char16_t* name;
  };
  // Besides the known kinds, the rows probe numbers between them (2 and 11) and beyond them (66
  // and 255), so a lookup that rounds to a neighbour or runs past its names would show up.
  for (const Case c : {Case{0, u"not formatted"}, Case{1, u"FAT12"}, Case{6, u"FAT16"}, Case{7, u"NTFS"},
                       Case{12, u"FAT32"}, Case{13, u"exFAT"}, Case{66, u"Unknown"}, Case{255, u"Unknown"},
                       Case{2, u"Unknown"}, Case{11, u"Unknown"}}) {
    // Wrapping both sides in std::u16string compares the text, not the pointers; the int cast
    // prints the kind as a number instead of a character.
    EXPECT_EQ(std::u16string(KindName(c.kind)), std::u16string(c.name)) << int(c.kind);
  }
}

class IdentifyEntryOnDisk : public ::testing::Test {
protected:
  // The boot sector must sit at the sector entry.start names, and the tests that mark a bad read
  // rely on the same 2048.
  IdentifyEntryOnDisk() : disk(4096) {
    const auto boot = kvtest::Fat32BootSector();
    std::memcpy(disk.Sector(2048), boot.data(), boot.size());
    entry.entryKind = EntryKind::Partition;
    entry.typeByte = 0x0C;
    entry.start = 2048;
    entry.length = 1024;
    // No expected kind equals 99, so a call that leaves fsKind untouched fails the check.
    entry.fsKind = 99;
  }
  MemoryDisk disk;
  PartitionEntry entry;
  std::vector<std::uint8_t> sector = std::vector<std::uint8_t>(512);
};

TEST_F(IdentifyEntryOnDisk, PartitionIsIdentifiedFromItsFirstSector) {
  IdentifyEntry(entry, &disk, sector);
  EXPECT_EQ(entry.fsKind, FS_FAT32);
  ASSERT_EQ(disk.reads.size(), 1u);
  // One sector is read although the entry is 1024 long. The extra parentheses keep the comma in
  // the braces from splitting the macro's arguments.
  EXPECT_EQ(disk.reads[0], (kvtest::DiskCall{2048, 1}));
}

TEST_F(IdentifyEntryOnDisk, UnusedAreasAndTypedPartitionsNeedNoRead) {
  struct Case {
    EntryKind kind;
    std::uint8_t typeByte;
    std::uint8_t fsKind;
  };
  // The first two rows keep type 0x0C, which leads to a read for a partition, so here the entry
  // kind alone must settle the result.
  for (const Case c : {Case{EntryKind::Unused, 0x0C, FS_NONE}, Case{EntryKind::SmallGap, 0x0C, FS_NONE},
                       Case{EntryKind::Partition, 0x42, FS_DYNAMIC}, Case{EntryKind::Partition, 0xAF, FS_UNKNOWN}}) {
    entry.entryKind = c.kind;
    entry.typeByte = c.typeByte;
    IdentifyEntry(entry, &disk, sector);
    EXPECT_EQ(entry.fsKind, c.fsKind) << int(c.typeByte);
  }
  EXPECT_TRUE(disk.reads.empty());
}

TEST_F(IdentifyEntryOnDisk, UnreadablePartitionOrUnfitBufferIsNotFormatted) {
  disk.badReads.insert(2048);
  IdentifyEntry(entry, &disk, sector);
  EXPECT_EQ(entry.fsKind, FS_NONE);
  // With the sector readable again, the next FS_NONE can only come from the short buffer.
  disk.badReads.clear();

  entry.fsKind = 99;
  disk.reads.clear();
  std::vector<std::uint8_t> small(511);
  IdentifyEntry(entry, &disk, small);  // would be overrun by a 512-byte read
  EXPECT_EQ(entry.fsKind, FS_NONE);
  EXPECT_TRUE(disk.reads.empty());

  entry.fsKind = 99;
  IdentifyEntry(entry, nullptr, sector);
  EXPECT_EQ(entry.fsKind, FS_NONE);
}

TEST(IdentifyEntry, LargeSectorDiskReadsOneWholeSector) {
  MemoryDisk disk(64, 4096);
  auto boot = kvtest::NtfsBootSector();
  std::memcpy(disk.Sector(8), boot.data(), boot.size());
  PartitionEntry entry;
  entry.entryKind = EntryKind::Partition;
  entry.typeByte = 0x07;
  entry.start = 8;
  std::vector<std::uint8_t> sector(4096);
  IdentifyEntry(entry, &disk, sector);
  EXPECT_EQ(entry.fsKind, FS_NTFS);
  // 512 bytes suffice on the fixture's disk but not here, as the size needed follows the disk's
  // sector size. The entry still holds FS_NTFS, so FS_NONE shows the old kind was overwritten.
  std::vector<std::uint8_t> tooSmall(512);
  IdentifyEntry(entry, &disk, tooSmall);
  EXPECT_EQ(entry.fsKind, FS_NONE);
}

}  // namespace
