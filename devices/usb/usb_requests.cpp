#include "devices/usb/usb_requests.h"

#include <algorithm>

#include "base/byte_order.h"
#include "common/system/config_manager.h"
#include "base/path_format.h"
#include "devices/nt/nt_disk.h"
#include "devices/usb/usb_ioctl_layout.h"
#include "devices/usb/usb_layout.h"
#include "os/device_io.h"
#include "os/file.h"

namespace {
constexpr std::uint32_t kRegSz = 1;

bool Ask(os::Handle handle, std::uint32_t code, std::vector<std::uint8_t>& buffer, std::uint32_t inBytes,
         std::uint32_t& returned) {
  returned = 0;
  const auto size = static_cast<std::uint32_t>(buffer.size());
  if (handle == os::kInvalidHandle ||
      !os::DeviceIoControl(handle, code, buffer.data(), inBytes, buffer.data(), size, returned))
    return false;
  returned = std::min(returned, size);
  return true;
}

// A name record asked with a first buffer, asked again with the size the driver reports
// when that is larger. header holds the input (the port number) and sizes the record's
// fixed part.
std::optional<std::string> AskName(os::Handle handle, std::uint32_t code, std::vector<std::uint8_t> header,
                                   std::size_t lengthAt, std::size_t nameAt, std::uint32_t firstBytes) {
  std::vector<std::uint8_t> buffer(std::max<std::size_t>(firstBytes, nameAt), 0);
  std::copy(header.begin(), header.end(), buffer.begin());
  std::uint32_t returned = 0;
  const auto inBytes = static_cast<std::uint32_t>(header.size());
  if (!Ask(handle, code, buffer, inBytes, returned) || returned < lengthAt + 4) return std::nullopt;
  const std::uint32_t actual = le32(buffer, lengthAt);
  if (actual > buffer.size()) {
    if (actual > kMaxUsbNameBytes) return std::nullopt;
    buffer.assign(actual, 0);
    std::copy(header.begin(), header.end(), buffer.begin());
    if (!Ask(handle, code, buffer, inBytes, returned)) return std::nullopt;
  }
  buffer.resize(returned);
  return NameInRecord(buffer, nameAt);
}

std::vector<std::uint8_t> PortHeader(std::uint32_t port) {
  std::vector<std::uint8_t> header(4, 0);
  put32(header, 0, port);
  return header;
}
}  // namespace

os::Handle OpenUsbNode(const char* name) {
  // Never through the raw-device proxy, which is kept for the dock's own disks.
  if (!name || !*name) return os::kInvalidHandle;
  std::string path;
  if (!FormatBounded(path, kDeviceNameBytes, "\\\\.\\%s", name)) return os::kInvalidHandle;
  return os::CreateFileA(path.c_str(), os::kGenericRead, os::kFileShareRead | os::kFileShareWrite, os::kOpenExisting,
                         0);
}

std::optional<std::string> ControllerDriverKey(os::Handle controller) {
  return AskName(controller, os::kIoctlGetHcdDriverKeyName, {}, usbname::kActualLength, usbname::kName,
                 usbname::kDriverKeyFirstBytes);
}

std::optional<std::string> RootHubName(os::Handle controller) {
  std::vector<std::uint8_t> first(usbname::kRootHubFirstBytes, 0);
  std::uint32_t returned = 0;
  if (!Ask(controller, os::kIoctlUsbGetRootHubName, first, 0, returned) || returned < usbname::kName) return std::nullopt;
  const std::uint32_t actual = le32(first, usbname::kActualLength);
  if (actual < usbname::kRootHubNoneBelow || actual > kMaxUsbNameBytes) return std::nullopt;
  std::vector<std::uint8_t> buffer(actual, 0);
  if (!Ask(controller, os::kIoctlUsbGetRootHubName, buffer, 0, returned)) return std::nullopt;
  buffer.resize(returned);
  return NameInRecord(buffer, usbname::kName);
}

std::optional<std::string> ConnectionName(os::Handle hub, std::uint32_t port) {
  return AskName(hub, os::kIoctlUsbGetNodeConnectionName, PortHeader(port), usbportname::kActualLength,
                 usbportname::kName, usbportname::kConnectionNameFirstBytes);
}

std::optional<std::string> ConnectionDriverKey(os::Handle hub, std::uint32_t port) {
  return AskName(hub, os::kIoctlUsbGetNodeConnectionDriverKeyName, PortHeader(port), usbportname::kActualLength,
                 usbportname::kName, usbportname::kDriverKeyFirstBytes);
}

std::optional<std::vector<std::uint8_t>> HubDescriptor(os::Handle hub) {
  std::vector<std::uint8_t> buffer(usbnode::kBytes, 0);
  std::uint32_t returned = 0;
  if (!Ask(hub, os::kIoctlUsbGetNodeInformation, buffer, 0, returned) ||
      returned < usbnode::kHubDescriptor + usbnode::kHubDescriptorBytes)
    return std::nullopt;
  const auto first = buffer.begin() + usbnode::kHubDescriptor;
  return std::vector<std::uint8_t>(first, first + usbnode::kHubDescriptorBytes);
}

bool ConnectionInformation(os::Handle hub, std::uint32_t port, std::vector<std::uint8_t>& answer) {
  answer.assign(usbconn::kBlockBytes, 0);
  put32(answer, usbconn::kConnectionIndex, port);
  std::uint32_t returned = 0;
  if (!Ask(hub, os::kIoctlUsbGetNodeConnectionInformation, answer, usbconn::kHeaderBytes, returned) ||
      returned < usbconn::kHeaderBytes) {
    answer.clear();
    return false;
  }
  answer.resize(returned);
  return true;
}

bool StringDescriptorRequest(os::Handle hub, std::uint32_t port, std::uint8_t index, std::vector<std::uint8_t>& data) {
  std::vector<std::uint8_t> buffer(usbdescreq::kData + usbdesc::kStringRequestBytes, 0);
  put32(buffer, usbdescreq::kConnectionIndex, port);
  buffer[usbdescreq::kRequestType] = usbdescreq::kDeviceToHost;
  buffer[usbdescreq::kRequest] = usbdescreq::kGetDescriptor;
  put16(buffer, usbdescreq::kValue, static_cast<std::uint16_t>(usbdescreq::kStringDescriptorValue + index));
  put16(buffer, usbdescreq::kIndex, usbdesc::kLangEnglishUs);
  put16(buffer, usbdescreq::kLength, static_cast<std::uint16_t>(usbdesc::kStringRequestBytes));
  std::uint32_t returned = 0;
  if (!Ask(hub, os::kIoctlUsbGetDescriptorFromNodeConnection, buffer, static_cast<std::uint32_t>(buffer.size()),
           returned) ||
      returned < usbdescreq::kData)
    return false;
  data.assign(buffer.begin() + usbdescreq::kData, buffer.begin() + returned);
  return true;
}

std::string NodeDriverKey(os::DevInst node) {
  if (node == 0) return {};
  std::uint32_t size = 0;
  BlockPtr<std::uint8_t> bytes = GetDeviceProperty(node, os::kCmDrpDriver, kRegSz, &size);
  if (!bytes) return {};
  const char* text = reinterpret_cast<const char*>(bytes.get());
  return std::string(text, std::find(text, text + size, '\0'));
}
