#include "devices/usb/usb_device.h"

#include <algorithm>

#include "base/byte_order.h"
#include "common/system/config_manager.h"
#include "base/path_format.h"
#include "devices/usb/usb_hci.h"
#include "devices/usb/usb_layout.h"

clUsbHub* clUsbPort::GetHub() const { return dynamic_cast<clUsbHub*>(owner); }

std::uint8_t clUsbPort::ConnectionKey() const {
  if (connectionInfo.size() < usbconn::kHeaderBytes) return 0;
  if (le32(connectionInfo, usbconn::kConnectionStatus) != usbconn::kDeviceConnected) return 0;
  return static_cast<std::uint8_t>(le16(connectionInfo, usbconn::kDeviceAddress));
}

std::span<const std::uint8_t> clUsbPort::Descriptor() const {
  if (connectionInfo.size() < usbconn::kHeaderBytes) return {};
  return std::span<const std::uint8_t>(connectionInfo).subspan(usbconn::kDeviceDescriptor,
                                                               usbdesc::kDeviceDescriptorBytes);
}

clDevice* clUsbPort::PresentChild() const {
  for (clDevice* d = FirstDevice(); d; d = NextDevice(d))
    if (!d->removed) return d;
  return nullptr;
}

namespace {
// Not connected and without an address, yet with open pipes: the hub answered mid-change.
bool IsInconsistent(std::span<const std::uint8_t> info) {
  return le32(info, usbconn::kConnectionStatus) == 0 && le16(info, usbconn::kDeviceAddress) == 0 &&
         le32(info, usbconn::kNumberOfOpenPipes) != 0;
}

bool SameRange(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b, std::size_t at, std::size_t n) {
  return a.size() >= at + n && b.size() >= at + n && std::equal(a.begin() + at, a.begin() + at + n, b.begin() + at);
}
}  // namespace

bool clUsbPort::ReadConnectionInfo(const std::function<bool(std::vector<std::uint8_t>&)>& request) {
  std::vector<std::uint8_t> answer;
  for (int attempt = 0; attempt < kConnectionAttempts; ++attempt) {
    answer.clear();
    if (!request(answer) || answer.size() < usbconn::kHeaderBytes) return false;
    if (answer.size() > usbconn::kBlockBytes) answer.resize(usbconn::kBlockBytes);
    if (IsInconsistent(answer)) continue;
    if (SameRange(answer, connectionInfo, 0, usbconn::kHeaderBytes)) return true;
    const bool different = !SameRange(answer, connectionInfo, usbconn::kConnectionStatus, 4) ||
                           !SameRange(answer, connectionInfo, usbconn::kDeviceAddress, 2) ||
                           !SameRange(answer, connectionInfo, usbconn::kDeviceDescriptor, usbdesc::kDeviceDescriptorBytes);
    connectionInfo = std::move(answer);
    if (different) {
      portChanged = true;
      // The list that reports the change is the controllers' list at the top of the tree.
      const clUsbHci* controller = GetHub() ? GetHub()->GetController() : nullptr;
      if (auto* list = controller ? dynamic_cast<clDeviceList*>(controller->owner) : nullptr) list->changed = true;
    }
    return true;
  }
  return false;
}

void clUsbHub::AddPorts(std::uint32_t count) {
  for (std::uint32_t i = 0; i < count; ++i) AddNewChild();
}

bool clUsbHub::ReadPortConnection(clUsbPort* port) {
  if (!port) return false;
  const std::uint32_t number = port->portNumber;
  return port->ReadConnectionInfo(
      [this, number](std::vector<std::uint8_t>& answer) { return RequestConnectionInfo(number, answer); });
}

void clUsbHub::RefreshPorts() {
  for (clTavkObject* o = FirstChild(); o; o = o->next) {
    auto* port = dynamic_cast<clUsbPort*>(o);
    if (!port) continue;
    clDevice* child = port->PresentChild();
    if (!child) continue;
    const std::uint8_t key = port->ConnectionKey();
    if (auto* hub = dynamic_cast<clUsbHub*>(child)) {
      if (hub->connectionKey == key) {
        hub->RefreshPorts();
        continue;
      }
    } else if (auto* device = dynamic_cast<clUsbDevice*>(child); device && device->connectionKey == key) {
      continue;
    }
    ReadPortConnection(port);
  }
}

clUsbPort* clUsbHub::GetPort() const { return root ? nullptr : dynamic_cast<clUsbPort*>(owner); }

clUsbHci* clUsbHub::GetController() const { return UsbController(this); }

const char* clUsbHub::GetLocation() const {
  std::string text;
  if (root) {
    const clUsbHci* controller = GetController();
    if (!controller) return nullptr;
    text = std::to_string(controller->deviceNumber);
  } else {
    text = UsbLocation(GetPort());
    if (text.empty()) return nullptr;
  }
  return ToScratch(text);
}

std::span<const std::uint8_t> clUsbHub::GetDescriptor() {
  const clUsbPort* port = GetPort();
  return port ? port->Descriptor() : std::span<const std::uint8_t>{};
}

os::DevInst clUsbHub::FindChildByDriverKey(const char* key) { return ::FindChildByDriverKey(devInst, key); }

bool clUsbHub::RelateWalk(clDeviceList* other) {
  bool related = OfferForRelation(this, other);
  for (clTavkObject* o = FirstChild(); o; o = o->next) {
    auto* port = dynamic_cast<clUsbPort*>(o);
    if (!port) continue;
    for (clDevice* d = port->FirstDevice(); d; d = port->NextDevice(d)) {
      if (auto* hub = dynamic_cast<clUsbHub*>(d)) {
        related |= hub->RelateWalk(other);
      } else {
        related |= OfferForRelation(d, other);
      }
    }
  }
  return related;
}

clDevice* clUsbHub::FindByPath(const char* path) {
  if (clDevice* self = clDevice::FindByPath(path)) return self;
  for (clTavkObject* o = FirstChild(); o; o = o->next)
    if (auto* port = dynamic_cast<clUsbPort*>(o))
      if (clDevice* found = port->FindByPath(path)) return found;
  return nullptr;
}

clDevice* clUsbHub::FindByDevInst(os::DevInst node) {
  if (clDevice* self = clDevice::FindByDevInst(node)) return self;
  for (clTavkObject* o = FirstChild(); o; o = o->next)
    if (auto* port = dynamic_cast<clUsbPort*>(o))
      if (clDevice* found = port->FindByDevInst(node)) return found;
  return nullptr;
}

clUsbPort* clUsbHub::PortAt(std::uint32_t number) const {
  for (clTavkObject* o = FirstChild(); o; o = o->next) {
    auto* port = dynamic_cast<clUsbPort*>(o);
    if (port && port->portNumber == number) return port;
  }
  return nullptr;
}

namespace {
void ForgetPort(clUsbPort* port) {
  if (!port) return;
  port->connectionInfo.clear();
  port->portChanged = true;
}
}  // namespace

void clUsbHub::SetRemoved(bool isRemoved) {
  clDevice::SetRemoved(isRemoved);
  if (isRemoved) ForgetPort(GetPort());
}

clUsbPort* clUsbDevice::GetPort() const { return dynamic_cast<clUsbPort*>(owner); }

std::span<const std::uint8_t> clUsbDevice::GetDescriptor() {
  const clUsbPort* port = GetPort();
  return port ? port->Descriptor() : std::span<const std::uint8_t>{};
}

const char* clUsbDevice::FetchString(std::size_t indexField, std::optional<std::string>& cache) {
  if (cache) return cache->c_str();
  const auto descriptor = GetDescriptor();
  if (descriptor.size() < usbdesc::kDeviceDescriptorBytes) return nullptr;
  const std::uint8_t index = descriptor[indexField];
  if (index == 0) return nullptr;
  std::vector<std::uint8_t> answer;
  std::string text;
  if (!RequestStringDescriptor(index, answer) || !ParseStringDescriptor(answer, text)) return nullptr;
  cache = std::move(text);
  return cache->c_str();
}

const char* clUsbDevice::GetManufacturer() { return FetchString(usbdesc::kIManufacturer, manufacturer_); }
const char* clUsbDevice::GetProduct() { return FetchString(usbdesc::kIProduct, product_); }
const char* clUsbDevice::GetSerialNumber() { return FetchString(usbdesc::kISerialNumber, serial_); }

namespace {
bool Same(const char* have, const char* text) { return have && text && std::string(have) == text; }
}  // namespace

bool clUsbDevice::IsManufacturer(const char* text) { return Same(GetManufacturer(), text); }
bool clUsbDevice::IsProduct(const char* text) { return Same(GetProduct(), text); }

std::uint16_t clUsbDevice::UsbVersionCode() {
  const clUsbPort* port = GetPort();
  return port ? UsbVersionCodeOf(port->connectionInfo) : 0;
}

std::uint16_t clUsbDevice::VendorId() {
  const auto d = GetDescriptor();
  return d.size() >= usbdesc::kDeviceDescriptorBytes ? le16(d, usbdesc::kIdVendor) : 0;
}

std::uint16_t clUsbDevice::ProductId() {
  const auto d = GetDescriptor();
  return d.size() >= usbdesc::kDeviceDescriptorBytes ? le16(d, usbdesc::kIdProduct) : 0;
}

void clUsbDevice::SetRemoved(bool isRemoved) {
  clDevice::SetRemoved(isRemoved);
  if (isRemoved) ForgetPort(GetPort());
}

bool ParseStringDescriptor(std::span<const std::uint8_t> answer, std::string& text) {
  if (answer.size() < usbdesc::kStringText) return false;
  const std::size_t length = answer[usbdesc::kStringLength];
  // A length beyond what arrived would read stale buffer bytes as text.
  if (answer[usbdesc::kStringType] != usbdesc::kStringDescriptorType || length % 2 != 0 ||
      length < usbdesc::kStringText || length > answer.size())
    return false;
  text.clear();
  for (std::size_t i = usbdesc::kStringText; i < length; i += 2)
    text.push_back(static_cast<char>(answer[i]));
  return true;
}

std::uint16_t UsbVersionCodeOf(std::span<const std::uint8_t> info) {
  if (info.size() < usbconn::kHeaderBytes) return 0;
  const std::uint64_t pipes = le32(info, usbconn::kNumberOfOpenPipes);
  if (pipes == 0) return le16(info, usbconn::kDeviceDescriptor + usbdesc::kBcdUsb);
  if (info[usbconn::kLowSpeed] != 0) return 0x100;
  const std::uint64_t room = (info.size() - usbconn::kPipeList) / usbconn::kPipeBytes;
  const std::uint64_t count = std::min<std::uint64_t>({pipes, room, usbconn::kMaxPipes});
  for (std::uint64_t i = 0; i < count; ++i) {
    const auto pipe = info.subspan(usbconn::kPipeList + i * usbconn::kPipeBytes, usbconn::kPipeBytes);
    if ((pipe[usbconn::kPipeAttributes] & 3) != usbconn::kBulkTransfer) continue;
    switch (le16(pipe, usbconn::kPipeMaxPacketSize)) {
      case 64: return 0x110;
      case 512: return 0x200;
      case 1024: return 0x300;
      default: return 0;
    }
  }
  return 0;
}

clUsbDevice* AsUsbDevice(clDevice* device) {
  return device && device->kind == DeviceKind::UsbDevice ? dynamic_cast<clUsbDevice*>(device) : nullptr;
}

void MarkRemovedBelow(clDevice* device) {
  if (!device) return;
  if (auto* hub = dynamic_cast<clUsbHub*>(device)) {
    for (clTavkObject* o = hub->FirstChild(); o; o = o->next)
      if (auto* port = dynamic_cast<clUsbPort*>(o))
        for (clDevice* d = port->FirstDevice(); d; d = port->NextDevice(d))
          if (!d->removed) MarkRemovedBelow(d);
  }
  device->SetRemoved(true);
}

bool OfferForRelation(clDevice* device, clDeviceList* other) {
  if (!device || !other) return false;
  bool related = false;
  for (clDevice* q = other->FirstDevice(); q; q = other->NextDevice(q)) {
    if (q->removed) continue;
    if (device->removed ? q->Detach(device) : q->Attach(device)) related = true;
  }
  return related;
}
