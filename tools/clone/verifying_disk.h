#pragma once
// The destination as the run sees it with --verify: every write it accepts, the layout
// requests included, goes into the written record; the dock's copies between its bays
// are recorded by the copier below.
#include <cstdint>
#include <vector>

#include "disk/disk_sector.h"
#include "engine/copy/direct_copier.h"
#include "disk/drive_layout_records.h"
#include "tools/clone/written_record.h"

class clVerifyingDisk : public clSectorDisk {
public:
  clVerifyingDisk(clSectorDisk& inner, clWrittenRecord& record) : inner_(inner), record_(record) {}

  bool GetGeometry(std::uint32_t& tracksPerCylinder, std::uint32_t& sectorsPerTrack) override {
    return inner_.GetGeometry(tracksPerCylinder, sectorsPerTrack);
  }
  std::uint32_t GetSectorSize() override { return inner_.GetSectorSize(); }
  std::uint64_t GetSectorCount() override { return inner_.GetSectorCount(); }
  bool ReadSectors(std::uint32_t lbaLow, std::uint32_t lbaHigh, void* buffer, std::uint32_t count) override {
    return inner_.ReadSectors(lbaLow, lbaHigh, buffer, count);
  }
  bool WriteSectors(std::uint32_t lbaLow, std::uint32_t lbaHigh, const void* buffer, std::uint32_t count) override {
    const std::uint64_t lba = (static_cast<std::uint64_t>(lbaHigh) << 32) | lbaLow;
    record_.Overwriting(lba, count, inner_);
    if (!inner_.WriteSectors(lbaLow, lbaHigh, buffer, count)) return false;
    record_.AddWrite(lba, static_cast<const std::uint8_t*>(buffer), count);
    return true;
  }
  void CloseDevice() override { inner_.CloseDevice(); }
  bool Flush() override { return inner_.Flush(); }
  bool DismountVolumes(std::string& refused) override { return inner_.DismountVolumes(refused); }
  void ReleaseVolumes() override { inner_.ReleaseVolumes(); }
  bool ClearDriveLayout(std::uint32_t signature) override;
  bool WriteDriveLayout(std::uint32_t signature, const std::uint8_t* entries, std::uint32_t entryCount,
                        std::uint32_t bytesPerSector) override;
  std::int32_t DiskNumber() const override { return inner_.DiskNumber(); }
  bool IsRemoved() const override { return inner_.IsRemoved(); }

  clSectorDisk& Inner() { return inner_; }

private:
  // The sectors a layout request writes: the same records the simulated machine writes
  // for it, over sector 0 as it is now. Empty when they cannot be known.
  std::vector<clRecordImage> LayoutRecords(std::uint32_t signature, const std::uint8_t* entries, std::size_t entryBytes);

  clSectorDisk& inner_;
  clWrittenRecord& record_;
};

// The run's lookup with the destination answered by its verifying wrapper.
class clVerifyingLookup : public clDiskLookup {
public:
  clVerifyingLookup(clDiskLookup& inner, clVerifyingDisk& destination) : inner_(inner), destination_(destination) {}
  clSectorDisk* FindDiskByNumber(std::int32_t number) override {
    clSectorDisk* disk = inner_.FindDiskByNumber(number);
    if (disk != nullptr && number == destination_.DiskNumber()) return &destination_;
    return disk;
  }

private:
  clDiskLookup& inner_;
  clVerifyingDisk& destination_;
};

// The dock's copier seen through the verifying destination: the dock knows its bay's
// disk, and every copy it made is recorded for comparison against the source.
class clVerifyingCopier : public clDirectCopier {
public:
  clVerifyingCopier(clDirectCopier* inner, clVerifyingDisk& destination, clWrittenRecord& record)
      : inner_(inner), destination_(destination), record_(record) {}
  bool CanCopyDirect(clSectorDisk* source, clSectorDisk* destination) override {
    return inner_ != nullptr && inner_->CanCopyDirect(source, Unwrap(destination));
  }
  bool CopyDirect(clSectorDisk* source, clSectorDisk* destination, std::uint64_t sourceLba,
                  std::uint64_t destinationLba, std::uint64_t count, clStep* step) override {
    if (inner_ == nullptr) return false;
    const bool ours = destination == &destination_;
    if (ours) record_.Overwriting(destinationLba, count, destination_.Inner());
    if (!inner_->CopyDirect(source, Unwrap(destination), sourceLba, destinationLba, count, step)) return false;
    if (ours) record_.AddDirect(sourceLba, destinationLba, count);
    return true;
  }

private:
  clSectorDisk* Unwrap(clSectorDisk* disk) const { return disk == &destination_ ? &destination_.Inner() : disk; }
  clDirectCopier* inner_;
  clVerifyingDisk& destination_;
  clWrittenRecord& record_;
};
