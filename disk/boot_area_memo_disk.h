#pragma once
// A source disk whose first sectors (the table and the boot track) are read once and kept:
// the layout, the disk identity, each partition's checks and at the end the boot track's
// copy all ask for them again, and on a hard disk every one of those asks is a seek back
// to the start from wherever the clone's forward pass is. The source is never written and
// no system rewrites a disk's table while it is in use, so what is kept stays right when
// the device is closed in between; a write through this disk drops it. The first sector of
// each partition the MBR names is kept too, once read (every check of a volume opens with
// it): only for a source whose volumes are mounted nowhere, as an image is.
#include <cstdint>
#include <vector>

#include "disk/disk_sector.h"

// Sectors kept from LBA 0: the MBR and a 63-sector track, or a GPT header and its entries.
inline constexpr std::uint32_t kBootAreaMemoSectors = 64;

class clBootAreaMemoDisk : public clSectorDisk {
public:
  // `inner` is not owned and must outlive this disk.
  explicit clBootAreaMemoDisk(clSectorDisk& inner) : inner_(inner) {}

  bool GetGeometry(std::uint32_t& tracksPerCylinder, std::uint32_t& sectorsPerTrack) override {
    return inner_.GetGeometry(tracksPerCylinder, sectorsPerTrack);
  }
  std::uint32_t GetSectorSize() override { return inner_.GetSectorSize(); }
  std::uint64_t GetSectorCount() override { return inner_.GetSectorCount(); }
  // A read inside the area is answered from what its first read brought; when the area as
  // a whole cannot be read (a bad sector in it, a tiny disk) every read goes to the disk,
  // so that each fault is met where it always was.
  bool ReadSectors(std::uint32_t lbaLow, std::uint32_t lbaHigh, void* buffer, std::uint32_t count) override;
  bool WriteSectors(std::uint32_t lbaLow, std::uint32_t lbaHigh, const void* buffer, std::uint32_t count) override;
  bool FillSectors(std::uint64_t lba, std::uint32_t count, std::uint8_t value) override;
  void CloseDevice() override { inner_.CloseDevice(); }
  bool Flush() override { return inner_.Flush(); }
  bool ClearDriveLayout(std::uint32_t signature) override;
  bool WriteDriveLayout(std::uint32_t signature, const std::uint8_t* entries, std::uint32_t entryCount,
                        std::uint32_t bytesPerSector) override;
  std::int32_t DiskNumber() const override { return inner_.DiskNumber(); }
  bool IsRemoved() const override { return inner_.IsRemoved(); }
  // What is kept no longer stands for the disk (a simulated disk given faults since): the
  // next read inside the area reads it again.
  void Forget();

private:
  enum class State { kUntried, kHeld, kPassThrough };
  void Drop();
  // The kept first sector of the partition starting at lba; null when there is none.
  std::vector<std::uint8_t>* VolumeStart(std::uint64_t lba);

  struct VolumeSector {
    std::uint64_t lba = 0;
    std::vector<std::uint8_t> bytes;  // empty until read
  };

  clSectorDisk& inner_;
  State state_ = State::kUntried;
  std::uint32_t sectorBytes_ = 0;
  std::vector<std::uint8_t> area_;  // kBootAreaMemoSectors sectors while kHeld
  std::vector<VolumeSector> volumes_;  // the MBR's partitions, while kHeld
};
