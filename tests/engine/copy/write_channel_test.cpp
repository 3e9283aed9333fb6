#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

#include "engine/copy/fixed_disk_drive_write.h"
#include "tests/engine/copy/channel_fixture.h"
#include "tests/support/memory_disk.h"

namespace {

using kvtest::DiskCall;
using kvtest::MemoryDisk;

constexpr std::uint64_t kStart = 100;
constexpr std::uint64_t kLength = 2000;

// Sector i of the buffer is filled with 0x40 + i.
std::vector<std::uint8_t> NumberedSectors(std::uint32_t count) {
  std::vector<std::uint8_t> b(count * 512);
  for (std::uint32_t i = 0; i < count; ++i) std::memset(b.data() + i * 512, 0x40 + i, 512);
  return b;
}

class WriteChannel : public ::testing::Test {
protected:
  WriteChannel() : disk(4096) {
    disk.FillPattern();
    write.Bind(&disk, kStart, kLength);
    write.geometry.reservedSectors = 4;
    write.geometry.fat1Sector = 4;
    write.geometry.fatBytes = 1024;
    write.geometry.fat2Sector = 6;
    write.geometry.rootDirSector = 8;
    write.geometry.rootDirBytes = 2048;
    write.geometry.dataSector = 12;
    write.geometry.clusterBytes = 1024;
    write.geometry.firstCluster = 2;
  }
  bool DiskHolds(std::uint64_t lba, const std::uint8_t* data, std::uint32_t count) {
    return std::memcmp(disk.Get(lba, count).data(), data, count * 512u) == 0;
  }
  bool Untouched(std::uint64_t lba) { return kvtest::AllBytes(disk.Sector(lba), 512, MemoryDisk::PatternByte(lba)); }

  MemoryDisk disk;
  clFixedDiskDriveWrite write;
};

TEST(WriteChannelConstruction, StartsUnbound) {
  clFixedDiskDriveWrite w;
  EXPECT_EQ(w.disk, nullptr);
  EXPECT_EQ(w.partitionStart, kUnsetStart);
  EXPECT_EQ(w.biosDrive, 0x80);
  EXPECT_EQ(w.heads, 0);
  EXPECT_EQ(w.usedClusters, 0u);
  const auto b = NumberedSectors(1);
  EXPECT_FALSE(w.WriteRaw(0, b, 1));
  EXPECT_FALSE(w.InvalidateBootSector());
}

TEST(WriteChannelConstruction, BindTakesSectorSizeAndHeadsFromTheDisk) {
  MemoryDisk disk(64, 4096);
  disk.heads = 240;
  clFixedDiskDriveWrite w;
  w.Bind(&disk, 16, 48);
  EXPECT_EQ(w.disk, &disk);
  EXPECT_EQ(w.partitionStart, 16u);
  EXPECT_EQ(w.geometry.bytesPerSector, 4096u);
  EXPECT_EQ(w.geometry.totalSectors, 48u);
  EXPECT_EQ(w.heads, 240);
  EXPECT_EQ(w.biosDrive, 0x80);

  disk.geometryOk = false;
  clFixedDiskDriveWrite noGeometry;
  noGeometry.Bind(&disk, 16, 48);
  EXPECT_EQ(noGeometry.heads, 255);
}

TEST_F(WriteChannel, InvalidateBootSectorZeroesTheFirstSector) {
  EXPECT_TRUE(write.InvalidateBootSector());
  EXPECT_EQ(disk.writes, (std::vector<DiskCall>{{kStart, 1}}));
  EXPECT_TRUE(kvtest::AllBytes(disk.Sector(kStart), 512, 0));
  disk.badWrites.insert(kStart);
  EXPECT_FALSE(write.InvalidateBootSector());
}

TEST_F(WriteChannel, LayoutWritesAddressTheirStructures) {
  const auto b = NumberedSectors(8);
  EXPECT_TRUE(write.WriteFats(b));
  EXPECT_TRUE(write.WriteRootDir(b));
  EXPECT_TRUE(write.WriteReserved(b, 3));
  EXPECT_EQ(disk.writes, (std::vector<DiskCall>{{kStart + 4, 2}, {kStart + 6, 2}, {kStart + 8, 4}, {kStart, 3}}));
  EXPECT_TRUE(DiskHolds(kStart, b.data(), 3));
  EXPECT_TRUE(DiskHolds(kStart + 4, b.data(), 2));
  EXPECT_TRUE(DiskHolds(kStart + 6, b.data(), 2));
  EXPECT_TRUE(DiskHolds(kStart + 8, b.data(), 4));
}

TEST_F(WriteChannel, SingleFatIsWrittenOnce) {
  write.geometry.fat2Sector = 0;
  EXPECT_TRUE(write.WriteFats(NumberedSectors(2)));
  EXPECT_EQ(disk.writes, (std::vector<DiskCall>{{kStart + 4, 2}}));
}

TEST_F(WriteChannel, FailingFirstFatStopsBeforeTheSecond) {
  disk.badWrites.insert(kStart + 5);
  EXPECT_FALSE(write.WriteFats(NumberedSectors(2)));
  EXPECT_EQ(disk.writes.size(), 1u);
  disk.badWrites = {kStart + 7};
  EXPECT_FALSE(write.WriteFats(NumberedSectors(2)));
}

TEST_F(WriteChannel, LayoutWritesWithoutTheirStructureFailUntouched) {
  const auto b = NumberedSectors(8);
  clFixedDiskDriveWrite& w = write;
  const VolumeGeometry good = w.geometry;
  w.geometry.fatBytes = 0;
  EXPECT_FALSE(w.WriteFats(b));
  w.geometry = good;
  w.geometry.fat1Sector = 0;
  EXPECT_FALSE(w.WriteFats(b));
  w.geometry = good;
  w.geometry.rootDirBytes = 0;
  EXPECT_FALSE(w.WriteRootDir(b));
  w.geometry = good;
  w.geometry.rootDirSector = 0;
  EXPECT_FALSE(w.WriteRootDir(b));
  w.geometry = good;
  w.geometry.fat2Sector = 1999;  // second FAT past the partition's end
  EXPECT_FALSE(w.WriteFats(b));
  EXPECT_EQ(disk.writes, (std::vector<DiskCall>{{kStart + 4, 2}}));
}

TEST_F(WriteChannel, ClustersLandAtTheirSectors) {
  const auto b = NumberedSectors(4);
  EXPECT_TRUE(write.WriteClusters(3, b, 4));  // (3 - 2) * 2 + 12
  EXPECT_EQ(disk.writes, (std::vector<DiskCall>{{kStart + 14, 4}}));
  EXPECT_TRUE(DiskHolds(kStart + 14, b.data(), 4));
}

TEST_F(WriteChannel, ClusterRequestsOutsideTheVolumeFailUntouched) {
  const auto b = NumberedSectors(4);
  EXPECT_FALSE(write.WriteClusters(1, b, 2));     // before the data area
  EXPECT_FALSE(write.WriteClusters(995, b, 4));   // starts at 1998, runs past 2000
  EXPECT_FALSE(write.WriteClusters(996, b, 1));   // would start at 2000
  EXPECT_FALSE(write.WriteClusters(std::numeric_limits<std::uint64_t>::max(), b, 1));
  EXPECT_FALSE(write.WriteClusters(3, b, 5));     // more sectors than the buffer holds
  EXPECT_TRUE(disk.writes.empty());
}

TEST_F(WriteChannel, ClusterAtSectorZeroDropsItsFirstSector) {
  write.geometry.dataSector = 0;
  const auto b = NumberedSectors(4);
  EXPECT_TRUE(write.WriteClusters(2, b, 4));
  EXPECT_EQ(disk.writes, (std::vector<DiskCall>{{kStart + 1, 3}}));
  EXPECT_TRUE(Untouched(kStart));
  EXPECT_TRUE(DiskHolds(kStart + 1, b.data() + 512, 3));
}

TEST_F(WriteChannel, ClusterAtSectorZeroWithAtMostOneSectorWritesNothing) {
  write.geometry.dataSector = 0;
  const auto b = NumberedSectors(1);
  EXPECT_TRUE(write.WriteClusters(2, b, 1));
  EXPECT_TRUE(write.WriteClusters(2, b, 0));
  EXPECT_TRUE(disk.writes.empty());
  EXPECT_TRUE(Untouched(kStart));
}

TEST_F(WriteChannel, RawRequestsStayInsideThePartitionAndTheBuffer) {
  const auto b = NumberedSectors(2);
  EXPECT_FALSE(write.WriteRaw(1999, b, 2));
  EXPECT_FALSE(write.WriteRaw(std::numeric_limits<std::uint64_t>::max(), b, 1));
  EXPECT_FALSE(write.WriteRaw(0, b, 3));
  EXPECT_TRUE(write.WriteReserved({}, 0));  // nothing to move is no failure
  EXPECT_TRUE(disk.writes.empty());
  EXPECT_TRUE(Untouched(kStart + kLength));  // the next partition
  EXPECT_TRUE(write.WriteRaw(1999, b, 1));
  EXPECT_EQ(disk.writes, (std::vector<DiskCall>{{kStart + 1999, 1}}));
}

}  // namespace
