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

bool clNtScsi::ExecuteIn(const std::uint8_t* cdb, std::uint32_t cdbLength, void* buffer, std::uint32_t& length) {
  if (length != 0 && !buffer) return false;
  const std::uint8_t* data = nullptr;
  if (!SendPassThrough(GetHandle(), wideLayout, clScsiTarget{pathId, targetId, lun}, CdbOf(cdb, cdbLength), true,
                       nullptr, length, &data))
    return false;
  if (length != 0) std::memcpy(buffer, data, length);
  return true;
}

const std::uint8_t* clNtScsi::ExecuteInShared(const std::uint8_t* cdb, std::uint32_t cdbLength,
                                              std::uint16_t& length) {
  std::uint32_t moved = length;
  const std::uint8_t* data = nullptr;
  if (!SendPassThrough(GetHandle(), wideLayout, clScsiTarget{pathId, targetId, lun}, CdbOf(cdb, cdbLength), true,
                       nullptr, moved, &data))
    return nullptr;
  length = static_cast<std::uint16_t>(moved);  // never more than asked
  return data;
}

bool clNtScsi::ExecuteOut(const std::uint8_t* cdb, std::uint32_t cdbLength, const void* data, std::uint32_t& length) {
  return SendPassThrough(GetHandle(), wideLayout, clScsiTarget{pathId, targetId, lun}, CdbOf(cdb, cdbLength), false,
                         data, length, nullptr);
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
