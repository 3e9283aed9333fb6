/*
 * Reads and writes at a given offset and sends control codes to devices. ReadFileAt and
 * WriteFileAt share TransferAt, which packs the arguments into a TransferCall and has GuardedCall
 * run Transfer on it, so that an exception during the transfer comes back as an error code.
 * DeviceIoControl calls the system directly. The compile-time checks tie the portable constants
 * and record sizes to those of the Windows headers.
 */
#include "os/device_io.h"

#include <windows.h>
#include <winioctl.h>
#include <ntddscsi.h>

#include "os/win32/guarded_call.h"

// The portable code sends these numbers; they must be the system's own.
static_assert(os::kIoctlStorageGetDeviceNumber == IOCTL_STORAGE_GET_DEVICE_NUMBER);
static_assert(os::kIoctlStorageQueryProperty == IOCTL_STORAGE_QUERY_PROPERTY);
static_assert(os::kIoctlDiskGetDriveGeometry == IOCTL_DISK_GET_DRIVE_GEOMETRY);
static_assert(os::kIoctlDiskIsWritable == IOCTL_DISK_IS_WRITABLE);
static_assert(os::kIoctlDiskGetLengthInfo == IOCTL_DISK_GET_LENGTH_INFO);
static_assert(os::kIoctlDiskSetDriveLayout == IOCTL_DISK_SET_DRIVE_LAYOUT);
static_assert(os::kSmartRcvDriveData == SMART_RCV_DRIVE_DATA);
static_assert(os::kIoctlScsiGetAddress == IOCTL_SCSI_GET_ADDRESS);
static_assert(os::kIoctlScsiPassThrough == IOCTL_SCSI_PASS_THROUGH);
static_assert(os::kIoctlScsiMiniport == IOCTL_SCSI_MINIPORT);
static_assert(os::kErrorNoSystemResources == ERROR_NO_SYSTEM_RESOURCES);
static_assert(os::kErrorDeviceNotConnected == ERROR_DEVICE_NOT_CONNECTED);
static_assert(os::kErrorInvalidUserBuffer == ERROR_INVALID_USER_BUFFER);
static_assert(os::kStatusAccessViolation == STATUS_ACCESS_VIOLATION);
#if !defined(_WIN64)
// The records the device code builds are the 32-bit program's.
static_assert(sizeof(SCSI_PASS_THROUGH) == 44);
static_assert(sizeof(DISK_GEOMETRY) == 24);
static_assert(sizeof(STORAGE_DEVICE_NUMBER) == 12);
static_assert(sizeof(PARTITION_INFORMATION) == 32);
static_assert(sizeof(SCSI_ADDRESS) == 8);
static_assert(sizeof(SRB_IO_CONTROL) == 28);
#endif

namespace os {
namespace {
// Carries the arguments in and the results out, because GuardedCall hands its function a single
// untyped pointer.
struct TransferCall {
  HANDLE handle;
  void* buffer;
  DWORD count;
  // Points at a local of TransferAt, which outlives the call because the transfer is synchronous.
  OVERLAPPED* at;
  bool write;
  DWORD done;
  BOOL ok;
};

void Transfer(void* context) {
  auto* c = static_cast<TransferCall*>(context);
  c->ok = c->write ? ::WriteFile(c->handle, c->buffer, c->count, &c->done, c->at)
                   : ::ReadFile(c->handle, c->buffer, c->count, &c->done, c->at);
}

bool TransferAt(bool write, Handle file, std::uint64_t offset, void* buffer, std::uint32_t count,
                std::uint32_t& done) {
  // The handle is not overlapped: the offset in the OVERLAPPED positions a synchronous call.
  OVERLAPPED at = {};
  // The offset is split into halves: 0x123456789 gives Offset 0x23456789 and OffsetHigh 1.
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  at.hEvent = nullptr;
  TransferCall call{reinterpret_cast<HANDLE>(file), buffer, count, &at, write, 0, FALSE};
  std::uint32_t exception = 0;
  // Set before the call, so that done reads 0 when an exception ends the transfer.
  done = 0;
  // The exception code becomes the last error, so callers find it where they find ordinary
  // failures; an access violation shows up as kStatusAccessViolation.
  if (!win32::GuardedCall(Transfer, &call, exception)) {
    ::SetLastError(exception);
    return false;
  }
  // Copied even when the call failed, so done is what the system reported.
  done = call.done;
  return call.ok != 0;
}
}  // namespace

// With an OVERLAPPED given, a read starting at the end of the file fails with ERROR_HANDLE_EOF
// instead of succeeding with 0 bytes.
bool ReadFileAt(Handle file, std::uint64_t offset, void* buffer, std::uint32_t count, std::uint32_t& done) {
  return TransferAt(false, file, offset, buffer, count, done);
}

bool WriteFileAt(Handle file, std::uint64_t offset, const void* buffer, std::uint32_t count, std::uint32_t& done) {
  // WriteFile only reads from the buffer.
  return TransferAt(true, file, offset, const_cast<void*>(buffer), count, done);
}

bool DeviceIoControl(Handle device, std::uint32_t code, const void* in, std::uint32_t inBytes, void* out,
                     std::uint32_t outBytes, std::uint32_t& returned) {
  // The system requires a place for the count when no OVERLAPPED is passed, as here.
  DWORD answered = 0;
  const BOOL ok = ::DeviceIoControl(reinterpret_cast<HANDLE>(device), code, const_cast<void*>(in), inBytes, out,
                                    outBytes, &answered, nullptr);
  // Stored whether or not the call succeeded.
  returned = answered;
  return ok != 0;
}
}  // namespace os
