// The channels on the simulated machine's image disks: bad sectors from a fault-map file
// and partitions beyond the reach of 32-bit sector numbers.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <vector>

#include "base/byte_order.h"
#include "engine/copy/clone_disk_drive_read.h"
#include "engine/copy/fixed_disk_drive_write.h"
#include "os/sim/devices/image_disk.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr std::uint32_t kSector = 512;

// Every 8 bytes of a sector hold its absolute LBA and its place in the sector, so data
// that lands anywhere else is recognised.
void PatternSector(std::uint64_t lba, std::uint8_t* at) {
  // The place in the sector runs from 0 to 63 and so fits the low byte under the shifted LBA. For
  // LBA 1777 at byte 16 the value is 1777 * 256 + 2 = 454914.
  for (std::uint32_t i = 0; i < kSector; i += 8) put64(std::span<std::uint8_t>(at, kSector), i, (lba << 8) | (i / 8));
}

// Rebuilds the sector for this LBA and compares all of it, so the right data at the wrong LBA does
// not pass.
bool IsPattern(std::uint64_t lba, const std::uint8_t* at) {
  std::vector<std::uint8_t> want(kSector);
  PatternSector(lba, want.data());
  return std::equal(want.begin(), want.end(), at);
}

bool IsZero(const std::uint8_t* at) {
  return std::all_of(at, at + kSector, [](std::uint8_t b) { return b == 0; });
}

// Writes straight to the disk with absolute LBAs, bypassing the channels under test.
bool WritePattern(clSectorDisk& disk, std::uint64_t lba, std::uint32_t count) {
  std::vector<std::uint8_t> b(std::size_t{count} * kSector);
  for (std::uint32_t i = 0; i < count; ++i) PatternSector(lba + i, b.data() + std::size_t{i} * kSector);
  return disk.Write(lba, b.data(), count);
}

// Copies a 2048-sector partition through both channels, then reads the destination disk directly.
// The bad sector must be the only one that changed, and the read must still count as a success.
TEST(ImageDiskChannels, UnreadableSectorFromFaultMapArrivesAsZerosAndFlagsTheSource) {
  kvtest::TempDir dir;
  auto source = clImageDisk::Create((dir / "source.img").string(), kSector, 4096, 1);
  auto destination = clImageDisk::Create((dir / "destination.img").string(), kSector, 4096, 2);
  ASSERT_TRUE(source && destination);
  constexpr std::uint64_t kStart = 1000;
  constexpr std::uint32_t kCount = 2048;
  // An absolute LBA, 1777, as the fault map expects; within the partition it is sector 777.
  constexpr std::uint64_t kBad = kStart + 777;
  // The pattern goes down before the faults are loaded, so the bad sector holds non-zero data and
  // the zeros that arrive can't be its own content.
  ASSERT_TRUE(WritePattern(*source, kStart, kCount));
  // The destination already holds something at the bad sector's place: zeros must replace it.
  ASSERT_TRUE(WritePattern(*destination, kStart, kCount));

  const auto mapPath = (dir / "source.faults").string();
  // The temporary stream closes at the end of this statement, which flushes the map to the file
  // before LoadFile opens it.
  std::ofstream(mapPath) << "# one weak sector inside the partition\n" << kBad << "\n";
  std::string error;
  ASSERT_TRUE(source->Faults().LoadFile(mapPath, &error)) << error;

  PartitionEntry entry;
  entry.driveLetter = 'E';
  int repaints = 0;
  entry.repaintContext = &repaints;
  // The callback captures nothing and reaches the counter through repaintContext, so repaints has
  // to outlive the reads.
  entry.repaint = [](void* context, PartitionEntry&) { ++*static_cast<int*>(context); };
  clCloneDiskDriveRead read;
  read.Bind(source.get(), kStart, kCount);
  read.BindSourceEntry(&entry);
  clFixedDiskDriveWrite write;
  write.Bind(destination.get(), kStart, kCount);

  // The 0xCC fill shows that the zeros were put there by the read and were not simply left in the
  // buffer.
  std::vector<std::uint8_t> buffer(std::size_t{kCount} * kSector, 0xCC);
  ASSERT_TRUE(read.ReadData(0, buffer, kCount));
  EXPECT_TRUE(entry.badSectors);
  // One lost sector in the request asks for exactly one repaint.
  EXPECT_EQ(repaints, 1);
  ASSERT_TRUE(write.WriteRaw(0, buffer, kCount));

  std::vector<std::uint8_t> arrived(buffer.size());
  ASSERT_TRUE(destination->Read(kStart, arrived.data(), kCount));
  // Counting gives one failure for misplaced data instead of up to 2047 of them.
  std::uint32_t zeroSectors = 0, intactSectors = 0;
  for (std::uint32_t i = 0; i < kCount; ++i) {
    const std::uint8_t* at = arrived.data() + std::size_t{i} * kSector;
    if (kStart + i == kBad) {
      EXPECT_TRUE(IsZero(at));
      zeroSectors += IsZero(at);
    } else {
      intactSectors += IsPattern(kStart + i, at);
    }
  }
  EXPECT_EQ(zeroSectors, 1u);
  EXPECT_EQ(intactSectors, kCount - 1);
}

// A removed disk must fail the read outright. It must not be taken for bad sectors, which would
// let the copy go on with zeros, so badSectors has to stay false.
TEST(ImageDiskChannels, RemovedImageDiskIsAReadError) {
  kvtest::TempDir dir;
  auto source = clImageDisk::Create((dir / "source.img").string(), kSector, 256, 1);
  ASSERT_TRUE(source);
  PartitionEntry entry;
  clCloneDiskDriveRead read;
  read.Bind(source.get(), 0, 256);
  read.BindSourceEntry(&entry);
  source->Faults().removed = true;
  std::vector<std::uint8_t> buffer(16 * kSector);
  EXPECT_FALSE(read.ReadData(0, buffer, 16));
  EXPECT_FALSE(entry.badSectors);
}

class FarPartition : public ::testing::TestWithParam<std::uint64_t> {};

// Writes through one channel and checks the absolute position on the disk itself, then reads back
// through the other. Checking on the disk matters because two channels that truncated alike would
// still agree with each other.
TEST_P(FarPartition, BothChannelsAddressAbsoluteLbasPastThirtyTwoBits) {
  kvtest::TempDir dir;
  constexpr std::uint64_t kDiskSectors = (std::uint64_t{1} << 32) + 4096;  // sparse: costs a few blocks
  auto disk = clImageDisk::Create((dir / "big.img").string(), kSector, kDiskSectors, 3);
  ASSERT_TRUE(disk);
  ASSERT_EQ(disk->GetSectorCount(), kDiskSectors);
  const std::uint64_t start = GetParam();
  constexpr std::uint64_t kLength = 1024;

  clFixedDiskDriveWrite write;
  write.Bind(disk.get(), start, kLength);
  write.geometry.clusterBytes = 4096;
  std::vector<std::uint8_t> out(8 * kSector);
  for (std::uint32_t i = 0; i < 8; ++i) PatternSector(start + 16 + i, out.data() + i * kSector);
  ASSERT_TRUE(write.WriteClusters(2, out, 8));  // cluster 2 of 8 sectors each = sector 16

  std::vector<std::uint8_t> check(8 * kSector);
  ASSERT_TRUE(disk->Read(start + 16, check.data(), 8));
  for (std::uint32_t i = 0; i < 8; ++i) EXPECT_TRUE(IsPattern(start + 16 + i, check.data() + i * kSector)) << i;
  // Nothing may have landed where a truncated sector number would point.
  for (std::uint64_t wrong : {(start + 16) & 0xFFFFFFFFu, (start + 16) & 0x7FFFFFFFu}) {
    if (wrong == start + 16) continue;
    ASSERT_TRUE(disk->Read(wrong, check.data(), 8));
    EXPECT_TRUE(std::all_of(check.begin(), check.end(), [](std::uint8_t b) { return b == 0; })) << wrong;
  }

  clCloneDiskDriveRead read;
  read.Bind(disk.get(), start, kLength);
  read.BindSourceEntry(nullptr);
  read.geometry.dataSector = 10;
  std::vector<std::uint8_t> in(8 * kSector);
  ASSERT_TRUE(read.ReadData(6, in, 8));  // data sector 6 = partition sector 16
  EXPECT_EQ(in, out);
  // ReadRaw counts from the partition start and ignores dataSector, so sector 16 here is the same
  // place as data sector 6 above.
  ASSERT_TRUE(read.ReadRaw(16, in, 8));
  EXPECT_EQ(in, out);
}

// The first start is past the signed 32-bit range, the second past the unsigned one; both
// partitions end before the disk does.
INSTANTIATE_TEST_SUITE_P(Starts, FarPartition,
                         ::testing::Values((std::uint64_t{1} << 31) + 63, (std::uint64_t{1} << 32) + 2048));

}  // namespace
