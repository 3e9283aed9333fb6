#include "devices/usb/win_usb_hci_list.h"

#include <algorithm>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "common/system/config_manager.h"
#include "devices/map/interface_enum.h"
#include "devices/map/interface_path.h"
#include "devices/nt/nt_disk.h"
#include "devices/usb/usb_layout.h"
#include "devices/usb/usb_requests.h"
#include "devices/usb/win_usb_device.h"
#include "devices/usb/win_usb_hci.h"
#include "devices/usb/win_usb_hub.h"
#include "os/file.h"
#include "os/setupapi.h"

namespace {
// USB allows five hubs in a chain; a deeper walk is a tree gone wrong.
constexpr int kMaxHubDepth = 8;
constexpr char kPciRootHubPrefix[] = "PCI#VEN_";
constexpr std::size_t kShortestRootHubName = 9;

struct Interface {
  os::DevInst node = 0;
  std::string path;  // as stored: without "\\?\", upper case
};

// The present interfaces of the class with their device nodes; the USB tree opens its
// nodes itself, so no open test here.
std::vector<Interface> Interfaces(const os::Guid& interfaceClass) {
  std::vector<Interface> found;
  InterfaceWalkOptions options;
  options.openTest = false;
  ForEachInterface(
      interfaceClass,
      [&found](os::DevInst node, const std::optional<std::string>& path) {
        if (path) found.push_back(Interface{node, *path});
        return true;
      },
      options);
  return found;
}

bool BeginsNoCase(const std::string& text, const char* prefix) {
  const std::size_t n = std::char_traits<char>::length(prefix);
  return text.size() >= n && EqualNoCaseAscii(text.substr(0, n).c_str(), prefix);
}

bool IsHubInformation(const clUsbPort* port) {
  return port->connectionInfo.size() >= usbconn::kHeaderBytes && port->connectionInfo[usbconn::kDeviceIsHub] != 0;
}

// A machine has a few thousand device nodes; a longer walk is a tree gone wrong.
constexpr int kMaxNodesWalked = 65536;

// The device node whose driver key is key, searched depth first from the root of the
// device tree; none when no node has it.
os::DevInst NodeWithDriverKey(const std::string& key) {
  if (key.empty()) return kNoDevInst;
  os::DevInst root = kNoDevInst;
  if (os::CM_Locate_DevNodeA(root, nullptr, 0) != os::kCrSuccess || root == kNoDevInst) return kNoDevInst;
  std::vector<os::DevInst> pending{root};
  for (int walked = 0; !pending.empty() && walked < kMaxNodesWalked; ++walked) {
    const os::DevInst node = pending.back();
    pending.pop_back();
    if (node != root && EqualNoCaseAscii(NodeDriverKey(node).c_str(), key.c_str())) return node;
    if (const os::DevInst sibling = node == root ? kNoDevInst : CmNextSibling(node)) pending.push_back(sibling);
    if (const os::DevInst child = CmFirstChild(node)) pending.push_back(child);
  }
  return kNoDevInst;
}

template <typename Fn>
void ForEachPort(clUsbHub* hub, const Fn& fn) {
  for (clTavkObject* o = hub->FirstChild(); o; o = o->next)
    if (auto* port = dynamic_cast<clUsbPort*>(o)) fn(port);
}
}  // namespace

clTavkObject* clWinUsbHciList::CreateChild() {
  auto* controller = new (std::nothrow) clWinUsbHci();
  if (controller) controller->retryWait = retryWait;
  return controller;
}

clWinUsbHci* clWinUsbHciList::AddController(const std::string& driverKey, const char* path) {
  auto* controller = static_cast<clWinUsbHci*>(AddNewDevice());
  if (!controller) return nullptr;
  controller->SetDriverKey(driverKey.c_str());
  controller->SetDevicePath(path);
  return controller;
}

void clWinUsbHciList::ControllersByName() {
  for (std::uint32_t n = 0; n < kControllerNames; ++n) {
    const std::string name = "HCD" + std::to_string(n);
    clWinUsbHci probe;
    probe.SetDevicePath(name.c_str());
    std::optional<std::string> key = probe.ReadDriverKey();
    if (!key || FindByDriverKey(key->c_str())) continue;
    clWinUsbHci* controller = AddController(*key, name.c_str());
    if (!controller) return;
    controller->deviceNumber = static_cast<std::int32_t>(n + 1);
    // A controller without an interface is known by name only, yet its root hub is found
    // as its child node, and every device below by the root hub's node.
    controller->devInst = NodeWithDriverKey(*key);
  }
}

void clWinUsbHciList::ControllersByInterface() {
  for (const Interface& iface : Interfaces(os::kGuidDevInterfaceUsbHostController)) {
    if (FindByPath(iface.path.c_str())) continue;
    const os::Handle open = OpenUsbNode(iface.path.c_str());
    if (open == os::kInvalidHandle) continue;
    os::CloseHandle(open);
    const std::string key = NodeDriverKey(iface.node);
    if (clDevice* known = key.empty() ? nullptr : FindByDriverKey(key.c_str())) {
      known->SetDevicePath(iface.path.c_str());
      known->devInst = iface.node;
      continue;
    }
    clWinUsbHci* controller = AddController(key, iface.path.c_str());
    if (!controller) return;
    controller->devInst = iface.node;
  }
}

void clWinUsbHciList::RootHubs() {
  for (clDevice* d = FirstDevice(); d; d = NextDevice(d)) {
    auto* controller = dynamic_cast<clWinUsbHci*>(d);
    if (!controller || controller->removed || controller->GetRootHub()) continue;
    std::optional<std::string> name = controller->ReadRootHubName();
    if (!name || name->size() < kShortestRootHubName) continue;
    clWinUsbHub* hub = BeginsNoCase(*name, kPciRootHubPrefix) ? new (std::nothrow) clWinUsbRootHub()
                                                               : new (std::nothrow) clWinUsbVirtualRootHub();
    if (!hub) return;
    controller->SetRootHub(hub);
    hub->SetDevicePath(name->c_str());
    hub->Probe();
    changed = true;
  }
}

clUsbPort* clWinUsbHciList::PortWithDriverKey(clWinUsbHub* parent, const std::string& key) {
  clUsbPort* found = nullptr;
  clUsbHubHandleScope scope(*parent);
  ForEachPort(parent, [&](clUsbPort* port) {
    if (found) return;
    if (port->connectionInfo.empty()) parent->ReadPortConnection(port);
    std::optional<std::string> portKey = parent->PortDriverKey(port->portNumber);
    if (portKey && EqualNoCaseAscii(portKey->c_str(), key.c_str())) found = port;
  });
  return found;
}

void clWinUsbHciList::Place(clWinUsbHub* parent, clUsbPort* port, clDevice* made, os::DevInst node,
                            const std::string& key) {
  for (clDevice* d = port->FirstDevice(); d; d = port->NextDevice(d))
    if (!d->removed) MarkRemovedBelow(d);
  // Marking the old device removed forgot the port's information; the new one needs it.
  if (port->connectionInfo.empty()) parent->ReadPortConnection(port);
  port->AppendChild(made);
  made->owner = port;
  made->SetRemoved(false);
  made->devInst = node;
  made->SetDriverKey(key.c_str());
  const std::uint8_t connectionKey = port->ConnectionKey();
  if (auto* hub = dynamic_cast<clUsbHub*>(made)) hub->connectionKey = connectionKey;
  if (auto* device = dynamic_cast<clUsbDevice*>(made)) device->connectionKey = connectionKey;
  port->portChanged = true;
  changed = true;
}

std::uint32_t clWinUsbHciList::HubsByInterface() {
  std::uint32_t unplaced = 0;
  for (const Interface& iface : Interfaces(os::kGuidDevInterfaceUsbHub)) {
    if (FindByDevInst(iface.node)) continue;
    clDevice* parent = FindByDevInst(CmParentOf(iface.node));
    if (auto* controller = dynamic_cast<clUsbHci*>(parent)) {
      clUsbHub* rootHub = controller->GetRootHub();
      if (rootHub && rootHub->devInst == 0) {
        rootHub->devInst = iface.node;
        changed = true;
      } else {
        ++unplaced;
      }
      continue;
    }
    auto* parentHub = dynamic_cast<clWinUsbHub*>(parent);
    const std::string key = NodeDriverKey(iface.node);
    clUsbPort* port = parentHub && !key.empty() ? PortWithDriverKey(parentHub, key) : nullptr;
    if (!port) {
      ++unplaced;
      continue;
    }
    auto* hub = new (std::nothrow) clWinUsbHub();
    if (!hub) return unplaced;
    std::optional<std::string> name = parentHub->PortName(port->portNumber);
    hub->SetDevicePath(name ? name->c_str() : nullptr);
    Place(parentHub, port, hub, iface.node, key);
    hub->Probe();
  }
  return unplaced;
}

void clWinUsbHciList::DevicesByInterface() {
  for (const Interface& iface : Interfaces(os::kGuidDevInterfaceUsbDevice)) {
    if (FindByDevInst(iface.node)) continue;
    auto* parentHub = dynamic_cast<clWinUsbHub*>(FindByDevInst(CmParentOf(iface.node)));
    const std::string key = NodeDriverKey(iface.node);
    clUsbPort* port = parentHub && !key.empty() ? PortWithDriverKey(parentHub, key) : nullptr;
    if (!port) continue;
    // The port walk may have found the device before its node was known: it is the same one.
    clDevice* present = port->PresentChild();
    if (present && !dynamic_cast<clUsbHub*>(present) && EqualNoCaseAscii(present->GetDriverKey(), key.c_str())) {
      if (present->devInst == 0) present->devInst = iface.node;
      if (!present->GetDevicePath()) present->SetDevicePath(iface.path.c_str());
      continue;
    }
    auto* device = new (std::nothrow) clWinUsbDevice();
    if (!device) return;
    device->SetDevicePath(iface.path.c_str());
    Place(parentHub, port, device, iface.node, key);
    device->Probe();
  }
}

void clWinUsbHciList::WalkHub(clWinUsbHub* hub, int depth) {
  if (!hub || depth > kMaxHubDepth) return;
  clUsbHubHandleScope scope(*hub);
  ForEachPort(hub, [&](clUsbPort* port) {
    std::optional<std::string> key = hub->PortDriverKey(port->portNumber);
    if (clDevice* child = port->PresentChild()) {
      if (!key) {
        MarkRemovedBelow(child);
        port->portChanged = true;
        changed = true;
        return;
      }
      const char* childKey = child->GetDriverKey();
      if (!childKey || EqualNoCaseAscii(childKey, key->c_str())) {
        if (auto* childHub = dynamic_cast<clWinUsbHub*>(child)) WalkHub(childHub, depth + 1);
        return;
      }
      // Another driver key on the port: what was there was pulled and something else plugged in.
      MarkRemovedBelow(child);
    }
    if (!key) return;
    const os::DevInst node = hub->FindChildByDriverKey(key->c_str());
    hub->ReadPortConnection(port);
    if (IsHubInformation(port)) {
      auto* made = new (std::nothrow) clWinUsbHub();
      if (!made) return;
      std::optional<std::string> name = hub->PortName(port->portNumber);
      made->SetDevicePath(name ? name->c_str() : nullptr);
      Place(hub, port, made, node, *key);
      made->Probe();
      WalkHub(made, depth + 1);
    } else {
      auto* made = new (std::nothrow) clWinUsbDevice();
      if (!made) return;
      Place(hub, port, made, node, *key);
      made->Probe();
    }
  });
}

void clWinUsbHciList::WalkPorts() {
  for (clDevice* d = FirstDevice(); d; d = NextDevice(d)) {
    auto* controller = dynamic_cast<clUsbHci*>(d);
    if (!controller || controller->removed) continue;
    WalkHub(dynamic_cast<clWinUsbHub*>(controller->GetRootHub()), 0);
  }
}

void clWinUsbHciList::Enumerate() {
  ControllersByName();
  ControllersByInterface();
  RootHubs();
  HubsAndDevices();
}

void clWinUsbHciList::Refresh() {
  CheckAll();
  ControllersByName();
  // A controller first seen by a refresh (the map's start is one) needs its root hub,
  // or nothing below it is ever found.
  ControllersByInterface();
  RootHubs();
  for (clDevice* d = FirstDevice(); d; d = NextDevice(d)) {
    auto* controller = dynamic_cast<clUsbHci*>(d);
    if (!controller || controller->removed) continue;
    if (clUsbHub* hub = controller->GetRootHub(); hub && !hub->removed) hub->RefreshPorts();
  }
  HubsAndDevices();
}

void clWinUsbHciList::HubsAndDevices() {
  for (std::int64_t before = -1;;) {
    const std::uint32_t unplaced = HubsByInterface();
    if (unplaced == 0 || unplaced == before) break;
    before = unplaced;
  }
  DevicesByInterface();
  WalkPorts();
}

void clWinUsbHciList::Relate(clDeviceList* other) {
  if (!other || other == this || (!changed && !other->changed)) return;
  bool related = false;
  for (clDevice* d = FirstDevice(); d; d = NextDevice(d)) {
    related |= OfferForRelation(d, other);
    if (auto* controller = dynamic_cast<clUsbHci*>(d))
      if (clUsbHub* hub = controller->GetRootHub()) related |= hub->RelateWalk(other);
  }
  if (related) other->changed = true;
}
