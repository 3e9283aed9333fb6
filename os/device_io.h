#pragma once
// Raw device access: positioned transfers on device handles and control requests, with
// the control codes and error numbers the device code tells apart. Every request and
// answer travels as plain bytes whose layout the device code builds itself.
#include <cstdint>

#include "os/handle.h"

namespace os {
// Control codes (CTL_CODE values) of the requests the program sends.
inline constexpr std::uint32_t kIoctlStorageGetDeviceNumber = 0x002D1080;
inline constexpr std::uint32_t kIoctlStorageQueryProperty = 0x002D1400;
inline constexpr std::uint32_t kIoctlDiskGetDriveGeometry = 0x00070000;
inline constexpr std::uint32_t kIoctlDiskIsWritable = 0x00070024;
inline constexpr std::uint32_t kIoctlDiskGetLengthInfo = 0x0007405C;
inline constexpr std::uint32_t kIoctlDiskSetDriveLayout = 0x0007C010;
inline constexpr std::uint32_t kSmartRcvDriveData = 0x0007C088;
inline constexpr std::uint32_t kIoctlScsiGetAddress = 0x00041018;
inline constexpr std::uint32_t kIoctlScsiPassThrough = 0x0004D004;
inline constexpr std::uint32_t kIoctlScsiMiniport = 0x0004D008;
// USB: controllers answer the first two, hubs the rest. The root-hub name and a hub's
// node information share one code; the handle decides which is meant.
inline constexpr std::uint32_t kIoctlGetHcdDriverKeyName = 0x00220424;
inline constexpr std::uint32_t kIoctlUsbGetRootHubName = 0x00220408;
inline constexpr std::uint32_t kIoctlUsbGetNodeInformation = 0x00220408;
inline constexpr std::uint32_t kIoctlUsbGetNodeConnectionInformation = 0x0022040C;
inline constexpr std::uint32_t kIoctlUsbGetDescriptorFromNodeConnection = 0x00220410;
inline constexpr std::uint32_t kIoctlUsbGetNodeConnectionName = 0x00220414;
inline constexpr std::uint32_t kIoctlUsbGetNodeConnectionDriverKeyName = 0x00220420;

// The access a control code demands of the handle it goes out on (bits 14 and 15 of the
// code); a code of any access (0) goes out on every handle, even one opened for neither.
inline constexpr std::uint32_t kFileReadAccess = 1;
inline constexpr std::uint32_t kFileWriteAccess = 2;
constexpr std::uint32_t ControlCodeAccess(std::uint32_t code) { return (code >> 14) & 3; }

// Error numbers of device requests.
inline constexpr std::uint32_t kErrorInvalidFunction = 1;
inline constexpr std::uint32_t kErrorWriteProtect = 19;
inline constexpr std::uint32_t kErrorNotReady = 21;
inline constexpr std::uint32_t kErrorCrc = 23;
inline constexpr std::uint32_t kErrorSectorNotFound = 27;
inline constexpr std::uint32_t kErrorGenFailure = 31;
inline constexpr std::uint32_t kErrorNotSupported = 50;
inline constexpr std::uint32_t kErrorIoDevice = 1117;
inline constexpr std::uint32_t kErrorDeviceNotConnected = 1167;
inline constexpr std::uint32_t kErrorNoSystemResources = 1450;
inline constexpr std::uint32_t kErrorInvalidUserBuffer = 1784;
// What LastError holds after a structured exception was raised inside a guarded call:
// the exception code itself (an NTSTATUS with the error bits set, never a Windows error
// number); this is the one the simulated machine raises.
inline constexpr std::uint32_t kStatusAccessViolation = 0xC0000005;

// One synchronous ReadFile / WriteFile of count bytes at the byte offset, which travels in
// the Offset and OffsetHigh members of an OVERLAPPED without event; the handle itself is
// not overlapped. done receives the byte count the system reports. A structured exception
// raised inside the call is caught here and answered false, its code in LastError.
bool ReadFileAt(Handle file, std::uint64_t offset, void* buffer, std::uint32_t count, std::uint32_t& done);
bool WriteFileAt(Handle file, std::uint64_t offset, const void* buffer, std::uint32_t count, std::uint32_t& done);

// DeviceIoControl, synchronous. in and out may be the same buffer (the system copies the
// input before it writes the answer). returned receives the answered byte count, also
// when the request fails (some requests report the size they would need).
bool DeviceIoControl(Handle device, std::uint32_t code, const void* in, std::uint32_t inBytes, void* out,
                     std::uint32_t outBytes, std::uint32_t& returned);
}  // namespace os
