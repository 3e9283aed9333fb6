// The USB tree of the simulated machine: its controllers, hubs and devices, their device
// nodes and interfaces, and the control requests their handles answer.
#include "os/sim/devices/sim_usb.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "os/device_io.h"
#include "os/sim/sim_detail.h"
#include "os/sim/sim_devices.h"
#include "os/sim/devices/sim_disks.h"
#include "os/sim/devices/sim_usb_detail.h"

namespace os::sim {
namespace {
using detail::Fail;
using detail::Upper;
using detail::Put32;
constexpr char kUsbClassKey[] = "{36FC9E60-C465-11CF-8056-444553540000}";
constexpr char kHubInterface[] = "#{f18a0e88-c30c-11d0-8815-00a0c906bed8}";
constexpr char kControllerInterface[] = "#{3abf6f2d-71c4-462a-8a92-1e6861e6af27}";
constexpr char kDeviceInterface[] = "#{a5dcbf10-6530-11d2-901f-00c04fb951ed}";

// Record sizes and field offsets as the USB driver stack lays them out.
constexpr std::size_t kConnectionHeader = 35;
constexpr std::size_t kPipeEntry = 11;
constexpr std::size_t kDescriptorRequestHeader = 12;
constexpr std::size_t kNodeInformationBytes = 76;
constexpr std::uint8_t kHubDeviceClass = 9;

struct UsbState {
  std::vector<std::unique_ptr<SimUsbController>> controllers;
  std::uint32_t nextKey = 0;
  std::uint32_t nextInstance = 0;
  std::uint8_t lastAddress = 0;
  bool deepestFirst = false;
};

UsbState& State() {
  static UsbState state;
  return state;
}

std::string Hex4(std::uint16_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", value);
  return text;
}

std::string NewKey() {
  char text[64];
  std::snprintf(text, sizeof text, "%s\\%04u", kUsbClassKey, State().nextKey++);
  return text;
}

std::string Instance() { return std::to_string(++State().nextInstance); }

void Put16(std::uint8_t* at, std::uint16_t v) {
  at[0] = static_cast<std::uint8_t>(v);
  at[1] = static_cast<std::uint8_t>(v >> 8);
}

std::uint32_t Get32(const std::vector<std::uint8_t>& in, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= std::uint32_t{in[at + i]} << (8 * i);
  return v;
}

// A name record: header bytes (kept as the caller's input gave them), ActualLength at
// lengthAt, then the UTF-16 name with its terminator. The name is written only when it
// fits whole; a short buffer learns the length it needs.
bool AnswerName(const std::string& text, std::size_t lengthAt, const std::vector<std::uint8_t>& in, std::uint8_t* out,
                std::uint32_t outBytes, std::uint32_t& returned) {
  const std::size_t header = lengthAt + 4;
  if (outBytes < header + 2) return Fail(os::kErrorInsufficientBuffer);
  std::memset(out, 0, outBytes);
  if (!in.empty()) std::memcpy(out, in.data(), std::min(in.size(), lengthAt));
  const std::u16string name = detail::Utf8ToUtf16(text);
  const auto actual = static_cast<std::uint32_t>(header + 2 * (name.size() + 1));
  Put32(out + lengthAt, actual);
  if (actual > outBytes) {
    returned = static_cast<std::uint32_t>(header);
    return true;
  }
  for (std::size_t i = 0; i < name.size(); ++i) Put16(out + header + 2 * i, name[i]);
  returned = actual;
  return true;
}

std::uint8_t StringIndex(const SimUsbDevice& d, int which) {
  const std::string* texts[] = {&d.params.manufacturer, &d.params.product, &d.params.serial};
  const auto index = static_cast<std::uint8_t>(which + 1);
  return texts[which]->empty() && !d.rawStrings.count(index) ? 0 : index;
}

std::vector<std::uint8_t> DeviceDescriptor(const SimUsbDevice& d) {
  std::vector<std::uint8_t> b(18, 0);
  b[0] = 18;
  b[1] = 1;
  Put16(&b[2], d.params.bcdUsb);
  b[4] = d.hub ? kHubDeviceClass : 0;
  b[7] = 64;
  Put16(&b[8], d.params.vendorId);
  Put16(&b[10], d.params.productId);
  Put16(&b[12], 0x0100);
  for (int i = 0; i < 3; ++i) b[14 + i] = StringIndex(d, i);
  b[17] = 1;
  return b;
}

std::vector<std::uint8_t> StringDescriptor(const SimUsbDevice& d, std::uint8_t index, bool& known) {
  known = true;
  if (auto raw = d.rawStrings.find(index); raw != d.rawStrings.end()) return raw->second;
  if (index == 0) return {4, 3, 0x09, 0x04};
  const std::string* texts[] = {&d.params.manufacturer, &d.params.product, &d.params.serial};
  if (index > 3 || texts[index - 1]->empty()) {
    known = false;
    return {};
  }
  const std::u16string text = detail::Utf8ToUtf16(*texts[index - 1]);
  std::vector<std::uint8_t> b(2 + 2 * text.size());
  b[0] = static_cast<std::uint8_t>(b.size());
  b[1] = 3;
  for (std::size_t i = 0; i < text.size(); ++i) Put16(&b[2 + 2 * i], text[i]);
  return b;
}

template <typename Fn>
void ForEachHub(SimUsbHub& hub, const Fn& fn) {
  fn(hub);
  for (auto& d : hub.ports)
    if (d && d->hub) ForEachHub(*d->hub, fn);
}

template <typename Fn>
void ForEachDevice(SimUsbHub& hub, const Fn& fn) {
  for (auto& d : hub.ports) {
    if (!d) continue;
    fn(*d);
    if (d->hub) ForEachDevice(*d->hub, fn);
  }
}

SimUsbController* ControllerByName(const std::string& name) {
  const std::string wanted = Upper(name);
  for (auto& c : State().controllers) {
    if (!c->present) continue;
    if (c->params.hcdNumber >= 0 && wanted == "HCD" + std::to_string(c->params.hcdNumber)) return c.get();
    if (c->params.hasInterface && wanted == Upper(c->interfacePath.substr(4))) return c.get();
  }
  return nullptr;
}

SimUsbHub* HubByName(const std::string& name) {
  const std::string wanted = Upper(name);
  SimUsbHub* found = nullptr;
  for (auto& c : State().controllers) {
    if (!c->present) continue;
    ForEachHub(c->rootHub, [&](SimUsbHub& hub) {
      if (!found && Upper(hub.name) == wanted) found = &hub;
    });
  }
  return found;
}

// The present disks whose nodes left the tree are unplugged with them.
void VanishOrphanedDisks() {
  for (std::size_t i = 0; i < SimDiskCount(); ++i) {
    SimDisk& disk = SimDiskAt(i);
    if (disk.present && !DevNodeExists(disk.node)) disk.present = false;
  }
}

bool ControllerControl(SimUsbController& c, std::uint32_t code, const std::vector<std::uint8_t>& in,
                       std::uint8_t* out, std::uint32_t outBytes, std::uint32_t& returned) {
  switch (code) {
    case kIoctlGetHcdDriverKeyName: return AnswerName(c.driverKey, 0, in, out, outBytes, returned);
    case kIoctlUsbGetRootHubName: return AnswerName(c.rootHub.name, 0, in, out, outBytes, returned);
    default: return Fail(kErrorInvalidFunction);
  }
}

bool ConnectionInformation(SimUsbHub& hub, SimUsbDevice* d, std::uint32_t port, std::uint8_t* out,
                           std::uint32_t outBytes, std::uint32_t& returned) {
  if (outBytes < kConnectionHeader) return Fail(kErrorInsufficientBuffer);
  std::memset(out, 0, outBytes);
  Put32(out, port);
  returned = kConnectionHeader;
  if (!d) return true;
  ++d->connectionRequests;
  if (d->inconsistentAnswers > 0) {
    --d->inconsistentAnswers;
    Put32(out + 27, 1);  // pipes still listed while the status already reads "no device"
    return true;
  }
  const auto descriptor = DeviceDescriptor(*d);
  std::memcpy(out + 4, descriptor.data(), descriptor.size());
  out[22] = 1;
  out[23] = d->params.lowSpeed ? 1 : 0;
  out[24] = d->hub ? 1 : 0;
  Put16(out + 25, d->address);
  const auto& pipes = d->params.pipes;
  Put32(out + 27, static_cast<std::uint32_t>(pipes.size()));
  Put32(out + 31, 1);
  const std::size_t room = (outBytes - kConnectionHeader) / kPipeEntry;
  for (std::size_t i = 0; i < pipes.size() && i < room; ++i) {
    std::uint8_t* p = out + kConnectionHeader + i * kPipeEntry;
    p[0] = 7;
    p[1] = 5;
    p[2] = static_cast<std::uint8_t>(0x81 + i);
    p[3] = pipes[i].attributes;
    Put16(p + 4, pipes[i].maxPacketSize);
    returned += kPipeEntry;
  }
  return true;
}

bool DescriptorRequest(SimUsbDevice& d, const std::vector<std::uint8_t>& in, std::uint8_t* out,
                       std::uint32_t outBytes, std::uint32_t& returned) {
  ++d.stringRequests;
  if (d.failStringRequests > 0) {
    --d.failStringRequests;
    return Fail(kErrorGenFailure);
  }
  const std::uint8_t type = in[7];
  const std::uint8_t index = in[6];
  const std::size_t wLength = in[10] | (in[11] << 8);
  if (in[4] != 0x80 || in[5] != 6) return Fail(kErrorGenFailure);
  std::vector<std::uint8_t> data;
  bool known = true;
  if (type == 1 && index == 0) {
    data = DeviceDescriptor(d);
  } else if (type == 3) {
    data = StringDescriptor(d, index, known);
  } else {
    known = false;
  }
  if (!known) return Fail(kErrorGenFailure);  // the device stalls the request
  const std::size_t n = std::min({data.size(), wLength, std::size_t{outBytes} - kDescriptorRequestHeader});
  std::memcpy(out, in.data(), kDescriptorRequestHeader);
  if (n > 0) std::memcpy(out + kDescriptorRequestHeader, data.data(), n);
  returned = static_cast<std::uint32_t>(kDescriptorRequestHeader + n);
  return true;
}

bool HubControl(SimUsbHub& hub, std::uint32_t code, const std::vector<std::uint8_t>& in, std::uint8_t* out,
                std::uint32_t outBytes, std::uint32_t& returned) {
  if (code == kIoctlUsbGetNodeInformation) {
    if (hub.answersNoPorts) return Fail(kErrorGenFailure);
    if (outBytes < kNodeInformationBytes) return Fail(kErrorInsufficientBuffer);
    std::memset(out, 0, outBytes);
    out[4] = 9;
    out[5] = hub.descriptorType;
    out[6] = static_cast<std::uint8_t>(hub.ports.size());
    out[8] = 0x09;
    out[9] = 50;
    returned = kNodeInformationBytes;
    return true;
  }
  if (in.size() < 4) return Fail(kErrorInvalidParameter);
  const std::uint32_t port = Get32(in, 0);
  if (port == 0 || port > hub.ports.size()) return Fail(kErrorInvalidParameter);
  SimUsbDevice* d = hub.ports[port - 1].get();
  switch (code) {
    case kIoctlUsbGetNodeConnectionInformation: return ConnectionInformation(hub, d, port, out, outBytes, returned);
    case kIoctlUsbGetDescriptorFromNodeConnection:
      if (in.size() < kDescriptorRequestHeader || outBytes < kDescriptorRequestHeader)
        return Fail(kErrorInvalidParameter);
      if (!d) return Fail(kErrorDeviceNotConnected);
      return DescriptorRequest(*d, in, out, outBytes, returned);
    case kIoctlUsbGetNodeConnectionName:
      if (!d) return Fail(kErrorDeviceNotConnected);
      return AnswerName(d->hub ? d->hub->name : std::string(), 4, in, out, outBytes, returned);
    case kIoctlUsbGetNodeConnectionDriverKeyName:
      if (!d) return Fail(kErrorDeviceNotConnected);
      return AnswerName(d->driverKey, 4, in, out, outBytes, returned);
    default: return Fail(kErrorInvalidFunction);
  }
}

SimUsbDevice& Plug(SimUsbHub& hub, std::uint32_t port, const SimUsbDeviceParams& params, bool isHub,
                   std::uint8_t hubPorts) {
  if (port == 0 || port > hub.ports.size() || hub.ports[port - 1]) {
    // A missing or taken port plugs nothing: the test gets a device that is nowhere in the tree.
    static SimUsbDevice nowhere;
    nowhere = SimUsbDevice{};
    return nowhere;
  }
  auto d = std::make_unique<SimUsbDevice>();
  d->params = params;
  const std::string instance = Instance();
  const std::string id = params.deviceId.empty()
                             ? "USB\\VID_" + Hex4(params.vendorId) + "&PID_" + Hex4(params.productId) + "\\" + instance
                             : params.deviceId;
  d->node = AddDevNode(hub.node, id);
  d->driverKey = params.driverKey.empty() ? NewKey() : params.driverKey;
  SetDevNodeString(d->node, os::kCmDrpDriver, d->driverKey);
  SetDevNodeString(d->node, os::kCmDrpDeviceDesc, isHub ? "Generic USB Hub" : "USB Composite Device");
  d->interfacePath = "\\\\?\\usb#vid_" + detail::Lower(Hex4(params.vendorId)) + "&pid_" +
                     detail::Lower(Hex4(params.productId)) + "#" + instance + (isHub ? kHubInterface : kDeviceInterface);
  // Addresses 1 to 127 are given out in turn.
  State().lastAddress = static_cast<std::uint8_t>(State().lastAddress % 127 + 1);
  d->address = State().lastAddress;
  if (isHub) {
    d->hub = std::make_unique<SimUsbHub>();
    d->hub->name = d->interfacePath.substr(4);
    d->hub->node = d->node;
    d->hub->driverKey = d->driverKey;
    d->hub->hasInterface = params.hasInterface;
    d->hub->ports.resize(hubPorts);
  }
  hub.ports[port - 1] = std::move(d);
  return *hub.ports[port - 1];
}
}  // namespace

SimUsbDevice* SimUsbHub::At(std::uint32_t port) const {
  return port >= 1 && port <= ports.size() ? ports[port - 1].get() : nullptr;
}

SimUsbController& AddSimUsbController(const SimUsbControllerParams& params) {
  TheMachine();
  auto c = std::make_unique<SimUsbController>();
  c->params = params;
  const std::string instance = Instance();
  const std::string pci = "VEN_8086&DEV_3A3" + std::to_string(State().controllers.size() % 10) + "&SUBSYS_00000000";
  c->node = AddDevNode(RootDevNode(), "PCI\\" + pci + "\\3&" + instance);
  c->driverKey = params.driverKey.empty() ? NewKey() : params.driverKey;
  SetDevNodeString(c->node, os::kCmDrpDriver, c->driverKey);
  SetDevNodeString(c->node, os::kCmDrpDeviceDesc, "USB Enhanced Host Controller");
  c->interfacePath = "\\\\?\\pci#" + detail::Lower(pci) + "#3&" + instance + kControllerInterface;
  SimUsbHub& root = c->rootHub;
  root.name = params.rootHubName.empty() ? "PCI#VEN_8086&DEV_3A3A#3&" + instance + kHubInterface : params.rootHubName;
  root.node = AddDevNode(c->node, "USB\\ROOT_HUB20\\4&" + instance);
  root.driverKey = NewKey();
  SetDevNodeString(root.node, os::kCmDrpDriver, root.driverKey);
  SetDevNodeString(root.node, os::kCmDrpDeviceDesc, "USB Root Hub");
  root.ports.resize(params.rootPorts);
  State().controllers.push_back(std::move(c));
  return *State().controllers.back();
}

std::size_t SimUsbControllerCount() { return State().controllers.size(); }
SimUsbController& SimUsbControllerAt(std::size_t index) { return *State().controllers.at(index); }

void RemoveSimUsbController(SimUsbController& controller) {
  controller.present = false;
  RemoveDevNode(controller.node);
  VanishOrphanedDisks();
}

SimUsbDevice& PlugSimUsbDevice(SimUsbHub& hub, std::uint32_t port, const SimUsbDeviceParams& params) {
  return Plug(hub, port, params, false, 0);
}

SimUsbHub& PlugSimUsbHub(SimUsbHub& hub, std::uint32_t port, std::uint8_t ports, const SimUsbDeviceParams& params) {
  SimUsbDevice& d = Plug(hub, port, params, true, ports);
  if (!d.hub) d.hub = std::make_unique<SimUsbHub>();
  return *d.hub;
}

void UnplugSimUsb(SimUsbHub& hub, std::uint32_t port) {
  if (port == 0 || port > hub.ports.size() || !hub.ports[port - 1]) return;
  RemoveDevNode(hub.ports[port - 1]->node);
  hub.ports[port - 1].reset();
  VanishOrphanedDisks();
}

void SetSimUsbInterfacesDeepestFirst(bool deepestFirst) { State().deepestFirst = deepestFirst; }

std::size_t OpenUsbHandles() { return detail::UsbHandleCount(); }

namespace detail {
void ResetUsb() { State() = UsbState{}; }

bool OpenUsbName(const std::string& name) {
  if (SimUsbController* c = ControllerByName(name)) {
    ++c->opens;
    return true;
  }
  return HubByName(name) != nullptr;
}

bool UsbControl(const std::string& name, std::uint32_t code, const std::vector<std::uint8_t>& in, std::uint8_t* out,
                std::uint32_t outBytes, std::uint32_t& returned) {
  returned = 0;
  if (SimUsbController* c = ControllerByName(name)) return ControllerControl(*c, code, in, out, outBytes, returned);
  if (SimUsbHub* hub = HubByName(name)) return HubControl(*hub, code, in, out, outBytes, returned);
  return Fail(kErrorDeviceNotConnected);
}

std::vector<std::pair<os::DevInst, std::string>> UsbInterfaces(const os::Guid& interfaceClass) {
  std::vector<std::pair<os::DevInst, std::string>> found;
  for (auto& c : State().controllers) {
    if (!c->present) continue;
    if (interfaceClass == kGuidDevInterfaceUsbHostController) {
      if (c->params.hasInterface) found.emplace_back(c->node, c->interfacePath);
    } else if (interfaceClass == kGuidDevInterfaceUsbHub) {
      ForEachHub(c->rootHub, [&](SimUsbHub& hub) {
        if (hub.hasInterface) found.emplace_back(hub.node, "\\\\?\\" + Lower(hub.name));
      });
    } else if (interfaceClass == kGuidDevInterfaceUsbDevice) {
      ForEachDevice(c->rootHub, [&](SimUsbDevice& d) {
        if (!d.hub && d.params.hasInterface) found.emplace_back(d.node, d.interfacePath);
      });
    }
  }
  if (State().deepestFirst) std::reverse(found.begin(), found.end());
  return found;
}
}  // namespace detail
}  // namespace os::sim
