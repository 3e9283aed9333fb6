#pragma once
// SCSI pass-through requests over the one process-wide request buffer. The buffer holds
// the header area of the larger record and the data; it grows to the largest request
// seen (at least kPassThroughMinData data bytes) and never shrinks. A request made while
// another one is in progress (re-entered through message processing) fails at once.
#include <cstddef>
#include <cstdint>
#include <span>

#include "os/handle.h"

inline constexpr std::uint32_t kPassThroughMinData = 1024;

struct clScsiTarget {
  std::uint8_t pathId = 0;
  std::uint8_t targetId = 0;
  std::uint8_t lun = 0;
};

// Where the data starts: the header area of the 32-bit (80) or the 64-bit (88) record.
std::size_t PassThroughHeaderArea(bool wide);
// Writes the header area (all of it: zeros where no field is set) of one request; false
// when area is shorter than the header area or the CDB is empty or longer than 16 bytes.
bool BuildPassThroughHeader(std::span<std::uint8_t> area, bool wide, const clScsiTarget& target,
                            std::span<const std::uint8_t> cdb, bool dataIn, std::uint32_t length);

// How one request ended. Only kRefused leaves the system's error in LastError; the
// device answered (and so took the record) for kGood and kBadStatus.
enum class PassThroughResult {
  kNotSent,    // invalid handle, missing CDB or data, busy, or no buffer
  kRefused,    // the system or a driver refused the request
  kBadStatus,  // the device answered a SCSI status other than good
  kGood,
};

// One request on the device handle. For data out, dataOut (length bytes) is sent. On
// kGood length becomes the data bytes moved (never more than asked) and, for data in,
// *data points at them inside the shared buffer until the next request.
PassThroughResult SendPassThroughRequest(os::Handle handle, bool wide, const clScsiTarget& target,
                                         std::span<const std::uint8_t> cdb, bool dataIn, const void* dataOut,
                                         std::uint32_t& length, const std::uint8_t** data);
// The same request, true only for kGood.
bool SendPassThrough(os::Handle handle, bool wide, const clScsiTarget& target, std::span<const std::uint8_t> cdb,
                     bool dataIn, const void* dataOut, std::uint32_t& length, const std::uint8_t** data);

// Data bytes the shared buffer holds now (0 before the first request).
std::size_t PassThroughBufferCapacity();
