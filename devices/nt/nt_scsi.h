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
  // Whether the handle reaches the device through the proxy driver (base: never).
  virtual bool ThroughProxy() { return false; }
  // IOCTL_SCSI_GET_ADDRESS: port, path, target and LUN; left 0 when it fails.
  bool QueryAddress();

  // The 64-bit record: for devices reached through the proxy driver on 64-bit Windows.
  // The record each new handle starts with; through the proxy a handle may settle on the
  // other one.
  bool wideLayout = false;

private:
  // One request on the handle in the record the handle has settled on.
  bool Send(const std::uint8_t* cdb, std::uint32_t cdbLength, bool dataIn, const void* dataOut,
            std::uint32_t& length, const std::uint8_t** data);

  // The record for one handle: started from startWide, sent as sentWide; settled once the
  // device answered in it or the other record had its one try.
  os::Handle layoutHandle_ = os::kInvalidHandle;
  bool startWide_ = false;
  bool sentWide_ = false;
  bool layoutSettled_ = false;
};

// Bound to its disk; the disk's OpenHandle is the handle.
class clNtDiskScsi : public clNtScsi {
public:
  explicit clNtDiskScsi(clNtDisk* owner) : disk(owner) {}
  os::Handle GetHandle() override;
  bool ThroughProxy() override;

  clNtDisk* disk = nullptr;  // not owned
};
