/*
 * Checks how a source channel's ReadFat waits for a mounted FAT volume to become clean. While the
 * state byte in the boot sector is set, it closes the disk, reads the boot sector again and
 * sleeps, for at most 100 rounds, and then reads the FAT whatever the state. The tests put a boot
 * sector on a memory disk, open the channel, call ReadFat and compare the disk's close and read
 * records with those of a counting wait object.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/copy/clone_disk_drive_read.h"
#include "engine/volume/volume_kind.h"
#include "tests/engine/copy/channel_fixture.h"
#include "tests/support/memory_disk.h"

namespace {

using kvtest::DiskCall;
using kvtest::MemoryDisk;

// Records the waits instead of taking them, so 100 sleeps of 100 ms cost the test no time.
struct CountingWait : clIdleWait {
  std::uint32_t pumps = 0;
  std::vector<std::uint32_t> sleeps;
  void ProcessPendingMessages() override { ++pumps; }
  void Sleep(std::uint32_t ms) override { sleeps.push_back(ms); }
};

struct DirtyCase {
  const char* name;
  std::vector<std::uint8_t> (*boot)();
  std::size_t stateAt;
  std::uint8_t kind;
};

// Not zero, so that a sector counted from the partition start cannot pass for one counted from the
// disk start.
constexpr std::uint64_t kStart = 50;

class CleanWait : public ::testing::TestWithParam<DirtyCase> {
protected:
  CleanWait() : disk(1000) {
    // The drive letter is what makes the channel wait; an entry without one is read at once.
    entry.driveLetter = 'E';
    read.Bind(&disk, kStart, 900);
    read.BindSourceEntry(&entry);
    read.idleWait = &wait;
    read.geometry.fat1Sector = 1;
    read.geometry.fatBytes = 1024;
    // The FAT is 1024 bytes at volume sector 1, so disk sectors 51 and 52.
    disk.PutBytes((kStart + 1) * 512, std::vector<std::uint8_t>(1024, 0xF8));
  }
  // Changes the disk's memory directly, which leaves no trace in its call records.
  void PutBoot(const DirtyCase& c, std::uint8_t state) {
    auto boot = c.boot();
    boot[c.stateAt] = state;
    std::memcpy(disk.Sector(kStart), boot.data(), boot.size());
  }
  // Counts only single-sector reads at the partition start, so the FAT read does not add to it.
  std::uint32_t BootReads() const {
    std::uint32_t n = 0;
    for (const DiskCall& c : disk.reads) n += c == DiskCall{kStart, 1};
    return n;
  }
  // The FAT must be the last thing read: any look at the boot sector comes before it, or the FAT
  // could be older than the state that was checked.
  bool ReadFatOk() {
    const bool ok = read.ReadFat(fat);
    return ok && !disk.reads.empty() && disk.reads.back() == DiskCall{kStart + 1, 2} && kvtest::AllBytes(fat.data(), 1024, 0xF8);
  }

  MemoryDisk disk;
  PartitionEntry entry;
  CountingWait wait;
  clCloneDiskDriveRead read;
  std::vector<std::uint8_t> fat = std::vector<std::uint8_t>(1024);
};

TEST_P(CleanWait, DirtyForeverIsPolledOneHundredTimesThenReadAnyway) {
  PutBoot(GetParam(), 1);
  ASSERT_TRUE(read.Open());
  ASSERT_EQ(read.fsKind, GetParam().kind);
  // Open has read from the disk too; clearing leaves only the reads made by ReadFat.
  disk.reads.clear();
  EXPECT_TRUE(ReadFatOk());
  EXPECT_EQ(disk.closeCalls, 100u);
  EXPECT_EQ(BootReads(), 100u);
  EXPECT_EQ(wait.pumps, 100u);
  // The last round sleeps as well: 100 polls, 100 sleeps.
  EXPECT_EQ(wait.sleeps, std::vector<std::uint32_t>(100, 100));
}

TEST_P(CleanWait, StopsOnceTheSystemHasCleanedTheVolume) {
  PutBoot(GetParam(), 1);
  ASSERT_TRUE(read.Open());
  disk.reads.clear();
  // The volume turns clean during the third close, before the boot read that follows it. So there
  // are three closes and three reads, but only two sleeps, as the clean round ends without one.
  disk.onClose = [&] {
    if (disk.closeCalls == 3) disk.Sector(kStart)[GetParam().stateAt] = 0;
  };
  EXPECT_TRUE(ReadFatOk());
  EXPECT_EQ(disk.closeCalls, 3u);
  EXPECT_EQ(BootReads(), 3u);
  EXPECT_EQ(wait.sleeps.size(), 2u);
  EXPECT_EQ(read.bootSector[GetParam().stateAt], 0);  // the channel keeps the fresh sector
}

TEST_P(CleanWait, CleanVolumeIsLookedAtOnce) {
  PutBoot(GetParam(), 0);
  ASSERT_TRUE(read.Open());
  EXPECT_TRUE(ReadFatOk());
  EXPECT_EQ(disk.closeCalls, 1u);
  EXPECT_TRUE(wait.sleeps.empty());
}

TEST_P(CleanWait, UnmountedVolumeIsNotWaitedFor) {
  PutBoot(GetParam(), 1);
  // A default entry has no drive letter, so the dirty byte is not waited on.
  PartitionEntry unmounted;
  read.BindSourceEntry(&unmounted);
  ASSERT_TRUE(read.Open());
  EXPECT_TRUE(ReadFatOk());
  EXPECT_EQ(disk.closeCalls, 0u);
  EXPECT_EQ(wait.pumps, 0u);
}

TEST_P(CleanWait, FailingBootReadEndsTheWait) {
  PutBoot(GetParam(), 1);
  ASSERT_TRUE(read.Open());
  // Set after Open, which needs this sector. The failed reread ends the wait in its first round,
  // and the FAT is still read.
  disk.badReads.insert(kStart);
  EXPECT_TRUE(ReadFatOk());
  EXPECT_EQ(disk.closeCalls, 1u);
  EXPECT_TRUE(wait.sleeps.empty());
}

INSTANTIATE_TEST_SUITE_P(Kinds, CleanWait,
                         ::testing::Values(DirtyCase{"fat12", kvtest::Fat12BootSector, 37, FS_FAT12},
                                           DirtyCase{"fat16", kvtest::Fat16BootSector, 37, FS_FAT16},
                                           DirtyCase{"fat32", kvtest::Fat32BootSector, 65, FS_FAT32}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CleanWaitKinds, OtherKindsAreNotWaitedFor) {
  MemoryDisk disk(100);
  auto boot = kvtest::NtfsBootSector();
  // Both state offsets used by the FAT kinds are set, so a check at either one would start a wait
  // and show up as a close.
  boot[37] = 1;
  boot[65] = 1;
  std::memcpy(disk.Sector(0), boot.data(), 512);
  PartitionEntry entry;
  entry.driveLetter = 'C';
  CountingWait wait;
  clCloneDiskDriveRead read;
  read.Bind(&disk, 0, 100);
  read.BindSourceEntry(&entry);
  read.idleWait = &wait;
  read.geometry.fat1Sector = 1;
  read.geometry.fatBytes = 512;
  ASSERT_TRUE(read.Open());
  std::vector<std::uint8_t> fat(512);
  EXPECT_TRUE(read.ReadFat(fat));
  EXPECT_EQ(disk.closeCalls, 0u);
}

}  // namespace
