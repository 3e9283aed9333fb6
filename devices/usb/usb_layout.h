#pragma once
// USB structures the hub requests answer with (values little-endian, packed).
#include <cstddef>
#include <cstdint>

namespace usbdesc {
// Standard device descriptor.
constexpr std::size_t kDeviceDescriptorBytes = 18;
constexpr std::size_t kBcdUsb = 2;         // u16
constexpr std::size_t kIdVendor = 8;       // u16
constexpr std::size_t kIdProduct = 10;     // u16
constexpr std::size_t kIManufacturer = 14; // u8, string index, 0 = none
constexpr std::size_t kIProduct = 15;      // u8
constexpr std::size_t kISerialNumber = 16; // u8
// String descriptor: length byte, type 3, UTF-16LE units.
constexpr std::size_t kStringLength = 0;
constexpr std::size_t kStringType = 1;
constexpr std::size_t kStringText = 2;
constexpr std::uint8_t kStringDescriptorType = 3;
constexpr std::uint32_t kStringRequestBytes = 255;
constexpr std::uint16_t kLangEnglishUs = 0x0409;
}  // namespace usbdesc

// USB_NODE_CONNECTION_INFORMATION: a 35-byte header, then the open pipes.
namespace usbconn {
constexpr std::size_t kConnectionIndex = 0;    // u32, the port number
constexpr std::size_t kDeviceDescriptor = 4;   // 18 bytes
constexpr std::size_t kLowSpeed = 23;          // u8
constexpr std::size_t kDeviceIsHub = 24;       // u8, the device is a hub
constexpr std::size_t kDeviceAddress = 25;     // u16
constexpr std::size_t kNumberOfOpenPipes = 27; // u32
constexpr std::size_t kConnectionStatus = 31;  // u32, 1 = DeviceConnected
constexpr std::size_t kHeaderBytes = 35;
constexpr std::size_t kPipeList = 35;
constexpr std::size_t kPipeBytes = 11;           // endpoint descriptor (7) + schedule offset
constexpr std::size_t kPipeAttributes = 3;       // u8 inside a pipe entry, bmAttributes
constexpr std::size_t kPipeMaxPacketSize = 4;    // u16 inside a pipe entry
constexpr std::size_t kMaxPipes = 30;
constexpr std::size_t kBlockBytes = kHeaderBytes + kMaxPipes * kPipeBytes;  // 365
constexpr std::uint32_t kDeviceConnected = 1;
constexpr std::uint8_t kBulkTransfer = 2;
}  // namespace usbconn
