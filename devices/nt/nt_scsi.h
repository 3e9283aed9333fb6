#pragma once
// SCSI commands through IOCTL_SCSI_PASS_THROUGH on the device's own handle.
#include <cstdint>

#include "devices/scsi/scsi.h"
#include "os/handle.h"

class clNtDisk;

class clNtScsi : public clScsi {
public:
  clNtScsi() = default;

  bool ExecuteIn(const std::uint8_t* cdb, std::uint32_t cdbLength, void* buffer, std::uint32_t& length) override;
  const std::uint8_t* ExecuteInShared(const std::uint8_t* cdb, std::uint32_t cdbLength,
                                      std::uint16_t& length) override;
  bool ExecuteOut(const std::uint8_t* cdb, std::uint32_t cdbLength, const void* data, std::uint32_t& length) override;

  // The device's open handle; invalid when there is no device.
  virtual os::Handle GetHandle() { return os::kInvalidHandle; }
  // IOCTL_SCSI_GET_ADDRESS: port, path, target and LUN; left 0 when it fails.
  bool QueryAddress();

  // The 64-bit record: for devices reached through the proxy driver on 64-bit Windows.
  bool wideLayout = false;
};

// Bound to its disk; the disk's OpenHandle is the handle.
class clNtDiskScsi : public clNtScsi {
public:
  explicit clNtDiskScsi(clNtDisk* owner) : disk(owner) {}
  os::Handle GetHandle() override;

  clNtDisk* disk = nullptr;  // not owned
};
