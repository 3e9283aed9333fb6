#pragma once
// Records of the USB control requests (values little-endian, packed as the driver stack
// lays them out). The connection information block itself is in usb_layout.h.
#include <cstddef>
#include <cstdint>

// USB_HCD_DRIVERKEY_NAME and USB_ROOT_HUB_NAME: ActualLength, then the UTF-16 name.
namespace usbname {
constexpr std::size_t kActualLength = 0;  // u32, bytes of the whole record with terminator
constexpr std::size_t kName = 4;
constexpr std::uint32_t kDriverKeyFirstBytes = 512;
constexpr std::uint32_t kRootHubFirstBytes = 6;
constexpr std::uint32_t kRootHubNoneBelow = 7;  // an ActualLength under this names nothing
}  // namespace usbname

// USB_NODE_CONNECTION_NAME and USB_NODE_CONNECTION_DRIVERKEY_NAME.
namespace usbportname {
constexpr std::size_t kConnectionIndex = 0;  // u32, the port number
constexpr std::size_t kActualLength = 4;     // u32
constexpr std::size_t kName = 8;
constexpr std::uint32_t kConnectionNameFirstBytes = 1024;
constexpr std::uint32_t kDriverKeyFirstBytes = 10;
}  // namespace usbportname

// Names longer than this are not believed: they would be a corrupt length, not a name.
constexpr std::uint32_t kMaxUsbNameBytes = 64 * 1024;

// USB_NODE_INFORMATION: NodeType, then the hub descriptor and HubIsBusPowered.
namespace usbnode {
constexpr std::uint32_t kBytes = 76;
constexpr std::size_t kHubDescriptor = 4;
constexpr std::size_t kHubDescriptorBytes = 71;
constexpr std::size_t kDescriptorType = 1;     // inside the hub descriptor
constexpr std::size_t kNumberOfPorts = 2;      // inside the hub descriptor
constexpr std::uint8_t kHubType = 0x29;        // USB 2.0 hub descriptor
constexpr std::uint8_t kSuperSpeedHubType = 0x2A;
}  // namespace usbnode

// USB_DESCRIPTOR_REQUEST: ConnectionIndex, the setup packet, then the data.
namespace usbdescreq {
constexpr std::size_t kConnectionIndex = 0;  // u32
constexpr std::size_t kRequestType = 4;      // u8, bmRequestType
constexpr std::size_t kRequest = 5;          // u8, bRequest
constexpr std::size_t kValue = 6;            // u16, wValue
constexpr std::size_t kIndex = 8;            // u16, wIndex
constexpr std::size_t kLength = 10;          // u16, wLength
constexpr std::size_t kData = 12;
constexpr std::uint8_t kDeviceToHost = 0x80;
constexpr std::uint8_t kGetDescriptor = 6;
constexpr std::uint16_t kStringDescriptorValue = 0x0300;
}  // namespace usbdescreq
