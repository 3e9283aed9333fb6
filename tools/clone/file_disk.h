#pragma once
// An image file as a disk, through the system's own file calls: what the cloner on the
// machine's devices opens for every path that names no disk. The handle is held for the
// disk's whole life, shared for reading only by the source and not at all by the
// destination, so no other program writes either image while the clone runs.
#include <cstdint>
#include <memory>
#include <string>

#include "disk/disk_sector.h"
#include "os/handle.h"

class clFileDisk : public clSectorDisk {
public:
  // Opens the regular file at path; null, with why for the user, when it is missing, a
  // folder, a name in the device namespace ("\\.\..."), already opened by a program that
  // does not share it, or sectorSize is not 512 or 4096. A trailing part sector is not
  // used. diskNumber is what FindDiskByNumber answers to.
  static std::unique_ptr<clFileDisk> Open(const std::string& path, std::uint32_t sectorSize, std::int32_t diskNumber,
                                          bool readOnly, std::string& why);
  ~clFileDisk() override;
  clFileDisk(const clFileDisk&) = delete;
  clFileDisk& operator=(const clFileDisk&) = delete;

  bool GetGeometry(std::uint32_t& tracksPerCylinder, std::uint32_t& sectorsPerTrack) override;
  std::uint32_t GetSectorSize() override { return sectorSize_; }
  std::uint64_t GetSectorCount() override { return sectorCount_; }
  bool ReadSectors(std::uint32_t lbaLow, std::uint32_t lbaHigh, void* buffer, std::uint32_t count) override;
  bool WriteSectors(std::uint32_t lbaLow, std::uint32_t lbaHigh, const void* buffer, std::uint32_t count) override;
  // The handle stays open (see above); there is nothing cached to give back.
  void CloseDevice() override {}
  bool Flush() override;
  // As the system does for a disk: sector 0 keeps its boot code, logical partitions get
  // their chain of extended boot records.
  bool ClearDriveLayout(std::uint32_t signature) override;
  bool WriteDriveLayout(std::uint32_t signature, const std::uint8_t* entries, std::uint32_t entryCount,
                        std::uint32_t bytesPerSector) override;
  std::int32_t DiskNumber() const override { return diskNumber_; }
  bool IsRemoved() const override { return false; }

private:
  clFileDisk(os::Handle handle, std::uint32_t sectorSize, std::uint64_t sectorCount, std::int32_t diskNumber,
             bool readOnly);
  bool Transfer(bool write, std::uint64_t lba, void* buffer, std::uint32_t count);
  bool SetLayout(std::uint32_t signature, const std::uint8_t* entries, std::size_t entryBytes);

  os::Handle handle_;
  std::uint32_t sectorSize_;
  std::uint64_t sectorCount_;  // whole sectors of the file as opened
  std::int32_t diskNumber_;
  bool readOnly_;
};
