#include "devices/nt/nt_scsi.h"

#include <cstring>

#include "devices/nt/disk_ioctl_layout.h"
#include "devices/nt/nt_disk.h"
#include "devices/scsi/pass_through.h"
#include "os/device_io.h"

namespace {
std::span<const std::uint8_t> CdbOf(const std::uint8_t* cdb, std::uint32_t cdbLength) {
  return cdb ? std::span<const std::uint8_t>(cdb, cdbLength) : std::span<const std::uint8_t>();
}
}  // namespace

bool clNtScsi::Send(const std::uint8_t* cdb, std::uint32_t cdbLength, bool dataIn, const void* dataOut,
                    std::uint32_t& length, const std::uint8_t** data) {
  const os::Handle handle = GetHandle();
  // Handle values come back after a close; a reused one reaches the same device through
  // the same driver, so what it settled on still holds.
  if (handle != layoutHandle_ || wideLayout != startWide_) {
    layoutHandle_ = handle;
    startWide_ = sentWide_ = wideLayout;
    layoutSettled_ = false;
  }
  const clScsiTarget target{pathId, targetId, lun};
  PassThroughResult result =
      SendPassThroughRequest(handle, sentWide_, target, CdbOf(cdb, cdbLength), dataIn, dataOut, length, data);
  // A proxy driver that forwards our request instead of building its own makes the
  // storage driver expect the record of a 32-bit caller, and the wrong record is refused
  // as an invalid parameter: the other record gets one try on this handle.
  if (result == PassThroughResult::kRefused && !layoutSettled_ && ThroughProxy() &&
      os::LastError() == os::kErrorInvalidParameter) {
    layoutSettled_ = true;
    result = SendPassThroughRequest(handle, !sentWide_, target, CdbOf(cdb, cdbLength), dataIn, dataOut, length, data);
    if (result != PassThroughResult::kRefused) sentWide_ = !sentWide_;
  }
  if (result == PassThroughResult::kGood || result == PassThroughResult::kBadStatus) layoutSettled_ = true;
  return result == PassThroughResult::kGood;
}

bool clNtScsi::ExecuteIn(const std::uint8_t* cdb, std::uint32_t cdbLength, void* buffer, std::uint32_t& length) {
  if (length != 0 && !buffer) return false;
  const std::uint8_t* data = nullptr;
  if (!Send(cdb, cdbLength, true, nullptr, length, &data)) return false;
  if (length != 0) std::memcpy(buffer, data, length);
  return true;
}

const std::uint8_t* clNtScsi::ExecuteInShared(const std::uint8_t* cdb, std::uint32_t cdbLength,
                                              std::uint16_t& length) {
  std::uint32_t moved = length;
  const std::uint8_t* data = nullptr;
  if (!Send(cdb, cdbLength, true, nullptr, moved, &data)) return nullptr;
  length = static_cast<std::uint16_t>(moved);  // never more than asked
  return data;
}

bool clNtScsi::ExecuteOut(const std::uint8_t* cdb, std::uint32_t cdbLength, const void* data, std::uint32_t& length) {
  return Send(cdb, cdbLength, false, data, length, nullptr);
}

bool clNtScsi::QueryAddress() {
  const os::Handle handle = GetHandle();
  if (handle == os::kInvalidHandle) return false;
  std::uint8_t address[scsi_address::kBytes] = {};
  std::uint32_t returned = 0;
  if (!os::DeviceIoControl(handle, os::kIoctlScsiGetAddress, nullptr, 0, address, sizeof address, returned) ||
      returned < scsi_address::kBytes)
    return false;
  portNumber = address[scsi_address::kPortNumber];
  pathId = address[scsi_address::kPathId];
  targetId = address[scsi_address::kTargetId];
  lun = address[scsi_address::kLun];
  return true;
}

os::Handle clNtDiskScsi::GetHandle() { return disk ? disk->OpenHandle() : os::kInvalidHandle; }
bool clNtDiskScsi::ThroughProxy() { return disk && disk->openThroughProxy; }
