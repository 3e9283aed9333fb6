/*
 * Checks how the source channels of a copy turn requests into disk reads, using a memory disk that
 * logs each read. Sectors counted from the partition or its data area become disk sectors, and
 * requests that leave the partition, overrun the buffer or need an absent structure must fail
 * before the disk is touched. The plain channel fails on an unreadable sector. The clone channel
 * repeats a failed data read sector by sector, fills the losses with zeros and marks the bound
 * partition entry. A channel has to be bound to a disk before it can read.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>
#include <vector>

#include "engine/copy/clone_disk_drive_read.h"
#include "engine/volume/volume_kind.h"
#include "tests/engine/copy/channel_fixture.h"
#include "tests/support/memory_disk.h"

namespace {

using kvtest::DiskCall;
using kvtest::MemoryDisk;

constexpr std::uint64_t kStart = 100;
// The partition ends at sector 2100 of a 4096-sector disk. Reads past its end would succeed on the
// disk, so only the channel's own check can refuse them.
constexpr std::uint64_t kLength = 2000;

class ReadChannel : public ::testing::Test {
protected:
  ReadChannel() : disk(4096) {
    disk.FillPattern();
    read.Bind(&disk, kStart, kLength);
    read.BindSourceEntry(&entry);
    entry.repaintContext = &repaints;
    entry.repaint = [](void* context, PartitionEntry&) { ++*static_cast<int*>(context); };
  }
  // The layout of a small FAT volume, in partition sectors.
  void UseFatLayout(clCustomDriveRead& r) {
    r.geometry.reservedSectors = 4;
    r.geometry.fat1Sector = 4;
    r.geometry.fatBytes = 1024;
    r.geometry.rootDirSector = 8;
    r.geometry.rootDirBytes = 2048;
    r.geometry.dataSector = 12;
  }
  bool HoldsDiskSectors(const std::vector<std::uint8_t>& buffer, std::uint64_t lba, std::uint32_t count) {
    // The size is compared first, so that memcmp cannot run past a short buffer.
    return buffer.size() >= count * 512u && std::memcmp(buffer.data(), disk.Get(lba, count).data(), count * 512u) == 0;
  }

  MemoryDisk disk;
  PartitionEntry entry;
  int repaints = 0;
  clCloneDiskDriveRead read;
  // Filled with 0xCC to show which bytes a read left alone. Braces with these two values would
  // mean a list of two elements, and a member initializer cannot use bare parentheses, hence the
  // long form.
  std::vector<std::uint8_t> buffer = std::vector<std::uint8_t>(64 * 1024, 0xCC);
};

TEST(ReadChannelConstruction, StartsUnboundAndWaiting) {
  clCloneDiskDriveRead r;
  EXPECT_EQ(r.disk, nullptr);
  EXPECT_EQ(r.partitionStart, kUnsetStart);
  EXPECT_EQ(r.DriveLetter(), 0);
  EXPECT_TRUE(r.waitClean);
  EXPECT_EQ(r.sourceEntry, nullptr);
  EXPECT_EQ(r.geometry.bytesPerSector, 512u);
  EXPECT_EQ(r.geometry.mftRecordBytes, 1024u);
  EXPECT_EQ(r.geometry.indexRecordBytes, 4096u);
  std::vector<std::uint8_t> b(512);
  EXPECT_FALSE(r.ReadRaw(0, b, 1));
  EXPECT_FALSE(r.ReadData(0, b, 1));
  EXPECT_FALSE(r.Open());
}

TEST(ReadChannelConstruction, BindTakesTheDiskSectorSizeAndTheEntry) {
  MemoryDisk big(64, 4096);
  PartitionEntry mounted;
  mounted.driveLetter = 'F';
  clCloneDiskDriveRead r;
  r.Bind(&big, 8, 40);
  r.BindSourceEntry(&mounted);
  EXPECT_EQ(r.disk, &big);
  EXPECT_EQ(r.partitionStart, 8u);
  EXPECT_EQ(r.geometry.bytesPerSector, 4096u);
  EXPECT_EQ(r.geometry.totalSectors, 40u);
  EXPECT_EQ(r.DriveLetter(), 'F');
  EXPECT_TRUE(r.waitClean);
  EXPECT_EQ(r.sourceEntry, &mounted);

  PartitionEntry unmounted;
  r.BindSourceEntry(&unmounted);
  EXPECT_EQ(r.DriveLetter(), 0);
  // Binding an entry decides about waiting: with a drive letter it stays on, without one it is
  // turned off.
  EXPECT_FALSE(r.waitClean);
}

TEST_F(ReadChannel, OpenReadsAndIdentifiesTheBootSector) {
  const auto boot = kvtest::Fat16BootSector();
  std::memcpy(disk.Sector(kStart), boot.data(), 512);
  ASSERT_TRUE(read.Open());
  EXPECT_EQ(read.fsKind, FS_FAT16);
  EXPECT_EQ(read.bootSector, boot);
  EXPECT_EQ(disk.reads, (std::vector<DiskCall>{{kStart, 1}}));
}

TEST_F(ReadChannel, OpenFailsWhenTheBootSectorCannotBeRead) {
  disk.badReads.insert(kStart);
  EXPECT_FALSE(read.Open());
  EXPECT_FALSE(entry.badSectors);  // only data reads are tolerant
}

struct LayoutRead {
  const char* name;
  std::function<bool(clCustomDriveRead&, std::span<std::uint8_t>)> op;
  // The expected request in disk sectors. Data sector 5, for example, is 100 + 12 + 5 = 117.
  DiskCall call;
};

TEST_F(ReadChannel, LayoutReadsAddressTheirStructures) {
  const std::vector<LayoutRead> cases = {
      {"fat", [](clCustomDriveRead& r, std::span<std::uint8_t> b) { return r.ReadFat(b); }, {kStart + 4, 2}},
      {"root", [](clCustomDriveRead& r, std::span<std::uint8_t> b) { return r.ReadRootDir(b); }, {kStart + 8, 4}},
      {"reserved", [](clCustomDriveRead& r, std::span<std::uint8_t> b) { return r.ReadReserved(b); }, {kStart, 4}},
      {"data", [](clCustomDriveRead& r, std::span<std::uint8_t> b) { return r.ReadData(5, b, 3); }, {kStart + 17, 3}},
      {"raw", [](clCustomDriveRead& r, std::span<std::uint8_t> b) { return r.ReadRaw(1999, b, 1); }, {kStart + 1999, 1}},
  };
  clDiskDriveRead plain;
  plain.Bind(&disk, kStart, kLength);
  UseFatLayout(plain);
  UseFatLayout(read);
  read.waitClean = false;
  for (clCustomDriveRead* r : {static_cast<clCustomDriveRead*>(&plain), static_cast<clCustomDriveRead*>(&read)}) {
    for (const LayoutRead& c : cases) {
      disk.reads.clear();
      // Refilled before each read, so data left by the previous case cannot pass for a result.
      std::fill(buffer.begin(), buffer.end(), 0xCC);
      EXPECT_TRUE(c.op(*r, buffer)) << c.name;
      EXPECT_EQ(disk.reads, (std::vector<DiskCall>{c.call})) << c.name;
      EXPECT_TRUE(HoldsDiskSectors(buffer, c.call.lba, c.call.count)) << c.name;
    }
  }
}

TEST_F(ReadChannel, LayoutReadsWithoutTheirStructureFailUntouched) {
  struct Case {
    const char* name;
    std::function<void(VolumeGeometry&)> change;
    std::function<bool(clCustomDriveRead&, std::span<std::uint8_t>)> op;
  };
  const auto readFat = [](clCustomDriveRead& r, std::span<std::uint8_t> b) { return r.ReadFat(b); };
  const auto readRoot = [](clCustomDriveRead& r, std::span<std::uint8_t> b) { return r.ReadRootDir(b); };
  const auto readReserved = [](clCustomDriveRead& r, std::span<std::uint8_t> b) { return r.ReadReserved(b); };
  // 12 + 1985 + 4 is 2001, one sector more than the partition has.
  const auto readData = [](clCustomDriveRead& r, std::span<std::uint8_t> b) { return r.ReadData(1985, b, 4); };
  const std::vector<Case> cases = {
      {"no fat bytes", [](VolumeGeometry& g) { g.fatBytes = 0; }, readFat},
      {"no fat sector", [](VolumeGeometry& g) { g.fat1Sector = 0; }, readFat},
      {"no root bytes", [](VolumeGeometry& g) { g.rootDirBytes = 0; }, readRoot},
      {"no root sector", [](VolumeGeometry& g) { g.rootDirSector = 0; }, readRoot},
      {"no reserved sectors", [](VolumeGeometry& g) { g.reservedSectors = 0; }, readReserved},
      {"data past the end", [](VolumeGeometry&) {}, readData},  // 1985 + 12 + 4 > 2000
      {"no sector size", [](VolumeGeometry& g) { g.bytesPerSector = 0; }, readFat},
  };
  // The clone channel on a dirty mounted FAT volume would otherwise poll the disk first.
  const auto boot = [] {
    auto b = kvtest::Fat16BootSector();
    // Together with the drive letter below, this sets up the state in which the clone channel
    // would wait for the volume.
    b[37] = 1;
    return b;
  }();
  std::memcpy(disk.Sector(kStart), boot.data(), 512);
  entry.driveLetter = 'E';
  // The fixture bound the entry before it had a letter, and waitClean is set while binding, so it
  // has to be bound again.
  read.BindSourceEntry(&entry);
  ASSERT_TRUE(read.Open());
  for (const Case& c : cases) {
    clDiskDriveRead plain;
    plain.Bind(&disk, kStart, kLength);
    for (clCustomDriveRead* r : {static_cast<clCustomDriveRead*>(&plain), static_cast<clCustomDriveRead*>(&read)}) {
      // The clone channel is shared by all cases, so its geometry is put back after each one.
      const VolumeGeometry saved = r->geometry;
      UseFatLayout(*r);
      c.change(r->geometry);
      disk.reads.clear();
      disk.closeCalls = 0;
      EXPECT_FALSE(c.op(*r, buffer)) << c.name;
      EXPECT_TRUE(disk.reads.empty()) << c.name;
      // A closed device would show that polling had begun. The request has to be refused before
      // any waiting starts.
      EXPECT_EQ(disk.closeCalls, 0u) << c.name;
      r->geometry = saved;
    }
  }
  EXPECT_FALSE(entry.badSectors);
}

TEST_F(ReadChannel, RawRequestsStayInsideThePartitionAndTheBuffer) {
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  std::vector<std::uint8_t> small(1024);
  EXPECT_FALSE(read.ReadRaw(0, buffer, 0));
  EXPECT_FALSE(read.ReadRaw(1999, buffer, 2));
  // The sum wraps to 1, which a plain comparison with the partition length would accept.
  EXPECT_FALSE(read.ReadRaw(kMax, buffer, 2));
  EXPECT_FALSE(read.ReadRaw(0, small, 3));
  EXPECT_FALSE(read.ReadData(kMax - 5, buffer, 8));  // sector + dataSector + count wraps
  read.geometry.dataSector = 10;
  // Here adding dataSector alone already wraps: kMax - 9 + 10 is 0. Both additions need the check.
  EXPECT_FALSE(read.ReadData(kMax - 9, buffer, 1));
  EXPECT_FALSE(read.ReadData(0, small, 3));
  read.geometry.fat1Sector = 1999;  // a FAT running past the partition's end
  read.geometry.fatBytes = 1024;
  // The FAT takes two sectors from 1999 on, so it would end at 2001.
  EXPECT_FALSE(read.ReadFat(buffer));
  EXPECT_TRUE(disk.reads.empty());
  EXPECT_TRUE(read.ReadRaw(0, small, 2));
  EXPECT_TRUE(read.ReadData(1989, small, 1));  // the last sector of the partition
  EXPECT_EQ(disk.reads, (std::vector<DiskCall>{{kStart, 2}, {kStart + 1999, 1}}));
}

TEST_F(ReadChannel, TolerantReadZeroesOnlyTheUnreadableSectors) {
  read.geometry.dataSector = 10;
  disk.badReads = {kStart + 10 + 3, kStart + 10 + 6};
  ASSERT_TRUE(read.ReadData(0, buffer, 8));
  for (std::uint32_t i = 0; i < 8; ++i) {
    const std::uint8_t* at = buffer.data() + i * 512;
    if (i == 3 || i == 6) {
      EXPECT_TRUE(kvtest::AllBytes(at, 512, 0)) << i;
    } else {
      EXPECT_TRUE(kvtest::AllBytes(at, 512, MemoryDisk::PatternByte(kStart + 10 + i))) << i;
    }
  }
  EXPECT_TRUE(kvtest::AllBytes(buffer.data() + 8 * 512, 512, 0xCC));  // nothing past the request
  // One read of the whole request, then one for each of its eight sectors; the retry goes on past
  // the first bad sector.
  ASSERT_EQ(disk.reads.size(), 9u);
  EXPECT_EQ(disk.reads[0], (DiskCall{kStart + 10, 8}));
  for (std::uint32_t i = 0; i < 8; ++i) EXPECT_EQ(disk.reads[1 + i], (DiskCall{kStart + 10 + i, 1}));
  EXPECT_TRUE(entry.badSectors);
  // Two sectors were lost, but the entry is repainted once.
  EXPECT_EQ(repaints, 1);
}

TEST_F(ReadChannel, CleanReadLeavesTheEntryAlone) {
  ASSERT_TRUE(read.ReadData(0, buffer, 16));
  EXPECT_EQ(disk.reads.size(), 1u);
  EXPECT_FALSE(entry.badSectors);
  EXPECT_EQ(repaints, 0);
}

TEST_F(ReadChannel, PlainDataReadFailsOnAnUnreadableSector) {
  clDiskDriveRead plain;
  plain.Bind(&disk, kStart, kLength);
  disk.badReads = {kStart + 2};
  EXPECT_FALSE(plain.ReadData(0, buffer, 4));
}

TEST_F(ReadChannel, RemovedDiskIsAReadErrorNotBadSectors) {
  disk.removed = true;
  // With the disk gone every sector would fail, and zeros in their place would turn the rest of
  // the volume into empty data. So this is an error and the entry stays unmarked.
  EXPECT_FALSE(read.ReadData(0, buffer, 4));
  EXPECT_FALSE(entry.badSectors);
  EXPECT_EQ(repaints, 0);
}

TEST_F(ReadChannel, DiskPulledDuringTheRetryIsAReadError) {
  disk.badReads = {kStart + 1};
  int readsSeen = 0;
  disk.onRead = [&] {
    if (++readsSeen == 3) disk.removed = true;  // the whole read, sector 0, then gone
  };
  EXPECT_FALSE(read.ReadData(0, buffer, 4));
  // Sector 1 fails with the disk gone, so it is not replaced by zeros, and sectors 2 and 3 are not
  // tried.
  EXPECT_EQ(disk.reads.size(), 3u);
}

TEST_F(ReadChannel, TolerantReadWithoutEntryStillSucceeds) {
  // Without an entry there is nothing to mark or repaint, but the zero filling has to work all the
  // same.
  read.BindSourceEntry(nullptr);
  disk.badReads = {kStart};
  EXPECT_TRUE(read.ReadData(0, buffer, 2));
  EXPECT_TRUE(kvtest::AllBytes(buffer.data(), 512, 0));
  EXPECT_TRUE(kvtest::AllBytes(buffer.data() + 512, 512, MemoryDisk::PatternByte(kStart + 1)));
}

}  // namespace
