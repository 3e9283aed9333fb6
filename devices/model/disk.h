#pragma once
// A whole physical disk: identified once, opened only while it is used, and reached by
// the clone engine through the disk sector interface.
#include <cstdint>
#include <memory>

#include "devices/scsi/ata.h"
#include "devices/model/bus_kind.h"
#include "disk/disk_sector.h"
#include "devices/scsi/scsi.h"
#include "devices/model/storage.h"

class clDisk : public clStorage, public clSectorDisk {
public:
  clDisk();
  ~clDisk() override;

  // Removable media only: forget the measured size and geometry, test write protection again.
  virtual void RefreshMedia() {}
  // Texts of the storage descriptor as stored (trailing spaces included); none when absent.
  virtual const char* GetVendor() { return nullptr; }
  virtual const char* GetProduct() { return nullptr; }
  virtual const char* GetRevision() { return nullptr; }
  // "vendor product", or the one of them there is, in the 8-bit scratch buffer; none
  // when there is neither.
  virtual const char* GetModel();
  virtual clAta* GetAta() { return ata.get(); }
  // Binds the disk to the USB device it hangs on.
  virtual bool AttachUsbDevice(clDevice* usb) { return false; }
  // Whether the disk is to be reached through the raw-device proxy from now on, as a
  // member of a recognised dock is; the open handle goes when the way changes.
  virtual void SetProxyAccess(bool wanted) {}

  // The disk sector interface; the generic storage operations are the same functions.
  bool GetGeometry(std::uint32_t& tracksPerCylinderOut, std::uint32_t& sectorsPerTrackOut) override;
  std::uint32_t GetSectorSize() override { return bytesPerSector; }
  std::uint64_t GetSectorCount() override { return sectorCount; }
  bool ReadSectors(std::uint32_t lbaLow, std::uint32_t lbaHigh, void* buffer, std::uint32_t count) override {
    return false;
  }
  bool WriteSectors(std::uint32_t lbaLow, std::uint32_t lbaHigh, const void* buffer, std::uint32_t count) override {
    return false;
  }
  bool FillSectors(std::uint64_t lba, std::uint32_t count, std::uint8_t value) override;
  void CloseDevice() override {}
  bool ClearDriveLayout(std::uint32_t signature) override { return false; }
  bool WriteDriveLayout(std::uint32_t signature, const std::uint8_t* entries, std::uint32_t entryCount,
                        std::uint32_t bytesPerSectorOfEntries) override {
    return false;
  }
  std::int32_t DiskNumber() const override { return deviceNumber; }
  bool IsRemoved() const override { return removed; }

  clDevice* GetUsbDevice() override { return usbDevice; }
  clScsi* GetScsi() override { return scsi.get(); }

  clDevice* usbDevice = nullptr;   // the USB device the disk hangs on; not owned
  std::unique_ptr<clScsi> scsi;    // sends CDBs to the disk
  std::unique_ptr<clAta> ata;      // IDENTIFY of SCSI-bus and ATA-bus disks
  // Caches, filled on first use and cleared only by RefreshMedia; 0 = not yet known.
  std::uint64_t sectorCount = 0;
  std::uint32_t tracksPerCylinder = 0;
  std::uint32_t sectorsPerTrack = 0;
  std::uint32_t bytesPerSector = 0;
  BusKind busKind = BusKind::Unknown;
  bool removableMedia = false;
  bool writeProtected = false;  // the disk refused IOCTL_DISK_IS_WRITABLE
};
