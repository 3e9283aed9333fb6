// The volume and mount-manager records the device layer reads by hand, against the
// structures of the system's headers as a 32-bit program sees them.
#include <windows.h>
#include <winioctl.h>
#include <ddk/mountmgr.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <span>
#include <vector>

#include "devices/nt/volume_answers.h"
#include "devices/nt/volume_ioctl_layout.h"

// MOUNTDEV_NAME.
static_assert(offsetof(MOUNTDEV_NAME, NameLength) == mountdev_name::kNameLength);
static_assert(offsetof(MOUNTDEV_NAME, Name) == mountdev_name::kName);

// VOLUME_DISK_EXTENTS and DISK_EXTENT.
static_assert(offsetof(VOLUME_DISK_EXTENTS, NumberOfDiskExtents) == disk_extents::kNumberOfDiskExtents);
static_assert(offsetof(VOLUME_DISK_EXTENTS, Extents) == disk_extents::kFirstExtent);
static_assert(sizeof(DISK_EXTENT) == disk_extents::kExtentBytes);
static_assert(offsetof(DISK_EXTENT, DiskNumber) == disk_extents::kDiskNumber);
static_assert(offsetof(DISK_EXTENT, StartingOffset) == disk_extents::kStartingOffset);
static_assert(offsetof(DISK_EXTENT, ExtentLength) == disk_extents::kExtentLength);
// The first request holds the header and one extent: the whole structure.
static_assert(sizeof(VOLUME_DISK_EXTENTS) == disk_extents::kFirstRequestBytes);

// PARTITION_INFORMATION and PARTITION_INFORMATION_EX.
static_assert(offsetof(PARTITION_INFORMATION, StartingOffset) == partition_info::kStartingOffset);
static_assert(offsetof(PARTITION_INFORMATION, PartitionLength) == partition_info::kPartitionLength);
static_assert(sizeof(PARTITION_INFORMATION) == partition_info::kBytes);
static_assert(offsetof(PARTITION_INFORMATION_EX, PartitionStyle) == partition_info_ex::kPartitionStyle);
static_assert(offsetof(PARTITION_INFORMATION_EX, StartingOffset) == partition_info_ex::kStartingOffset);
static_assert(offsetof(PARTITION_INFORMATION_EX, PartitionLength) == partition_info_ex::kPartitionLength);
static_assert(sizeof(PARTITION_INFORMATION_EX) == partition_info_ex::kBytes);

namespace {
std::span<const std::uint8_t> BytesOf(const void* p, std::size_t n) {
  return std::span<const std::uint8_t>(static_cast<const std::uint8_t*>(p), n);
}

TEST(VolumeLayouts, ExtentsTheSystemsStructureFilledReadAsTheySay) {
  const std::size_t bytes = offsetof(VOLUME_DISK_EXTENTS, Extents) + 2 * sizeof(DISK_EXTENT);
  std::vector<DWORDLONG> aligned(bytes / sizeof(DWORDLONG), 0);
  auto* v = reinterpret_cast<VOLUME_DISK_EXTENTS*>(aligned.data());
  v->NumberOfDiskExtents = 2;
  v->Extents[0].DiskNumber = 3;
  v->Extents[0].StartingOffset.QuadPart = 1048576;
  v->Extents[0].ExtentLength.QuadPart = 0x123456789LL;
  // The second extent lies past the structure's one-entry array, as the answer does.
  DISK_EXTENT second = {};
  second.DiskNumber = 7;
  second.StartingOffset.QuadPart = 0x200000000LL;
  second.ExtentLength.QuadPart = 512;
  std::memcpy(reinterpret_cast<char*>(aligned.data()) + offsetof(VOLUME_DISK_EXTENTS, Extents) + sizeof(DISK_EXTENT),
              &second, sizeof second);
  const auto answer = BytesOf(aligned.data(), bytes);
  EXPECT_EQ(AnnouncedExtentCount(answer), 2u);
  const std::vector<clDiskExtent> extents = ReadDiskExtents(answer);
  ASSERT_EQ(extents.size(), 2u);
  EXPECT_EQ(extents[0].diskNumber, 3u);
  EXPECT_EQ(extents[0].startingOffset, 1048576u);
  EXPECT_EQ(extents[0].length, 0x123456789u);
  EXPECT_EQ(extents[1].diskNumber, 7u);
  EXPECT_EQ(extents[1].startingOffset, 0x200000000u);
  EXPECT_EQ(extents[1].length, 512u);
}

TEST(VolumeLayouts, ADeviceNameTheSystemsStructureFilledReadsAsItSays) {
  const wchar_t name[] = L"\\Device\\HarddiskVolume12";
  const USHORT nameBytes = sizeof name - sizeof(wchar_t);
  std::vector<WORD> aligned(1 + sizeof name / sizeof(WORD), 0);
  auto* m = reinterpret_cast<MOUNTDEV_NAME*>(aligned.data());
  m->NameLength = nameBytes;
  std::memcpy(m->Name, name, nameBytes);
  EXPECT_EQ(ReadMountdevName(BytesOf(aligned.data(), offsetof(MOUNTDEV_NAME, Name) + nameBytes)),
            "\\Device\\HarddiskVolume12");
}
}  // namespace
