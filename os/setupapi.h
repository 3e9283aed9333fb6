#pragma once
// SetupAPI device interfaces: the present devices of an interface class and their paths.
// Bound at run time from SETUPAPI.DLL; while it cannot be bound every call fails with
// kErrorCallNotImplemented. The records keep the byte sizes of the 32-bit program.
#include <cstdint>

#include "os/config_manager.h"
#include "os/handle.h"

namespace os {
struct Guid {
  std::uint32_t data1 = 0;
  std::uint16_t data2 = 0;
  std::uint16_t data3 = 0;
  std::uint8_t data4[8] = {};
};
inline bool operator==(const Guid& a, const Guid& b) {
  for (int i = 0; i < 8; ++i)
    if (a.data4[i] != b.data4[i]) return false;
  return a.data1 == b.data1 && a.data2 == b.data2 && a.data3 == b.data3;
}

// GUID_DEVINTERFACE_DISK and GUID_DEVINTERFACE_VOLUME.
inline constexpr Guid kGuidDevInterfaceDisk = {0x53F56307, 0xB6BF, 0x11D0, {0x94, 0xF2, 0x00, 0xA0, 0xC9, 0x1E, 0xFB, 0x8B}};
inline constexpr Guid kGuidDevInterfaceVolume = {0x53F5630D, 0xB6BF, 0x11D0, {0x94, 0xF2, 0x00, 0xA0, 0xC9, 0x1E, 0xFB, 0x8B}};
// GUID_DEVINTERFACE_CDROM.
inline constexpr Guid kGuidDevInterfaceCdrom = {0x53F56308, 0xB6BF, 0x11D0, {0x94, 0xF2, 0x00, 0xA0, 0xC9, 0x1E, 0xFB, 0x8B}};

// GUID_DEVINTERFACE_USB_HOST_CONTROLLER, GUID_DEVINTERFACE_USB_HUB and GUID_DEVINTERFACE_USB_DEVICE.
inline constexpr Guid kGuidDevInterfaceUsbHostController = {0x3ABF6F2D, 0x71C4, 0x462A, {0x8A, 0x92, 0x1E, 0x68, 0x61, 0xE6, 0xAF, 0x27}};
inline constexpr Guid kGuidDevInterfaceUsbHub = {0xF18A0E88, 0xC30C, 0x11D0, {0x88, 0x15, 0x00, 0xA0, 0xC9, 0x06, 0xBE, 0xD8}};
inline constexpr Guid kGuidDevInterfaceUsbDevice = {0xA5DCBF10, 0x6530, 0x11D2, {0x90, 0x1F, 0x00, 0xC0, 0x4F, 0xB9, 0x51, 0xED}};

inline constexpr std::uint32_t kDigcfPresent = 0x02;
inline constexpr std::uint32_t kDigcfDeviceInterface = 0x10;

// SP_DEVINFO_DATA and SP_DEVICE_INTERFACE_DATA: cbSize must be 28, as the 32-bit records are.
inline constexpr std::uint32_t kDevInfoDataSize = 28;
inline constexpr std::uint32_t kDeviceInterfaceDataSize = 28;
struct DevInfoData {
  std::uint32_t cbSize = kDevInfoDataSize;
  Guid classGuid;
  DevInst devInst = 0;
  std::uintptr_t reserved = 0;
};
struct DeviceInterfaceData {
  std::uint32_t cbSize = kDeviceInterfaceDataSize;
  Guid interfaceClassGuid;
  std::uint32_t flags = 0;
  std::uintptr_t reserved = 0;
};

// SP_DEVICE_INTERFACE_DETAIL_DATA_A as bytes: cbSize (u32, 5 in the 32-bit record) at 0,
// then the zero-terminated DevicePath.
inline constexpr std::uint32_t kInterfaceDetailCbSize = 5;
inline constexpr std::uint32_t kInterfaceDetailPathOffset = 4;

// kInvalidHandle on failure.
Handle SetupDiGetClassDevsA(const Guid* classGuid, const char* enumerator, std::uint32_t flags);
bool SetupDiEnumDeviceInfo(Handle set, std::uint32_t index, DevInfoData& data);
// info none: the interfaces of every device of the set.
bool SetupDiEnumDeviceInterfaces(Handle set, const DevInfoData* info, const Guid& interfaceClass, std::uint32_t index,
                                 DeviceInterfaceData& data);
// With detail none (detailBytes 0) it fails with kErrorInsufficientBuffer and reports the
// size needed in requiredBytes.
bool SetupDiGetDeviceInterfaceDetailA(Handle set, const DeviceInterfaceData& data, void* detail,
                                      std::uint32_t detailBytes, std::uint32_t* requiredBytes);
bool SetupDiDestroyDeviceInfoList(Handle set);
}  // namespace os
