#include "devices/scsi/pass_through.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "base/alloc.h"
#include "base/byte_order.h"
#include "devices/scsi/pass_through_layout.h"
#include "os/device_io.h"

namespace {
namespace pt = pass_through;

// The process-wide request buffer and its busy flag (user-interface thread only).
struct SharedBuffer {
  std::vector<std::uint8_t> bytes;  // header area of the wide record + data capacity
  bool busy = false;
};
SharedBuffer& Shared() {
  static SharedBuffer shared;
  return shared;
}

bool Reserve(std::uint32_t length) {
  SharedBuffer& s = Shared();
  const std::uint64_t data = std::max<std::uint64_t>(length, kPassThroughMinData);
  const std::uint64_t total = pt::wide::kData + data;
  if (s.bytes.size() >= total) return true;
  if (total > kMaxBlockSize) return false;
  try {
    s.bytes.assign(static_cast<std::size_t>(total), 0);
  } catch (const std::bad_alloc&) {
    s.bytes.clear();
    return false;
  }
  return true;
}

class clBusyGuard {
public:
  clBusyGuard() { Shared().busy = true; }
  ~clBusyGuard() { Shared().busy = false; }
  clBusyGuard(const clBusyGuard&) = delete;
  clBusyGuard& operator=(const clBusyGuard&) = delete;
};
}  // namespace

std::size_t PassThroughHeaderArea(bool wide) { return wide ? pt::wide::kData : pt::narrow::kData; }

bool BuildPassThroughHeader(std::span<std::uint8_t> area, bool wide, const clScsiTarget& target,
                            std::span<const std::uint8_t> cdb, bool dataIn, std::uint32_t length) {
  const std::size_t header = PassThroughHeaderArea(wide);
  if (area.size() < header || cdb.empty() || cdb.size() > pt::kCdbBytes) return false;
  std::fill(area.begin(), area.begin() + header, 0);
  put16(area, pt::kLength, static_cast<std::uint16_t>(wide ? pt::wide::kRecordBytes : pt::narrow::kRecordBytes));
  area[pt::kPathId] = target.pathId;
  area[pt::kTargetId] = target.targetId;
  area[pt::kLun] = target.lun;
  area[pt::kCdbLength] = static_cast<std::uint8_t>(cdb.size());
  area[pt::kSenseInfoLength] = static_cast<std::uint8_t>(pt::kSenseBytes);
  area[pt::kDataIn] = dataIn ? 1 : 0;
  put32(area, pt::kDataTransferLength, length);
  put32(area, pt::kTimeOutValue, pt::kTimeOutSeconds);
  if (wide) {
    put64(area, pt::wide::kDataBufferOffset, pt::wide::kData);
    put32(area, pt::wide::kSenseInfoOffset, pt::wide::kSense);
  } else {
    put32(area, pt::narrow::kDataBufferOffset, pt::narrow::kData);
    put32(area, pt::narrow::kSenseInfoOffset, pt::narrow::kSense);
  }
  std::copy(cdb.begin(), cdb.end(), area.begin() + (wide ? pt::wide::kCdb : pt::narrow::kCdb));
  return true;
}

PassThroughResult SendPassThroughRequest(os::Handle handle, bool wide, const clScsiTarget& target,
                                         std::span<const std::uint8_t> cdb, bool dataIn, const void* dataOut,
                                         std::uint32_t& length, const std::uint8_t** data) {
  using enum PassThroughResult;
  if (handle == os::kInvalidHandle || cdb.empty() || Shared().busy) return kNotSent;
  if (!dataIn && length != 0 && !dataOut) return kNotSent;
  clBusyGuard busy;
  if (!Reserve(length)) return kNotSent;
  std::span<std::uint8_t> area(Shared().bytes);
  const std::size_t header = PassThroughHeaderArea(wide);
  if (!BuildPassThroughHeader(area, wide, target, cdb, dataIn, length)) return kNotSent;
  if (!dataIn && length != 0) std::memcpy(area.data() + header, dataOut, length);
  const auto total = static_cast<std::uint32_t>(header + length);
  std::uint32_t returned = 0;
  if (!os::DeviceIoControl(handle, os::kIoctlScsiPassThrough, area.data(), total, area.data(), total, returned))
    return kRefused;
  if (area[pass_through::kScsiStatus] != 0) return kBadStatus;
  // The count comes from the device's driver: never more than the buffer holds for it.
  length = std::min(le32(area, pass_through::kDataTransferLength), length);
  if (data) *data = area.data() + header;
  return kGood;
}

bool SendPassThrough(os::Handle handle, bool wide, const clScsiTarget& target, std::span<const std::uint8_t> cdb,
                     bool dataIn, const void* dataOut, std::uint32_t& length, const std::uint8_t** data) {
  return SendPassThroughRequest(handle, wide, target, cdb, dataIn, dataOut, length, data) == PassThroughResult::kGood;
}

std::size_t PassThroughBufferCapacity() {
  const std::size_t size = Shared().bytes.size();
  return size > pt::wide::kData ? size - pt::wide::kData : 0;
}
