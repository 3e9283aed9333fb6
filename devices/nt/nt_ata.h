#pragma once
// ATA IDENTIFY on Windows: through the IDE disk driver's SMART request, or through the
// SCSI miniport of a SCSI-bus disk.
#include <cstdint>
#include <vector>

#include "devices/scsi/ata.h"

class clNtDisk;

// The SMART_RCV_DRIVE_DATA input: a SENDCMDINPARAMS for IDENTIFY DEVICE.
std::vector<std::uint8_t> BuildSmartIdentifyRequest(std::uint8_t driveNumber);
// The IOCTL_SCSI_MINIPORT input: SRB_IO_CONTROL followed by that SENDCMDINPARAMS.
std::vector<std::uint8_t> BuildMiniportIdentifyRequest(std::uint8_t driveNumber);

class clNtAta : public clAta {
public:
  clNtAta() = default;
  // Binds the object to its disk (not owned), whose handle it uses.
  void Bind(clNtDisk* owner);

protected:
  clNtDisk* ntDisk = nullptr;
};

class clNtIdeAta : public clNtAta {
public:
  // The drive number is the disk's device number (255 without a disk).
  bool Identify(std::uint8_t* buffer) override;
};

class clNtScsiAta : public clNtAta {
public:
  // The drive number is the disk's SCSI path id.
  bool Identify(std::uint8_t* buffer) override;
};
