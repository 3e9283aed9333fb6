// The set-layout request of a physical disk: its record, and the table the simulated
// machine writes from it, read back by the system's own partitioning tool.
#include <gtest/gtest.h>

#include <vector>

#include "base/byte_order.h"
#include "devices/nt/disk_ioctl_layout.h"
#include "devices/nt/drive_layout_request.h"
#include "devices/nt/nt_disk.h"
#include "disk/partition_table.h"
#include "os/device_io.h"
#include "tests/devices/model/sim_disk_fixture.h"
#include "tests/support/partition_dump.h"

namespace {
namespace dl = drive_layout;

// Builds partition tables as raw 16-byte entries, turns them into set-layout requests and checks
// the result at two levels. The DriveLayoutRequest tests decode the request bytes with InfoAt and
// need no device. The DiskLayouts tests send requests through a probed disk to a simulated one and
// then look at the sectors that were written. In a table the first four entries belong to the MBR
// and each further four to an extended boot record.
std::vector<std::uint8_t> Entries(std::initializer_list<clMbrEntry> entries) {
  std::vector<std::uint8_t> table(entries.size() * 16, 0);
  std::size_t i = 0;
  for (const clMbrEntry& e : entries) PutMbrEntry(table, i++, e);
  return table;
}

// One PARTITION_INFORMATION of a request.
struct Info {
  std::uint64_t offset, length;
  std::uint32_t hidden, number;
  std::uint8_t type, boot, recognized, rewrite;
  bool operator==(const Info&) const = default;
};
void PrintTo(const Info& i, std::ostream* os) {
  *os << "{" << i.offset << "," << i.length << "," << i.hidden << ",#" << i.number << ",type " << int(i.type)
      << ",boot " << int(i.boot) << ",rec " << int(i.recognized) << ",rw " << int(i.rewrite) << "}";
}

// Entries follow an 8-byte header and take 32 bytes each, so entry 3 starts at 8 + 3 * 32 = 104.
// The index must lie below the number of entries in the request, since subspan does not check it.
Info InfoAt(const std::vector<std::uint8_t>& request, std::size_t index) {
  const std::span<const std::uint8_t> p =
      std::span<const std::uint8_t>(request).subspan(dl::kFirstEntry + index * dl::kEntryBytes, dl::kEntryBytes);
  return Info{le64(p, dl::kStartingOffset), le64(p, dl::kPartitionLength), le32(p, dl::kHiddenSectors),
              le32(p, dl::kPartitionNumber), p[dl::kPartitionType], p[dl::kBootIndicator],
              p[dl::kRecognizedPartition], p[dl::kRewritePartition]};
}

// Numbers run across the whole table and count real partitions only. The NTFS entry gets 1, the
// extended one 0, the unused one 0, FAT32 gets 2 and the logical partition 3; the link to a next
// record gets 0 again. Offsets and lengths become bytes, so sector 2048 turns into 1048576, while
// the hidden sectors stay a sector number. Unused entries still carry the rewrite flag.
TEST(DriveLayoutRequest, NumbersPartitionsSkippingExtendedEntries) {
  // MBR: active NTFS, extended, unused, FAT32; one EBR with a logical and a link.
  const std::vector<std::uint8_t> table = Entries({{0x80, 0x07, 2048, 204800},
                                                   {0x00, 0x0F, 206848, 409600},
                                                   {},
                                                   {0x00, 0x0C, 616448, 100000},
                                                   {0x00, 0x83, 208896, 100000},
                                                   {0x00, 0x05, 310000, 200000},
                                                   {},
                                                   {}});
  const std::vector<std::uint8_t> request = BuildDriveLayoutRequest(0xA1B2C3D4, table, 8, 512);
  ASSERT_EQ(request.size(), 8u + 8 * 32);
  EXPECT_EQ(le32(request, dl::kPartitionCount), 8u);
  EXPECT_EQ(le32(request, dl::kSignature), 0xA1B2C3D4u);
  const std::vector<Info> want = {
      {2048ull * 512, 204800ull * 512, 2048, 1, 0x07, 1, 1, 1},
      {206848ull * 512, 409600ull * 512, 206848, 0, 0x0F, 0, 0, 1},
      {0, 0, 0, 0, 0, 0, 0, 1},
      {616448ull * 512, 100000ull * 512, 616448, 2, 0x0C, 0, 1, 1},
      {208896ull * 512, 100000ull * 512, 208896, 3, 0x83, 0, 1, 1},
      {310000ull * 512, 200000ull * 512, 310000, 0, 0x05, 0, 0, 1},
      {0, 0, 0, 0, 0, 0, 0, 1},
      {0, 0, 0, 0, 0, 0, 0, 1},
  };
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(InfoAt(request, i), want[i]) << i;
}

// The start sector fits 32 bits but its byte offset, 0xFFFFFF00000, does not, so the
// multiplication has to be done in 64 bits. Bad input is reported as an empty request.
TEST(DriveLayoutRequest, OffsetsAreSixtyFourBitAndBadInputGivesNothing) {
  const std::vector<std::uint8_t> table = Entries({{0, 0x07, 0xFFFFFF00u, 0xF0}});
  const std::vector<std::uint8_t> request = BuildDriveLayoutRequest(1, table, 1, 4096);
  ASSERT_FALSE(request.empty());
  EXPECT_EQ(InfoAt(request, 0).offset, 0xFFFFFF00ull * 4096);
  EXPECT_TRUE(BuildDriveLayoutRequest(1, table, 2, 512).empty());  // fewer entries than counted
  EXPECT_TRUE(BuildDriveLayoutRequest(1, table, 0, 512).empty());
  EXPECT_TRUE(BuildDriveLayoutRequest(1, table, 1, 0).empty());
}

// The rewrite flag on empty entries is what makes the system overwrite the old ones instead of
// leaving them alone.
TEST(DriveLayoutRequest, ClearIsFourRewrittenEmptyEntries) {
  const std::vector<std::uint8_t> request = BuildClearLayoutRequest(0x11223344);
  ASSERT_EQ(request.size(), 8u + 4 * 32);
  EXPECT_EQ(le32(request, dl::kPartitionCount), 4u);
  EXPECT_EQ(le32(request, dl::kSignature), 0x11223344u);
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(InfoAt(request, i), (Info{0, 0, 0, 0, 0, 0, 0, 1}));
}

class DiskLayouts : public devtest::SimDiskTest {};

TEST_F(DiskLayouts, TheSimulatedSystemWritesTheTableThePartitioningToolReads) {
  os::sim::SimDisk& disk = AddDisk(1, 1 << 20);
  clNtDisk nt;
  nt.SetDevicePath(disk.DevicePath().c_str());
  nt.Probe();
  const std::vector<std::uint8_t> table = Entries({{0x80, 0x07, 2048, 204800},
                                                   {0x00, 0x0F, 206848, 409600},
                                                   {0x00, 0x0C, 616448, 100000},
                                                   {},
                                                   {0x00, 0x83, 208896, 100000},
                                                   {},
                                                   {},
                                                   {}});
  // Only a pointer and a count are passed, so the caller must supply count * 16 bytes, here 128.
  ASSERT_TRUE(nt.WriteDriveLayout(0x5EED5EED, table.data(), 8, 512));
  EXPECT_EQ(ReadDiskSignature(nt), 0x5EED5EEDu);
  // Gives the handle back before other programs open the image file. The signature has been
  // checked by now, so a machine without the tools skips only the comparison with their output.
  nt.CloseDevice();
  if (!kvtest::HaveTools({"sfdisk", "fdisk"})) GTEST_SKIP() << "sfdisk or fdisk missing";
  const kvtest::DumpedTable dumped = kvtest::DumpPartitionTable(dir_ / "disk0.img");
  EXPECT_EQ(dumped.label, "dos");
  EXPECT_EQ(dumped.labelId, "0x5eed5eed");
  EXPECT_EQ(dumped.partitions, kvtest::TableAsDumped(table));
}

// A partition is written first, so that clearing has something to remove. The sector is then read
// straight from the image and not through the disk object: signature at byte 440, four entries of
// 16 bytes from 446. The sector must remain a valid MBR, not become blank.
TEST_F(DiskLayouts, ClearLeavesAnEmptyTableWithTheSignature) {
  os::sim::SimDisk& disk = AddDisk(1, 4096);
  clNtDisk nt;
  nt.SetDevicePath(disk.DevicePath().c_str());
  nt.Probe();
  const std::vector<std::uint8_t> table = Entries({{0x80, 0x07, 64, 1000}});
  ASSERT_TRUE(nt.WriteDriveLayout(7, table.data(), 1, 512));
  ASSERT_TRUE(nt.ClearDriveLayout(0xCAFEF00D));
  std::vector<std::uint8_t> sector(512);
  ASSERT_TRUE(disk.image->Read(0, sector.data(), 1));
  EXPECT_EQ(le32(sector, 440), 0xCAFEF00Du);
  EXPECT_TRUE(IsValidMbr(sector));
  EXPECT_EQ(MbrEntryAt(std::span<const std::uint8_t>(sector).subspan(446, 64), 0).sectorCount, 0u);
  nt.CloseDevice();
}

// Covers two ways of having no handle: a device that refuses to be opened, and a disk that was
// never given a path. Both requests must report failure.
TEST_F(DiskLayouts, NoHandleNoLayout) {
  os::sim::SimDisk& disk = AddDisk(1, 4096);
  disk.openError = os::kErrorSharingViolation;
  clNtDisk nt;
  nt.SetDevicePath(disk.DevicePath().c_str());
  const std::vector<std::uint8_t> table = Entries({{0x80, 0x07, 64, 1000}});
  EXPECT_FALSE(nt.WriteDriveLayout(7, table.data(), 1, 512));
  EXPECT_FALSE(nt.ClearDriveLayout(7));
  EXPECT_FALSE(nt.WriteDriveLayout(7, nullptr, 1, 512));
  clNtDisk pathless;
  EXPECT_FALSE(pathless.ClearDriveLayout(7));
}
}  // namespace
