#pragma once
// The records lParam of WM_DEVICECHANGE points to (DEV_BROADCAST_*), as little-endian
// fields, and the device notification filter built from the same layout.
#include <cstddef>
#include <cstdint>

namespace os::dbt {
// DEV_BROADCAST_HDR, at the start of every record.
constexpr std::size_t kSize = 0;        // u32 dbch_size: the whole record in bytes
constexpr std::size_t kDeviceType = 4;  // u32 dbch_devicetype
constexpr std::size_t kReserved = 8;    // u32
constexpr std::size_t kHeaderBytes = 12;

// dbch_devicetype values.
constexpr std::uint32_t kDevTypOem = 0;
constexpr std::uint32_t kDevTypDevNode = 1;
constexpr std::uint32_t kDevTypVolume = 2;
constexpr std::uint32_t kDevTypPort = 3;
constexpr std::uint32_t kDevTypNet = 4;
constexpr std::uint32_t kDevTypDeviceInterface = 5;
constexpr std::uint32_t kDevTypHandle = 6;

// DEV_BROADCAST_DEVNODE.
constexpr std::size_t kDevNode = 12;  // u32 dbcd_devnode
constexpr std::size_t kDevNodeBytes = 16;

// DEV_BROADCAST_VOLUME.
constexpr std::size_t kUnitMask = 12;     // u32 dbcv_unitmask, bit 0 = A:
constexpr std::size_t kVolumeFlags = 16;  // u16 dbcv_flags
constexpr std::size_t kVolumeBytes = 18;  // 20 with the compiler's padding
constexpr std::uint16_t kDbtfMedia = 0x0001;
constexpr std::uint16_t kDbtfNet = 0x0002;

// DEV_BROADCAST_DEVICEINTERFACE_A.
constexpr std::size_t kClassGuid = 12;  // GUID dbcc_classguid (u32, u16, u16, 8 bytes)
constexpr std::size_t kName = 28;       // char dbcc_name[], zero-terminated
// The filter RegisterDeviceNotification takes: the record with an empty name.
constexpr std::size_t kInterfaceFilterBytes = 32;

// DEV_BROADCAST_HANDLE.
constexpr std::size_t kHandle = 12;      // HANDLE dbch_handle (u32 in the 32-bit record)
constexpr std::size_t kHandleNotify = 16;  // HDEVNOTIFY dbch_hdevnotify
constexpr std::size_t kEventGuid = 20;   // GUID dbch_eventguid
constexpr std::size_t kNameOffset = 36;  // i32 dbch_nameoffset
constexpr std::size_t kHandleData = 40;  // bytes dbch_data[]
constexpr std::size_t kHandleBytes = 41;

// Flags of RegisterDeviceNotification.
constexpr std::uint32_t kNotifyWindowHandle = 0x0;
constexpr std::uint32_t kNotifyAllInterfaceClasses = 0x4;
}  // namespace os::dbt
