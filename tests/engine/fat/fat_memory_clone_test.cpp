// The FAT folders clone over volumes laid out in memory, for what the system's tools
// do not make: deleted and orphan long-name pieces before live entries, 28-bit FAT32
// entries with their top bits set, reserved areas of every size, paths past their
// buffer, a destination without room, entries past the end mark. The source disk
// refuses every write and the destination disk every write outside the partition.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/fat/fat_dir_layout.h"
#include "tests/engine/fat/fat_memory_rig.h"

namespace {

using kvtest::FatLayout;
using kvtest::FatVolumeBuilder;
using kvtest::MemoryFatRig;

constexpr FatLayout kFat16{16, 8192, 1, 1, 512, 0xF8};
constexpr FatLayout kFat32{32, 70000, 1, 32, 0, 0xF8};
constexpr FatLayout kFloppy{12, 2880, 1, 1, 224, 0xF0};

std::vector<std::uint8_t> Bytes(std::size_t size, std::uint8_t seed) { return FatVolumeBuilder::Pattern(size, seed); }

void ExpectOnlyPartitionWritten(const MemoryFatRig& rig) {
  EXPECT_EQ(rig.source.strayWrites, 0u);
  EXPECT_TRUE(rig.source.writes.empty());
  EXPECT_EQ(rig.destination.strayWrites, 0u);
}

TEST(FatMemoryClone, DeletedAndOrphanLongNamePiecesDoNotSwallowTheLiveEntries) {
  MemoryFatRig rig(kFat16);
  FatVolumeBuilder& v = rig.volume;
  const std::uint32_t root = v.Root();
  // A deleted long-named file: byte 0 of every piece is 0xE5, which as a piece count
  // would span 38 entries.
  auto pieces = FatVolumeBuilder::Long(u"A deleted file with a long name.txt", "ADELET~1TXT");
  for (auto& p : pieces) p[0] = fatdir::kDeleted;
  for (const auto& p : pieces) v.AddEntry(root, p);
  v.AddEntry(root, FatVolumeBuilder::Short("\xE5" "DELET~1TXT", 0x20, 0, 0));
  const auto live = Bytes(700, 1);
  v.AddFile(root, "LIVELO~1TXT", live, u"Live long name.txt");
  // An orphan: the first piece of a two-piece name followed straight by a short entry.
  v.AddEntry(root, FatVolumeBuilder::Long(u"Orphan piece name here", "ORPHAN  TXT").front());
  const auto after = Bytes(100, 2);
  v.AddFile(root, "AFTER   TXT", after);

  ASSERT_EQ(rig.Clone(), CLONE_OK);
  ExpectOnlyPartitionWritten(rig);
  const auto entries = rig.Entries(0);
  // The live group whole, then AFTER.TXT on its own; nothing deleted, no orphan piece.
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[0][0], 0x42);
  EXPECT_EQ(entries[1][0], 0x01);
  EXPECT_EQ(std::memcmp(entries[2].data(), "LIVELO~1TXT", 11), 0);
  EXPECT_EQ(std::memcmp(entries[3].data(), "AFTER   TXT", 11), 0);
  EXPECT_EQ(rig.FileData(entries[2]), live);
  EXPECT_EQ(rig.FileData(entries[3]), after);
}

TEST(FatMemoryClone, Fat32EntriesAreReadAsTwentyEightBits) {
  MemoryFatRig rig(kFat32);
  FatVolumeBuilder& v = rig.volume;
  const auto data = Bytes(5 * 512 + 17, 3);
  const std::uint32_t first = v.AddFile(v.Root(), "TOPBITS BIN", data);
  // The top four bits belong to no cluster number; systems leave them as they find them.
  for (std::uint32_t c = first; c < first + 5; ++c) v.SetFat(c, 0xF0000000 | (c + 1));
  v.SetFat(first + 5, 0xFFFFFFFF);
  v.SetFat(v.Root(), 0xA0000000 | 0x0FFFFFF8);

  ASSERT_EQ(rig.Clone(), CLONE_OK);
  ExpectOnlyPartitionWritten(rig);
  const auto entry = rig.Find(rig.RootOf(), "TOPBITS BIN");
  ASSERT_TRUE(entry);
  EXPECT_EQ(rig.FileData(*entry), data);
  EXPECT_EQ(rig.RootOf(), 2u);
  EXPECT_EQ(rig.ClusterOf(*entry), 3u);
}

struct ReservedCase {
  std::uint32_t reserved;
  std::uint32_t prepared;    // Prepare's result
  std::uint32_t fsInfoAt;    // field 48 of the destination
  std::uint32_t backupAt;    // field 50
};

class FatReservedArea : public ::testing::TestWithParam<ReservedCase> {};

TEST_P(FatReservedArea, HoldsFsInfoAndTheBackupOnlyWhereThereIsRoom) {
  const ReservedCase& c = GetParam();
  FatLayout layout = kFat32;
  layout.reservedSectors = c.reserved;
  MemoryFatRig rig(layout);
  rig.volume.AddFile(rig.volume.Root(), "FILE    TXT", Bytes(300, 4));
  const std::uint32_t result = rig.Clone();
  ASSERT_EQ(rig.prepared, c.prepared);
  ExpectOnlyPartitionWritten(rig);
  if (c.prepared != CLONE_OK) return;
  ASSERT_EQ(result, CLONE_OK);
  EXPECT_EQ(rig.Field16(14), c.reserved);
  EXPECT_EQ(rig.Field16(48), c.fsInfoAt);
  EXPECT_EQ(rig.Field16(50), c.backupAt);
  const auto info = rig.Sector(1);
  EXPECT_EQ(std::memcmp(info.data(), "RRaA", 4), 0);
  EXPECT_EQ(std::memcmp(info.data() + 484, "rrAa", 4), 0);
  // The root (cluster 2) and the file (cluster 3) are all that is used.
  EXPECT_EQ(le32(info, 488), rig.DataClusters() - 2);
  EXPECT_EQ(le32(info, 492), 4u);
  EXPECT_EQ(le32(info, 508), 0xAA550000u);
  if (c.backupAt != 0) {
    EXPECT_EQ(rig.Sector(6), rig.Sector(0));
    if (c.reserved > 7) {
      EXPECT_EQ(rig.Sector(7), info);
    }
  }
  EXPECT_EQ(rig.Sector(0)[510], 0x55);
  EXPECT_EQ(rig.Sector(0)[65], 0);  // clean
}

INSTANTIATE_TEST_SUITE_P(Sizes, FatReservedArea,
                         ::testing::Values(ReservedCase{1, CLONE_BAD_ARGUMENT, 0, 0}, ReservedCase{2, CLONE_OK, 1, 0},
                                           ReservedCase{6, CLONE_OK, 1, 0}, ReservedCase{7, CLONE_OK, 1, 6},
                                           ReservedCase{8, CLONE_OK, 1, 6}, ReservedCase{32, CLONE_OK, 1, 6}));

struct DepthCase {
  int levels;
  std::uint32_t result;
};

class FatPathLength : public ::testing::TestWithParam<DepthCase> {};

TEST_P(FatPathLength, APathPastItsBufferIsAnInconsistentTree) {
  MemoryFatRig rig(kFat16);
  FatVolumeBuilder& v = rig.volume;
  // Names of 200 characters: five levels stay within 1024 characters, six do not.
  const std::u16string name(200, u'n');
  std::uint32_t directory = v.Root();
  for (int level = 0; level < GetParam().levels; ++level) directory = v.MakeDirectory(directory, "NNNNNN~1   ", name, 2);
  v.AddFile(directory, "DEEP    TXT", Bytes(10, 5));
  EXPECT_EQ(rig.Clone(), GetParam().result);
  ExpectOnlyPartitionWritten(rig);
}

INSTANTIATE_TEST_SUITE_P(Depths, FatPathLength,
                         ::testing::Values(DepthCase{5, CLONE_OK}, DepthCase{6, CLONE_FORMAT_ERROR}));

TEST(FatMemoryClone, ADestinationWithoutRoomFailsTheCopy) {
  // Three entries share one chain: the FAT counts its clusters once, the destination
  // needs them three times over.
  MemoryFatRig shared(kFat16);
  FatVolumeBuilder& v = shared.volume;
  const std::uint32_t bytes = 3000 * 512;
  const std::uint32_t first = v.AddFile(v.Root(), "ONE     BIN", Bytes(bytes, 6));
  v.AddEntry(v.Root(), FatVolumeBuilder::Short("TWO     BIN", 0x20, first, bytes));
  v.AddEntry(v.Root(), FatVolumeBuilder::Short("THREE   BIN", 0x20, first, bytes));
  // Found by the check's walk while preparing, before the destination changed at all.
  EXPECT_EQ(shared.Clone(), CLONE_WRITE_ERROR);
  EXPECT_EQ(shared.prepared, CLONE_WRITE_ERROR);
  EXPECT_NE(shared.process.structureFault.find("THREE.BIN does not fit"), std::string::npos)
      << shared.process.structureFault;
  ExpectOnlyPartitionWritten(shared);
  EXPECT_EQ(shared.Sector(0), std::vector<std::uint8_t>(512, 0));  // still no volume

  // What is in use cannot fit a destination partition of half the length at all.
  MemoryFatRig small(kFat16, 5000);
  small.volume.AddFile(small.volume.Root(), "BIG     BIN", Bytes(6000 * 512, 7));
  EXPECT_EQ(small.Clone(), CLONE_BAD_ARGUMENT);
  EXPECT_EQ(small.prepared, CLONE_BAD_ARGUMENT);
  ExpectOnlyPartitionWritten(small);
}

TEST(FatMemoryClone, AnUnreadableSectorArrivesAsZerosAndMarksTheSource) {
  MemoryFatRig rig(kFat16);
  FatVolumeBuilder& v = rig.volume;
  auto data = Bytes(4 * 512, 8);
  const std::uint32_t first = v.AddFile(v.Root(), "BAD     BIN", data);
  rig.source.badReads.insert(v.ByteOfCluster(first + 2) / 512);
  std::fill(data.begin() + 2 * 512, data.begin() + 3 * 512, std::uint8_t{0});
  ASSERT_EQ(rig.Clone(), CLONE_OK);
  EXPECT_TRUE(rig.entry.badSectors);
  const auto entry = rig.Find(0, "BAD     BIN");
  ASSERT_TRUE(entry);
  EXPECT_EQ(rig.FileData(*entry), data);
}

TEST(FatMemoryClone, CancellingLeavesNoRecognisableVolume) {
  MemoryFatRig rig(kFat16);
  FatVolumeBuilder& v = rig.volume;
  for (const char* name : {"A       BIN", "B       BIN", "C       BIN"}) v.AddFile(v.Root(), name, Bytes(200 * 512, 9));
  rig.step.changeContext = &rig.root;
  rig.step.changeCallback = [](void* root, clDriveCopyStep* step) {
    if (step->writeDone > 150 * 512) Cancel(static_cast<clStep*>(root));
  };
  EXPECT_EQ(rig.Clone(), CLONE_CANCELLED);
  EXPECT_EQ(rig.Sector(0), std::vector<std::uint8_t>(512, 0));
  ExpectOnlyPartitionWritten(rig);
}

TEST(FatMemoryClone, EmptyFilesOwnNoClusterAndNothingPastTheEndMarkTravels) {
  MemoryFatRig rig(kFat16);
  FatVolumeBuilder& v = rig.volume;
  v.AddEntry(v.Root(), FatVolumeBuilder::Short("EMPTY   TXT", 0x20, 1234, 0));  // a stale cluster number
  const auto data = Bytes(50, 10);
  v.AddFile(v.Root(), "KEPT    TXT", data);
  v.AddEntry(v.Root(), std::vector<std::uint8_t>(32, 0));
  // Left behind an end mark: unreachable on the source, and pointing nowhere sensible.
  v.AddEntry(v.Root(), FatVolumeBuilder::Short("GHOST   TXT", 0x20, 4000, 100000));
  ASSERT_EQ(rig.Clone(), CLONE_OK);
  const auto entries = rig.Entries(0);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(rig.ClusterOf(entries[0]), 0u);
  EXPECT_EQ(rig.FileData(entries[1]), data);
  EXPECT_FALSE(rig.Find(0, "GHOST   TXT"));
}

TEST(FatMemoryClone, AFloppyKeepsItsMediaDescriptor) {
  MemoryFatRig rig(kFloppy);
  const auto data = Bytes(3000, 11);
  rig.volume.AddFile(rig.volume.Root(), "FLOPPY  TXT", data);
  ASSERT_EQ(rig.Clone(), CLONE_OK);
  EXPECT_EQ(rig.Sector(0)[21], 0xF0);
  const auto fat = rig.Sector(rig.Field16(14));
  EXPECT_EQ(fat[0], 0xF0);
  EXPECT_EQ(fat[1], 0xFF);
  EXPECT_EQ(fat[2], 0xFF);
  const auto entry = rig.Find(0, "FLOPPY  TXT");
  ASSERT_TRUE(entry);
  EXPECT_EQ(rig.FileData(*entry), data);
}

TEST(FatMemoryClone, ADirectoryWithoutDotEntriesGetsThem) {
  MemoryFatRig rig(kFat32);
  FatVolumeBuilder& v = rig.volume;
  const std::uint32_t outer = v.MakeDirectory(v.Root(), "OUTER      ");
  const std::uint32_t bare = v.MakeDirectory(outer, "BARE       ", u"", 1, false);
  const auto data = Bytes(900, 12);
  v.AddFile(bare, "INSIDE  TXT", data);
  ASSERT_EQ(rig.Clone(), CLONE_OK);
  const auto outerEntry = rig.Find(rig.RootOf(), "OUTER      ");
  ASSERT_TRUE(outerEntry);
  const auto bareEntry = rig.Find(rig.ClusterOf(*outerEntry), "BARE       ");
  ASSERT_TRUE(bareEntry);
  const auto entries = rig.Entries(rig.ClusterOf(*bareEntry));
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(std::memcmp(entries[0].data(), ".          ", 11), 0);
  EXPECT_EQ(rig.ClusterOf(entries[0]), rig.ClusterOf(*bareEntry));
  EXPECT_EQ(std::memcmp(entries[1].data(), "..         ", 11), 0);
  EXPECT_EQ(rig.ClusterOf(entries[1]), rig.ClusterOf(*outerEntry));
  EXPECT_EQ(rig.FileData(entries[2]), data);
  // ".." of a directory in the root names cluster 0, whatever the root's cluster.
  EXPECT_EQ(rig.ClusterOf(rig.Entries(rig.ClusterOf(*outerEntry))[1]), 0u);
}

}  // namespace

namespace {

struct PieceFault {
  const char* what;
  std::size_t at;  // byte of the name's last piece (the group's first entry)
  std::uint8_t value;
};

class FatStrayPieces : public ::testing::TestWithParam<PieceFault> {};

// Long-name pieces the system would no longer show as the name of the short entry after
// them stay behind; the short entry travels under its 8.3 name with its data.
TEST_P(FatStrayPieces, LeaveTheShortEntryUnderItsOwnName) {
  MemoryFatRig rig(kFat16);
  FatVolumeBuilder& v = rig.volume;
  const std::uint32_t root = v.Root();
  const auto data = Bytes(900, 7);
  v.AddFile(root, "TWOPIE~1TXT", data, u"Two pieces of a long name.txt");
  // The builder puts the file's pieces first in the root; break the first of them there.
  const std::uint64_t rootByte = (v.start + v.dataSector - v.rootSectors) * 512;
  ASSERT_EQ(rig.source.Bytes(rootByte, 1)[0], 0x43);  // three pieces, the last first
  rig.source.PutBytes(rootByte + GetParam().at, {GetParam().value});

  ASSERT_EQ(rig.Clone(), CLONE_OK) << GetParam().what;
  ExpectOnlyPartitionWritten(rig);
  const auto entries = rig.Entries(0);
  ASSERT_EQ(entries.size(), 1u) << GetParam().what;
  EXPECT_EQ(std::memcmp(entries[0].data(), "TWOPIE~1TXT", 11), 0);
  EXPECT_EQ(rig.FileData(entries[0]), data);
  EXPECT_NE(rig.ClusterOf(entries[0]), 0u);
}

INSTANTIATE_TEST_SUITE_P(Faults, FatStrayPieces,
                         ::testing::Values(PieceFault{"checksum of another short name", fatdir::kPieceChecksum, 0x00},
                                           PieceFault{"a start cluster in a piece", fatdir::kPieceFirstCluster, 0x05},
                                           PieceFault{"a piece of another type", fatdir::kPieceType, 0x01},
                                           PieceFault{"the middle piece numbered as the first", 32, 0x01}));

struct LabelCase {
  const char* what;
  const char* rootLabel;  // nullptr: no label entry
  const char* expected;   // in the destination's boot record
  bool entryKept;
};

class FatBootLabel : public ::testing::TestWithParam<LabelCase> {};

// The boot record's label says what the root's label entry says (the system corrects it
// to that); a label entry the system would remove is left behind.
TEST_P(FatBootLabel, FollowsTheRootsLabelEntry) {
  for (const FatLayout& layout : {kFat16, kFat32}) {
    MemoryFatRig rig(layout);
    FatVolumeBuilder& v = rig.volume;
    const std::uint32_t root = v.Root();
    rig.source.PutBytes(v.start * 512 + (layout.bits == 32 ? 71 : 43),
                        {'B', 'O', 'O', 'T', ' ', 'L', 'A', 'B', 'E', 'L', ' '});
    if (GetParam().rootLabel != nullptr) v.AddEntry(root, FatVolumeBuilder::Short(GetParam().rootLabel, 0x08, 0, 0));
    v.AddFile(root, "FILE    BIN", Bytes(100, 3));

    ASSERT_EQ(rig.Clone(), CLONE_OK) << GetParam().what;
    const auto boot = rig.Sector(0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(boot.data()) + (layout.bits == 32 ? 71 : 43), 11),
              GetParam().expected)
        << GetParam().what << ", FAT" << layout.bits;
    const auto entries = rig.Entries(rig.RootOf());
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries[0][fatdir::kAttributes] == 0x08, GetParam().entryKept) << GetParam().what;
    if (layout.bits == 32) {
      const auto backup = rig.Sector(6);
      EXPECT_EQ(std::memcmp(backup.data() + 71, boot.data() + 71, 11), 0);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Labels, FatBootLabel,
                         ::testing::Values(LabelCase{"a label entry", "ROOT LABEL ", "ROOT LABEL ", true},
                                           LabelCase{"no label entry", nullptr, "NO NAME    ", false},
                                           LabelCase{"a label entry with a control character", "BAD\x01LABEL ",
                                                     "NO NAME    ", false},
                                           LabelCase{"a label entry with a full stop", "BAD.LABEL  ", "NO NAME    ",
                                                     false}));

// A short name the system would rename (a control character in it) is no name the clone
// can keep: the clone fails with the source's inconsistency.
TEST(FatMemoryClone, AnInvalidShortNameIsAnInconsistentSource) {
  MemoryFatRig rig(kFat16);
  FatVolumeBuilder& v = rig.volume;
  v.AddFile(v.Root(), "BAD\x01NAMETXT", Bytes(100, 4));
  EXPECT_EQ(rig.Clone(), CLONE_FORMAT_ERROR);
  ExpectOnlyPartitionWritten(rig);
}

}  // namespace

namespace {

// Two folders whose entries name the same first cluster: the second is no folder of its
// own, and copying it again would give the destination two folders from one.
TEST(FatMemoryClone, TwoFoldersSharingAClusterAreAnInconsistentSource) {
  for (const FatLayout& layout : {kFat16, kFat32}) {
    MemoryFatRig rig(layout);
    FatVolumeBuilder& v = rig.volume;
    const std::uint32_t shared = v.MakeDirectory(v.Root(), "FIRST      ");
    v.AddFile(shared, "INSIDE  TXT", Bytes(300, 5));
    v.AddEntry(v.Root(), FatVolumeBuilder::Short("SECOND     ", 0x10, shared, 0));
    EXPECT_EQ(rig.Clone(), CLONE_FORMAT_ERROR) << "FAT" << layout.bits;
    EXPECT_NE(rig.process.structureFault.find("SECOND"), std::string::npos) << rig.process.structureFault;
    ExpectOnlyPartitionWritten(rig);
  }
}

}  // namespace
