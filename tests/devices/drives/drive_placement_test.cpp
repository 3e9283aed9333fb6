// Where a volume lies on its disk: the partition information, else the extended one,
// else (fixed drives) its disk extents; floppy letters are never measured.
#include "tests/devices/drives/drive_fixture.h"

namespace {
using drvtest::DriveTest;
using os::sim::SimExtent;

constexpr std::uint64_t kMiB = 1024 * 1024;

struct PlacementCase {
  const char* name;
  std::uint32_t driveType;
  std::optional<SimExtent> info, infoEx;
  std::vector<SimExtent> extents;
  std::uint64_t start;  // expected, kUnknownSector = unknown
  std::uint64_t count;
};

class PlacementTest : public DriveTest, public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(PlacementTest, MeasuresOnceFromTheFirstSourceThatAnswers) {
  const PlacementCase& c = GetParam();
  os::sim::SimVolumeParams p = Volume('E', 1, 0, 0);
  p.driveType = c.driveType;
  p.partitionInfo = c.info;
  p.partitionInfoEx = c.infoEx;
  p.extents = c.extents;
  p.interfacePath = drvtest::VolumePathFor(1);
  os::sim::SimVolume& v = os::sim::AddSimVolume(p);
  clNtDriveList drives;
  drives.Enumerate();
  clDrive* e = drives.FindByLetter('E');
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->GetStartSector(), c.start);
  EXPECT_EQ(e->GetSectorCount(), c.count);
  EXPECT_EQ(v.opens, v.closes);
  // A known placement is not asked again.
  const std::size_t asked = v.requests.size();
  e->GetStartSector();
  e->GetSectorCount();
  if (c.start != kUnknownSector) {
    EXPECT_EQ(v.requests.size(), asked);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sources, PlacementTest,
    ::testing::Values(
        PlacementCase{"PartitionInfo", os::kDriveFixed, SimExtent{1, 2 * kMiB, 8 * kMiB},
                      SimExtent{1, 7 * kMiB, kMiB}, {{1, 9 * kMiB, kMiB}}, 4096, 16384},
        PlacementCase{"ExtendedInfo", os::kDriveFixed, std::nullopt, SimExtent{1, kMiB, 3 * kMiB}, {}, 2048, 6144},
        // A spanned volume: its first extent's start, the sum of both extents.
        PlacementCase{"SpanningTwoDisks", os::kDriveFixed, std::nullopt, std::nullopt,
                      {{1, 32 * kMiB, 10 * kMiB}, {2, kMiB, 6 * kMiB}}, 65536, 32768},
        PlacementCase{"RemovableHasNoExtentFallback", os::kDriveRemovable, std::nullopt, std::nullopt,
                      {{1, kMiB, kMiB}}, kUnknownSector, 0},
        PlacementCase{"NothingAnswers", os::kDriveFixed, std::nullopt, std::nullopt, {}, kUnknownSector, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DriveTest, SpannedVolumeAsksForEveryExtentAfterTheFirstAnswer) {
  os::sim::SimVolumeParams p = Volume('E', 1, 0, 0);
  p.partitionInfo.reset();
  p.deviceNumber.reset();
  p.extents = {{3, kMiB, kMiB}, {1, 0, kMiB}, {2, 0, kMiB}};
  os::sim::SimVolume& v = os::sim::AddSimVolume(p);
  clNtDriveList drives;
  drives.Enumerate();
  clDrive* e = drives.FindByLetter('E');
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->GetSectorCount(), 3 * 2048u);
  EXPECT_EQ(e->GetStartSector(), 2048u);
  EXPECT_EQ(CountOf(v.requests, os::kIoctlVolumeGetVolumeDiskExtents), 2u);
  // Without a device number the first extent names the disk.
  EXPECT_EQ(e->GetDiskNumber(), 3);
}

TEST_F(DriveTest, FloppyLettersAreNeverMeasuredNorRemovedForTheirType) {
  for (char letter : {'A', 'B'}) {
    os::sim::SimVolumeParams p = Volume(letter, 0, 0, 1474560);
    p.driveType = os::kDriveRemovable;
    os::sim::AddSimVolume(p);
  }
  clNtDriveList drives;
  drives.Enumerate();
  for (char letter : {'A', 'B'}) {
    SCOPED_TRACE(letter);
    clDrive* d = drives.FindByLetter(letter);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->GetDiskNumber(), -1);
    EXPECT_EQ(d->GetCdromNumber(), -1);
    EXPECT_EQ(d->GetSectorCount(), kFloppySectors);
    EXPECT_EQ(d->GetStartSector(), kUnknownSector);
  }
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(os::sim::SimVolumeAt(i).opens, 0u);
    // Another kind of drive behind the letter does not make the list drop it.
    os::sim::SimVolumeAt(i).params.driveType = os::kDriveFixed;
  }
  clDrive* a = drives.FindByLetter('A');
  drives.Enumerate();
  EXPECT_EQ(drives.FindByLetter('A'), a);
  EXPECT_FALSE(a->removed);
}
}  // namespace
