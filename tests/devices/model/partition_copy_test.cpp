// A partition copied through the engine's channels between two physical disks of the
// simulated machine arrives exactly as between two image disks, whatever the transport
// did on the way (halved requests, a retried write, an unreadable sector).
#include <gtest/gtest.h>

#include <vector>

#include "base/byte_order.h"
#include "devices/model/disk_list.h"
#include "devices/nt/nt_disk.h"
#include "engine/copy/clone_disk_drive_read.h"
#include "engine/copy/fixed_disk_drive_write.h"
#include "os/device_io.h"
#include "tests/devices/model/sim_disk_fixture.h"
#include "tests/support/partition_dump.h"

namespace {
constexpr std::uint32_t kSector = 512;
constexpr std::uint64_t kDiskSectors = 16384;
constexpr std::uint64_t kStart = 2048;
constexpr std::uint64_t kLength = 9000;
constexpr std::uint32_t kPiece = 1000;  // the last piece is short
constexpr std::uint64_t kBad = kStart + 4321;

void Prepare(clImageDisk& source, clImageDisk& destination) {
  std::vector<std::uint8_t> sector(kSector);
  for (std::uint64_t lba = 0; lba < kDiskSectors; ++lba) {
    for (std::uint32_t i = 0; i < kSector; i += 8) put64(sector, i, (lba << 12) | i);
    ASSERT_TRUE(source.Write(lba, sector.data(), 1));
  }
  ASSERT_TRUE(destination.FillSectors(0, static_cast<std::uint32_t>(kDiskSectors), 0xDD));
  source.Faults().unreadable.push_back({kBad, kBad});
}

// Copies the partition with the tolerant source channel and the destination channel.
void CopyPartition(clSectorDisk& source, clSectorDisk& destination, bool& badSectors) {
  PartitionEntry entry;
  clCloneDiskDriveRead read;
  read.Bind(&source, kStart, kLength);
  read.BindSourceEntry(&entry);
  clFixedDiskDriveWrite write;
  write.Bind(&destination, kStart, kLength);
  std::vector<std::uint8_t> buffer(std::size_t{kPiece} * kSector);
  for (std::uint64_t at = 0; at < kLength; at += kPiece) {
    const auto n = static_cast<std::uint32_t>(std::min<std::uint64_t>(kPiece, kLength - at));
    ASSERT_TRUE(read.ReadData(at, buffer, n)) << at;
    ASSERT_TRUE(write.WriteRaw(at, buffer, n)) << at;
  }
  badSectors = entry.badSectors;
}

class PartitionCopy : public devtest::SimDiskTest {};

TEST_F(PartitionCopy, PhysicalDisksGiveTheSameDestinationAsImageDisks) {
  // Through the engine straight on image disks.
  auto imageSource = clImageDisk::Create((dir_ / "img-source.img").string(), kSector, kDiskSectors, 10);
  auto imageDestination = clImageDisk::Create((dir_ / "img-destination.img").string(), kSector, kDiskSectors, 11);
  ASSERT_TRUE(imageSource && imageDestination);
  Prepare(*imageSource, *imageDestination);
  bool imageBad = false;
  CopyPartition(*imageSource, *imageDestination, imageBad);
  imageSource.reset();
  imageDestination.reset();

  // The same through the disk list's physical disks (disk0.img and disk1.img).
  os::sim::SimDisk& source = AddDisk(1, kDiskSectors);
  os::sim::SimDisk& destination = AddDisk(2, kDiskSectors);
  Prepare(*source.image, *destination.image);
  // The system takes at most 256 sectors per request and refuses one write once.
  source.image->Faults().maxTransferSectors = 256;
  destination.transferScript.push_back({os::sim::TransferFault::kError, os::kErrorIoDevice, 0});
  devtest::RecordingWait wait;
  clNtDiskList list;
  list.retryWait = &wait;
  list.Enumerate();
  clSectorDisk* disks[2] = {};
  for (clDevice* d = list.FirstDevice(); d; d = list.NextDevice(d)) {
    auto* nt = static_cast<clNtDisk*>(d);
    if (nt->DiskNumber() == 1 || nt->DiskNumber() == 2) disks[nt->DiskNumber() - 1] = nt;
  }
  ASSERT_TRUE(disks[0] && disks[1]);
  bool physicalBad = false;
  CopyPartition(*disks[0], *disks[1], physicalBad);
  disks[0]->CloseDevice();
  disks[1]->CloseDevice();

  EXPECT_TRUE(imageBad);
  EXPECT_TRUE(physicalBad);
  EXPECT_EQ(wait.pauses, std::vector<std::uint32_t>{kWriteRetryPauseMs});
  bool halved = false;
  for (const auto& t : source.transfers) halved |= !t.ok && t.error == os::kErrorNoSystemResources;
  EXPECT_TRUE(halved);

  const std::vector<std::uint8_t> viaImages = kvtest::ReadFileBytes(dir_ / "img-destination.img");
  const std::vector<std::uint8_t> viaDisks = kvtest::ReadFileBytes(dir_ / "disk1.img");
  ASSERT_EQ(viaImages.size(), kDiskSectors * kSector);
  ASSERT_EQ(viaDisks.size(), viaImages.size());
  EXPECT_TRUE(viaDisks == viaImages);
  // And the copy is what it should be: the partition copied, the bad sector zero, the rest untouched.
  EXPECT_EQ(viaDisks[(kStart - 1) * kSector], 0xDD);
  EXPECT_EQ(le64(viaDisks, kStart * kSector), kStart << 12);
  EXPECT_EQ(viaDisks[kBad * kSector + 9], 0);
  EXPECT_EQ(le64(viaDisks, (kBad + 1) * kSector), (kBad + 1) << 12);
  EXPECT_EQ(viaDisks[(kStart + kLength) * kSector], 0xDD);
}
}  // namespace
