// A whole run between two physical disks of the simulated machine gives the destination
// the same bytes as the same run between two image disks.
#include <gtest/gtest.h>

#include <vector>

#include "devices/model/disk_list.h"
#include "devices/nt/nt_disk.h"
#include "engine/clone_setup.h"
#include "engine/plan/clone_plan.h"
#include "engine/disk_clone_run.h"
#include "os/sim/devices/image_disk_set.h"
#include "tests/devices/model/sim_disk_fixture.h"
#include "tests/engine/boot/boot_area_fixture.h"
#include "tests/support/partition_dump.h"

namespace {
constexpr std::uint64_t kSourceSectors = 8192;
constexpr std::uint64_t kDestinationSectors = 10240;
constexpr std::uint64_t kBad = 3000;

void PrepareSource(clSectorDisk& disk) {
  kvtest::WriteSector(disk, 0, kvtest::MbrSector(512, kvtest::kSourceSignature,
                                                  {{0x80, 0x83, 128, 2048}, {0, 0x0B, 2176, 4096}}));
  kvtest::Sector s(512);
  for (std::uint64_t lba = 1; lba < kSourceSectors; ++lba) {
    for (std::size_t i = 0; i < s.size(); ++i) s[i] = i >= 510 ? 0 : static_cast<std::uint8_t>(lba * 31 + i * 7);
    kvtest::WriteSector(disk, lba, s);
  }
}

class Lookup : public clDiskLookup {
public:
  clSectorDisk* FindDiskByNumber(std::int32_t number) override {
    for (clSectorDisk* d : disks)
      if (d != nullptr && d->DiskNumber() == number) return d;
    return nullptr;
  }
  clSectorDisk* disks[2] = {};
};

// The whole run with the plan made from the source; its message number, and whether a
// source entry was flagged.
std::uint32_t CloneDisk(clDiskLookup& lookup, clSectorDisk& source, clSectorDisk& destination, bool& badSectors) {
  clPartitionEntryList sourceList, planned;
  EXPECT_EQ(SetUpClone(source, destination, sourceList, planned).status, CloneSetupStatus::kPlanned);
  clDiskCloneRun run(lookup, sourceList, planned);
  clStep overall;
  bool cancel = false;
  const std::uint32_t result = run.RunDiskClone(&overall, &cancel);
  badSectors = false;
  for (const auto& e : sourceList.entries) badSectors = badSectors || e->badSectors;
  return result;
}

class DiskCloneRunSim : public devtest::SimDiskTest {};

TEST_F(DiskCloneRunSim, PhysicalDisksGiveTheSameDestinationAsImageDisks) {
  kvtest::LoaderResources loader;
  bool imageBad = false;
  {
    clImageDiskSet set;
    clImageDisk* source = set.Add(clImageDisk::Create((dir_ / "img-source.img").string(), 512, kSourceSectors, 10));
    clImageDisk* destination =
        set.Add(clImageDisk::Create((dir_ / "img-destination.img").string(), 512, kDestinationSectors, 11));
    ASSERT_TRUE(source && destination);
    PrepareSource(*source);
    ASSERT_TRUE(destination->FillSectors(0, static_cast<std::uint32_t>(kDestinationSectors), 0xDD));
    source->Faults().unreadable.push_back({kBad, kBad});
    ASSERT_EQ(CloneDisk(set, *source, *destination, imageBad), 0u);
  }

  os::sim::SimDisk& source = AddDisk(1, kSourceSectors);
  os::sim::SimDisk& destination = AddDisk(2, kDestinationSectors);
  PrepareSource(*source.image);
  ASSERT_TRUE(destination.image->FillSectors(0, static_cast<std::uint32_t>(kDestinationSectors), 0xDD));
  source.image->Faults().unreadable.push_back({kBad, kBad});
  source.image->Faults().maxTransferSectors = 256;  // the system halves larger requests
  devtest::RecordingWait wait;
  clNtDiskList list;
  list.retryWait = &wait;
  list.Enumerate();
  Lookup lookup;
  for (clDevice* d = list.FirstDevice(); d; d = list.NextDevice(d)) {
    auto* nt = static_cast<clNtDisk*>(d);
    if (nt->DiskNumber() == 1 || nt->DiskNumber() == 2) lookup.disks[nt->DiskNumber() - 1] = nt;
  }
  ASSERT_TRUE(lookup.disks[0] && lookup.disks[1]);
  bool physicalBad = false;
  ASSERT_EQ(CloneDisk(lookup, *lookup.disks[0], *lookup.disks[1], physicalBad), 0u);
  EXPECT_TRUE(imageBad);
  EXPECT_TRUE(physicalBad);

  const auto viaImages = kvtest::ReadFileBytes(dir_ / "img-destination.img");
  const auto viaDisks = kvtest::ReadFileBytes(dir_ / "disk1.img");
  ASSERT_EQ(viaImages.size(), kDestinationSectors * 512);
  ASSERT_EQ(viaDisks.size(), viaImages.size());
  EXPECT_TRUE(viaDisks == viaImages);
  const auto src = kvtest::ReadFileBytes(dir_ / "disk0.img");
  EXPECT_TRUE(std::equal(viaDisks.begin() + 128 * 512, viaDisks.begin() + kBad * 512, src.begin() + 128 * 512));
  EXPECT_EQ(viaDisks[kBad * 512 + 3], 0);
  EXPECT_EQ(viaDisks[510], 0x55);
  EXPECT_EQ(viaDisks[450], 0x83);  // the first entry's type in the table written last
}

}  // namespace
