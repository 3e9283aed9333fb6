#pragma once
// Two image disks for whole-disk runs: an MBR source whose two partitions hold data
// without any boot signature, and a larger destination full of old content.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "disk/partition_table.h"
#include "engine/clone_setup.h"
#include "engine/plan/clone_plan.h"
#include "engine/disk_clone_run.h"
#include "os/sim/devices/image_disk.h"
#include "tests/engine/boot/boot_area_fixture.h"
#include "tests/support/partition_dump.h"
#include "tests/support/temp_dir.h"

namespace kvtest {

// Passes everything on to an image disk; the layout requests can be made to fail.
class LayoutFaultDisk : public clSectorDisk {
public:
  explicit LayoutFaultDisk(clSectorDisk& disk) : disk_(disk) {}
  bool GetGeometry(std::uint32_t& t, std::uint32_t& s) override { return disk_.GetGeometry(t, s); }
  std::uint32_t GetSectorSize() override { return disk_.GetSectorSize(); }
  std::uint64_t GetSectorCount() override { return disk_.GetSectorCount(); }
  bool ReadSectors(std::uint32_t low, std::uint32_t high, void* buffer, std::uint32_t count) override {
    return disk_.ReadSectors(low, high, buffer, count);
  }
  bool WriteSectors(std::uint32_t low, std::uint32_t high, const void* buffer, std::uint32_t count) override {
    return disk_.WriteSectors(low, high, buffer, count);
  }
  void CloseDevice() override { disk_.CloseDevice(); }
  bool Flush() override { return disk_.Flush(); }
  bool ClearDriveLayout(std::uint32_t signature) override { return !failClear && disk_.ClearDriveLayout(signature); }
  bool WriteDriveLayout(std::uint32_t signature, const std::uint8_t* entries, std::uint32_t count,
                        std::uint32_t bytesPerSector) override {
    return !failWrite && disk_.WriteDriveLayout(signature, entries, count, bytesPerSector);
  }
  std::int32_t DiskNumber() const override { return disk_.DiskNumber(); }
  bool IsRemoved() const override { return disk_.IsRemoved(); }

  bool failClear = false;
  bool failWrite = false;

private:
  clSectorDisk& disk_;
};

class DiskList : public clDiskLookup {
public:
  clSectorDisk* FindDiskByNumber(std::int32_t number) override {
    for (clSectorDisk* d : disks)
      if (d->DiskNumber() == number && !d->IsRemoved()) return d;
    return nullptr;
  }
  std::vector<clSectorDisk*> disks;
};

// Counts the message pumps, raises the cancel flag at the one given and runs `action`
// (a fault arriving while the run works) at the pump given for it.
class CancellingWait : public clIdleWait {
public:
  void ProcessPendingMessages() override {
    ++pumps;
    if (pumps == cancelAt && flag != nullptr) *flag = true;
    if (pumps == actionAt && action) action();
  }
  void Sleep(std::uint32_t) override {}
  int pumps = 0;
  int cancelAt = -1;
  bool* flag = nullptr;
  int actionAt = -1;
  std::function<void()> action;
};

inline constexpr std::uint64_t kRunSourceSectors = 8192;
inline constexpr std::uint64_t kRunDestinationSectors = 12288;
inline constexpr std::uint8_t kOldByte = 0xCC;
struct RunPart {
  std::uint32_t start, length;
};
inline constexpr RunPart kRunParts[2] = {{128, 2048}, {2176, 3072}};

// A byte of source sector lba; no sector ends in a boot signature.
inline std::uint8_t RunSourceByte(std::uint64_t lba, std::size_t i) {
  if (i >= 510) return 0;
  return static_cast<std::uint8_t>((lba * 31 + i * 7) ^ (lba >> 8));
}

class DiskRunFixture : public ::testing::Test {
protected:
  void SetUp() override {
    source = clImageDisk::Create((dir / "source.img").string(), 512, kRunSourceSectors, 0);
    destination = clImageDisk::Create((dir / "destination.img").string(), 512, kRunDestinationSectors, 1);
    ASSERT_TRUE(source && destination);
    std::vector<clMbrEntry> entries;
    for (const RunPart& p : kRunParts) entries.push_back({0, 0x83, p.start, p.length});
    WriteSector(*source, 0, MbrSector(512, kSourceSignature, entries));
    Sector s(512);
    for (std::uint64_t lba = 1; lba < kRunSourceSectors; ++lba) {
      for (std::size_t i = 0; i < s.size(); ++i) s[i] = RunSourceByte(lba, i);
      WriteSector(*source, lba, s);
    }
    const Sector old = Filled(512, kOldByte);
    for (std::uint64_t lba = 0; lba < kRunDestinationSectors; ++lba) WriteSector(*destination, lba, old);
    source->CloseDevice();
    sourceImage = ReadFileBytes(dir / "source.img");
    sourceWritesBefore = source->WriteCalls();
    destinationView = std::make_unique<LayoutFaultDisk>(*destination);
    disks.disks = {source.get(), destinationView.get()};
    ASSERT_NO_FATAL_FAILURE(Plan());
  }

  void Plan() {
    ASSERT_EQ(SetUpClone(*source, *destination, sourceList, planned).status, CloneSetupStatus::kPlanned);
    ASSERT_EQ(planned.layout.totalSectors, kRunDestinationSectors);
  }

  std::uint32_t Run() {
    clDiskCloneRun run(disks, sourceList, planned);
    run.idleWait = &wait;
    wait.flag = &cancel;
    return run.RunDiskClone(&overall, &cancel);
  }

  PartitionEntry* SourcePartition(std::uint32_t index) {
    for (auto& e : sourceList.entries)
      if (e->entryKind == EntryKind::Partition && e->partitionIndex == index) return e.get();
    return nullptr;
  }
  // Sectors of partition p on the destination that differ from the source's, and those
  // that still hold the old content.
  void Compare(const RunPart& p, std::uint64_t& differing, std::uint64_t& old) {
    differing = old = 0;
    for (std::uint64_t lba = p.start; lba < p.start + p.length; ++lba) {
      const Sector d = ReadSector(*destination, lba);
      const Sector s = ReadSector(*source, lba);
      if (d != s) ++differing;
      if (d == Filled(512, kOldByte)) ++old;
    }
  }
  bool SourceUnchanged() {
    source->CloseDevice();
    return source->WriteCalls() == sourceWritesBefore && ReadFileBytes(dir / "source.img") == sourceImage;
  }
  // The destination's table as read back: the types, starts and lengths of its partitions.
  std::vector<clMbrEntry> DestinationTable() {
    destination->CloseDevice();
    const Sector s0 = ReadSector(*destination, 0);
    std::vector<clMbrEntry> out;
    for (std::size_t i = 0; i < 4; ++i) {
      const clMbrEntry e = MbrEntryAt(std::span(s0).subspan(446, 64), i);
      if (e.type != 0) out.push_back(e);
    }
    return out;
  }
  static bool SameEntries(const std::vector<clMbrEntry>& got) {
    if (got.size() != 2) return false;
    for (std::size_t i = 0; i < 2; ++i)
      if (got[i].type != 0x83 || got[i].startLba != kRunParts[i].start || got[i].sectorCount != kRunParts[i].length)
        return false;
    return true;
  }

  TempDir dir;
  LoaderResources loader;
  std::unique_ptr<clImageDisk> source, destination;
  std::unique_ptr<LayoutFaultDisk> destinationView;  // what the run sees of the destination
  DiskList disks;
  clPartitionEntryList sourceList, planned;
  clStep overall;
  bool cancel = false;
  CancellingWait wait;
  std::vector<std::uint8_t> sourceImage;
  std::uint64_t sourceWritesBefore = 0;

};

}  // namespace kvtest
