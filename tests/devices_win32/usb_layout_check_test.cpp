// The USB control requests and answers the USB topology builds and reads by hand, against
// the structures and numbers of the system's headers.
#include <windows.h>
#include <winioctl.h>
#include <initguid.h>
#include <usbioctl.h>
#include <usbiodef.h>
#include <usbspec.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <vector>

#include "devices/usb/usb_ioctl_layout.h"
#include "devices/usb/usb_layout.h"
#include "devices/usb/usb_name_record.h"
#include "os/device_io.h"
#include "os/setupapi.h"

// The control codes.
static_assert(os::kIoctlGetHcdDriverKeyName == IOCTL_GET_HCD_DRIVERKEY_NAME);
static_assert(os::kIoctlUsbGetRootHubName == IOCTL_USB_GET_ROOT_HUB_NAME);
static_assert(os::kIoctlUsbGetNodeInformation == IOCTL_USB_GET_NODE_INFORMATION);
static_assert(os::kIoctlUsbGetNodeConnectionInformation == IOCTL_USB_GET_NODE_CONNECTION_INFORMATION);
static_assert(os::kIoctlUsbGetDescriptorFromNodeConnection == IOCTL_USB_GET_DESCRIPTOR_FROM_NODE_CONNECTION);
static_assert(os::kIoctlUsbGetNodeConnectionName == IOCTL_USB_GET_NODE_CONNECTION_NAME);
static_assert(os::kIoctlUsbGetNodeConnectionDriverKeyName == IOCTL_USB_GET_NODE_CONNECTION_DRIVERKEY_NAME);

// USB_HCD_DRIVERKEY_NAME and USB_ROOT_HUB_NAME.
static_assert(offsetof(USB_HCD_DRIVERKEY_NAME, ActualLength) == usbname::kActualLength);
static_assert(offsetof(USB_HCD_DRIVERKEY_NAME, DriverKeyName) == usbname::kName);
static_assert(offsetof(USB_ROOT_HUB_NAME, ActualLength) == usbname::kActualLength);
static_assert(offsetof(USB_ROOT_HUB_NAME, RootHubName) == usbname::kName);
static_assert(sizeof(USB_ROOT_HUB_NAME) == usbname::kRootHubFirstBytes);

// USB_NODE_CONNECTION_NAME and USB_NODE_CONNECTION_DRIVERKEY_NAME.
static_assert(offsetof(USB_NODE_CONNECTION_NAME, ConnectionIndex) == usbportname::kConnectionIndex);
static_assert(offsetof(USB_NODE_CONNECTION_NAME, ActualLength) == usbportname::kActualLength);
static_assert(offsetof(USB_NODE_CONNECTION_NAME, NodeName) == usbportname::kName);
static_assert(offsetof(USB_NODE_CONNECTION_DRIVERKEY_NAME, ConnectionIndex) == usbportname::kConnectionIndex);
static_assert(offsetof(USB_NODE_CONNECTION_DRIVERKEY_NAME, ActualLength) == usbportname::kActualLength);
static_assert(offsetof(USB_NODE_CONNECTION_DRIVERKEY_NAME, DriverKeyName) == usbportname::kName);
static_assert(sizeof(USB_NODE_CONNECTION_DRIVERKEY_NAME) == usbportname::kDriverKeyFirstBytes);

// USB_NODE_INFORMATION with the hub descriptor.
static_assert(sizeof(USB_NODE_INFORMATION) == usbnode::kBytes);
static_assert(offsetof(USB_NODE_INFORMATION, u.HubInformation.HubDescriptor) == usbnode::kHubDescriptor);
static_assert(sizeof(USB_HUB_DESCRIPTOR) == usbnode::kHubDescriptorBytes);
static_assert(offsetof(USB_HUB_DESCRIPTOR, bDescriptorType) == usbnode::kDescriptorType);
static_assert(offsetof(USB_HUB_DESCRIPTOR, bNumberOfPorts) == usbnode::kNumberOfPorts);
static_assert(USB_20_HUB_DESCRIPTOR_TYPE == usbnode::kHubType);
static_assert(USB_30_HUB_DESCRIPTOR_TYPE == usbnode::kSuperSpeedHubType);

// USB_DESCRIPTOR_REQUEST.
static_assert(offsetof(USB_DESCRIPTOR_REQUEST, ConnectionIndex) == usbdescreq::kConnectionIndex);
static_assert(offsetof(USB_DESCRIPTOR_REQUEST, SetupPacket.bmRequest) == usbdescreq::kRequestType);
static_assert(offsetof(USB_DESCRIPTOR_REQUEST, SetupPacket.bRequest) == usbdescreq::kRequest);
static_assert(offsetof(USB_DESCRIPTOR_REQUEST, SetupPacket.wValue) == usbdescreq::kValue);
static_assert(offsetof(USB_DESCRIPTOR_REQUEST, SetupPacket.wIndex) == usbdescreq::kIndex);
static_assert(offsetof(USB_DESCRIPTOR_REQUEST, SetupPacket.wLength) == usbdescreq::kLength);
static_assert(offsetof(USB_DESCRIPTOR_REQUEST, Data) == usbdescreq::kData);
static_assert(USB_REQUEST_GET_DESCRIPTOR == usbdescreq::kGetDescriptor);
static_assert((USB_STRING_DESCRIPTOR_TYPE << 8) == usbdescreq::kStringDescriptorValue);

// The device and string descriptors.
static_assert(sizeof(USB_DEVICE_DESCRIPTOR) == usbdesc::kDeviceDescriptorBytes);
static_assert(offsetof(USB_DEVICE_DESCRIPTOR, bcdUSB) == usbdesc::kBcdUsb);
static_assert(offsetof(USB_DEVICE_DESCRIPTOR, idVendor) == usbdesc::kIdVendor);
static_assert(offsetof(USB_DEVICE_DESCRIPTOR, idProduct) == usbdesc::kIdProduct);
static_assert(offsetof(USB_DEVICE_DESCRIPTOR, iManufacturer) == usbdesc::kIManufacturer);
static_assert(offsetof(USB_DEVICE_DESCRIPTOR, iProduct) == usbdesc::kIProduct);
static_assert(offsetof(USB_DEVICE_DESCRIPTOR, iSerialNumber) == usbdesc::kISerialNumber);
static_assert(offsetof(USB_STRING_DESCRIPTOR, bLength) == usbdesc::kStringLength);
static_assert(offsetof(USB_STRING_DESCRIPTOR, bDescriptorType) == usbdesc::kStringType);
static_assert(offsetof(USB_STRING_DESCRIPTOR, bString) == usbdesc::kStringText);
static_assert(USB_STRING_DESCRIPTOR_TYPE == usbdesc::kStringDescriptorType);

// USB_NODE_CONNECTION_INFORMATION with its pipe list.
static_assert(offsetof(USB_NODE_CONNECTION_INFORMATION, ConnectionIndex) == usbconn::kConnectionIndex);
static_assert(offsetof(USB_NODE_CONNECTION_INFORMATION, DeviceDescriptor) == usbconn::kDeviceDescriptor);
static_assert(offsetof(USB_NODE_CONNECTION_INFORMATION, LowSpeed) == usbconn::kLowSpeed);
static_assert(offsetof(USB_NODE_CONNECTION_INFORMATION, DeviceIsHub) == usbconn::kDeviceIsHub);
static_assert(offsetof(USB_NODE_CONNECTION_INFORMATION, DeviceAddress) == usbconn::kDeviceAddress);
static_assert(offsetof(USB_NODE_CONNECTION_INFORMATION, NumberOfOpenPipes) == usbconn::kNumberOfOpenPipes);
static_assert(offsetof(USB_NODE_CONNECTION_INFORMATION, ConnectionStatus) == usbconn::kConnectionStatus);
static_assert(offsetof(USB_NODE_CONNECTION_INFORMATION, PipeList) == usbconn::kPipeList);
static_assert(sizeof(USB_NODE_CONNECTION_INFORMATION) == usbconn::kHeaderBytes);
static_assert(sizeof(USB_PIPE_INFO) == usbconn::kPipeBytes);
static_assert(offsetof(USB_PIPE_INFO, EndpointDescriptor.bmAttributes) == usbconn::kPipeAttributes);
static_assert(offsetof(USB_PIPE_INFO, EndpointDescriptor.wMaxPacketSize) == usbconn::kPipeMaxPacketSize);
static_assert(DeviceConnected == usbconn::kDeviceConnected);
static_assert(USB_ENDPOINT_TYPE_BULK == usbconn::kBulkTransfer);

namespace {
TEST(UsbLayouts, TheInterfaceClassesAreTheSystems) {
  static_assert(sizeof(os::Guid) == sizeof(GUID));
  const struct {
    const char* name;
    const os::Guid& ours;
    const GUID& system;
  } cases[] = {
      {"host controller", os::kGuidDevInterfaceUsbHostController, GUID_DEVINTERFACE_USB_HOST_CONTROLLER},
      {"hub", os::kGuidDevInterfaceUsbHub, GUID_DEVINTERFACE_USB_HUB},
      {"device", os::kGuidDevInterfaceUsbDevice, GUID_DEVINTERFACE_USB_DEVICE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(std::memcmp(&c.ours, &c.system, sizeof(GUID)), 0);
  }
}

TEST(UsbLayouts, APortNameTheSystemsStructureFilledReadsAsItSays) {
  const wchar_t name[] = L"USB#VID_152D&PID_2352#0001";
  std::vector<std::uint8_t> record(offsetof(USB_NODE_CONNECTION_NAME, NodeName) + sizeof name, 0);
  USB_NODE_CONNECTION_NAME head = {};
  head.ConnectionIndex = 3;
  head.ActualLength = static_cast<ULONG>(record.size());
  std::memcpy(record.data(), &head, offsetof(USB_NODE_CONNECTION_NAME, NodeName));
  std::memcpy(record.data() + offsetof(USB_NODE_CONNECTION_NAME, NodeName), name, sizeof name);
  EXPECT_EQ(NameInRecord(record, usbportname::kName), "USB#VID_152D&PID_2352#0001");
}
}  // namespace
