#pragma once
// The disk sector interface: everything the clone engine may ask of a disk.
// Physical disks, image files and test doubles implement it alike.
#include <cstdint>
#include <string>

// One 16-byte MBR table entry as handed to the set-layout request.
inline constexpr std::uint32_t kMbrEntryBytes = 16;
// Heads per cylinder assumed when a disk or volume gives none.
inline constexpr std::uint16_t kDefaultHeads = 255;
// Sector sizes outside this range are not read at all: a device reporting one is broken.
inline constexpr std::uint32_t kMinLayoutSectorSize = 512;
inline constexpr std::uint32_t kMaxLayoutSectorSize = 65536;

class clSectorDisk {
public:
  virtual ~clSectorDisk() = default;

  // false when the disk reports no usable geometry (the engine then assumes 255 heads).
  virtual bool GetGeometry(std::uint32_t& tracksPerCylinder, std::uint32_t& sectorsPerTrack) = 0;
  // 512 when it cannot be measured; 0 when the device reports 0 (every transfer then fails).
  virtual std::uint32_t GetSectorSize() = 0;
  // 0 when unknown.
  virtual std::uint64_t GetSectorCount() = 0;
  // count whole sectors in one request; count 0 succeeds without touching the disk.
  virtual bool ReadSectors(std::uint32_t lbaLow, std::uint32_t lbaHigh, void* buffer, std::uint32_t count) = 0;
  virtual bool WriteSectors(std::uint32_t lbaLow, std::uint32_t lbaHigh, const void* buffer, std::uint32_t count) = 0;
  // Writes count sectors of value in pieces of at most 64 sectors (fewer when memory is
  // short); false at the first failed write. Callers pass count >= 1; 0 answers false.
  virtual bool FillSectors(std::uint64_t lba, std::uint32_t count, std::uint8_t value);
  // Gives the OS handle back; the next call opens afresh and sees current data.
  virtual void CloseDevice() = 0;
  // Brings every write accepted so far onto the medium. False when one of them could not
  // be written back (a disk pulled before its cache was written, a full file system under
  // an image): the write error seen late. A disk whose accepted writes are already final
  // (one in memory) has nothing to do; a disk that wraps another passes this on.
  virtual bool Flush() { return true; }
  // Takes every volume the system has mounted on the disk out of the way of raw writes,
  // which it refuses into a mounted volume: each is locked and dismounted, and held so
  // until ReleaseVolumes (CloseDevice does not end it). Volumes held already are
  // dismounted again. False at the first volume that cannot be locked, its name ("E:", or
  // its device path) in refused; those locked so far stay held. A disk no system mounts
  // anything on (an image, one in memory) has nothing to do; a wrapper passes this on.
  virtual bool DismountVolumes(std::string& refused) { return true; }
  // Unlocks what DismountVolumes holds; the system may mount the volumes again.
  virtual void ReleaseVolumes() {}
  // Set the partition table to four empty MBR entries with this signature.
  virtual bool ClearDriveLayout(std::uint32_t signature) = 0;
  // Set the partition table to these 16-byte MBR entries, in order.
  virtual bool WriteDriveLayout(std::uint32_t signature, const std::uint8_t* entries, std::uint32_t entryCount,
                                std::uint32_t bytesPerSector) = 0;
  // The OS device number (physical disk number); -1 when unknown.
  virtual std::int32_t DiskNumber() const = 0;
  // A disk marked removed is not found by FindDiskByNumber.
  virtual bool IsRemoved() const = 0;

  bool Read(std::uint64_t lba, void* buffer, std::uint32_t count) {
    return ReadSectors(static_cast<std::uint32_t>(lba), static_cast<std::uint32_t>(lba >> 32), buffer, count);
  }
  bool Write(std::uint64_t lba, const void* buffer, std::uint32_t count) {
    return WriteSectors(static_cast<std::uint32_t>(lba), static_cast<std::uint32_t>(lba >> 32), buffer, count);
  }
};

// The 32-bit little-endian value at byte 440 of sector 0, or 0 when it cannot be read.
std::uint32_t ReadDiskSignature(clSectorDisk& disk);

// Where the run finds its disks; the device list (or a test's set of image disks) provides it.
class clDiskLookup {
public:
  virtual ~clDiskLookup() = default;
  virtual clSectorDisk* FindDiskByNumber(std::int32_t number) = 0;
};
