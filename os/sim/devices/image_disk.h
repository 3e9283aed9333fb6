#pragma once
// A disk of the simulated machine backed by a regular file or a Linux block device,
// with a fault map for the failures real disks show.
#include <cstdint>
#include <memory>
#include <string>

#include "disk/disk_sector.h"
#include "os/sim/devices/fault_map.h"

class clImageDisk : public clSectorDisk {
public:
  // Opens path (read-write unless readOnly); null when it cannot be opened or sectorSize
  // is not 512 or 4096. A block device has its own sector size: sectorSize 0 takes it,
  // any other that differs is refused (null). For an image file 0 means 512. The size is
  // measured once, here; a trailing part sector is not used. The disk's number is what
  // FindDiskByNumber answers to.
  static std::unique_ptr<clImageDisk> Open(const std::string& path, std::uint32_t sectorSize,
                                           std::int32_t diskNumber, bool readOnly = false);
  // The logical sector size of the block device at path; false for an image file (or a
  // path that cannot be opened).
  static bool DeviceSectorSize(const std::string& path, std::uint32_t& bytes);
  // Creates (or truncates) a sparse image of sectorCount sectors and opens it; null on
  // failure.
  static std::unique_ptr<clImageDisk> Create(const std::string& path, std::uint32_t sectorSize,
                                             std::uint64_t sectorCount, std::int32_t diskNumber);
  ~clImageDisk() override;

  bool GetGeometry(std::uint32_t& tracksPerCylinder, std::uint32_t& sectorsPerTrack) override;
  std::uint32_t GetSectorSize() override;
  std::uint64_t GetSectorCount() override;
  bool ReadSectors(std::uint32_t lbaLow, std::uint32_t lbaHigh, void* buffer, std::uint32_t count) override;
  bool WriteSectors(std::uint32_t lbaLow, std::uint32_t lbaHigh, const void* buffer, std::uint32_t count) override;
  void CloseDevice() override;
  // fsync of the image or device; writes held in memory and a read-only image have
  // nothing to flush. The fault map can make it fail.
  bool Flush() override;
  // The layout requests write sector 0 (keeping its boot code) and, for logical
  // partitions, the extended boot records (see drive_layout_records.h). bytesPerSector
  // must be the disk's sector size.
  bool ClearDriveLayout(std::uint32_t signature) override;
  bool WriteDriveLayout(std::uint32_t signature, const std::uint8_t* entries, std::uint32_t entryCount,
                        std::uint32_t bytesPerSector) override;
  std::int32_t DiskNumber() const override { return diskNumber_; }
  bool IsRemoved() const override { return faults_.removed; }

  // Writes from now on are kept in memory and read back from there; the image itself is
  // never written. For a read-only image that a simulated device still writes to.
  void KeepWritesInMemory();
  // Sectors held in memory whose contents differ from the image's; 0 without the overlay.
  std::uint64_t HeldSectorsChanged();

  // The fault map is the test's to change at any time.
  clFaultMap& Faults() { return faults_; }
  // Every sector request (failing or not) takes this many milliseconds first: a slow disk.
  void SetTransferPause(std::uint32_t milliseconds) { transferPause_ = milliseconds; }
  // Counters a test can check: sector requests of at least one sector (whether they
  // succeeded or not; layout requests are not counted), and CloseDevice calls.
  std::uint64_t ReadCalls() const { return readCalls_; }
  std::uint64_t WriteCalls() const { return writeCalls_; }
  std::uint64_t CloseCalls() const { return closeCalls_; }
  std::uint64_t FlushCalls() const { return flushCalls_; }

private:
  clImageDisk();
  bool Transfer(bool write, std::uint64_t lba, void* buffer, std::uint32_t count);
  // A write that the fault map corrupts in part: what reaches the medium is damaged.
  bool TransferCorrupted(std::uint64_t lba, const void* buffer, std::uint32_t count);
  bool SetLayout(std::uint32_t signature, const std::uint8_t* entries, std::size_t entryBytes);

  struct Impl;
  std::unique_ptr<Impl> impl_;
  clFaultMap faults_;
  std::int32_t diskNumber_ = -1;
  std::uint32_t transferPause_ = 0;
  std::uint64_t readCalls_ = 0, writeCalls_ = 0, closeCalls_ = 0, flushCalls_ = 0;
};
