#include "devices/usb/usb_map.h"

#include "devices/map/device_notification.h"

namespace {
// USB nests hubs five deep below the root; a deeper tree is broken and is not walked.
constexpr int kMaxHubDepth = 16;

clUsbPort* AsPort(clTavkObject* object) { return dynamic_cast<clUsbPort*>(object); }
}  // namespace

bool TclWinUsbMap::CreateLists() {
  if (!TclWinMap::CreateLists()) return false;
  usbList = Lists().CreateUsbHostControllerList();
  if (!usbList) return false;
  Tree()->AddList(usbList);
  return true;
}

void TclWinUsbMap::RegisterNotifications() {
  TclWinMap::RegisterNotifications();
  const os::Handle window = Messages()->GetHandle();
  RegisterInterfaceNotification(window, kGuidDevInterfaceUsbHostController, usbList);
  RegisterInterfaceNotification(window, kGuidDevInterfaceUsbHub, usbList);
  RegisterInterfaceNotification(window, kGuidDevInterfaceUsbDevice, usbList);
}

void TclWinUsbMap::Announce(clDeviceList* list, clDevice* device) {
  auto* controller = dynamic_cast<clUsbHci*>(device);
  if (list && list == usbList && controller)
    AnnounceHostController(list, controller);
  else
    TclWinMap::Announce(list, device);
}

void TclWinUsbMap::AnnounceHostController(clDeviceList* list, clUsbHci* controller) {
  clUsbHub* root = controller->GetRootHub();
  if (controller->removed) {
    if (root) {
      if (AnnounceRemovedBelow(root, 0) && RaiseRemoved(root)) {
        controller->RemoveChild(root);
        delete root;
      } else {
        list->changed = true;
      }
    }
    AnnounceDevice(list, controller);
    return;
  }
  if (!RaiseAdded(controller)) list->changed = true;
  if (!root) return;
  if (root->removed) {
    if (AnnounceRemovedBelow(root, 0) && RaiseRemoved(root)) {
      controller->RemoveChild(root);
      delete root;
    } else {
      list->changed = true;
    }
  } else if (!WalkHub(root, 0)) {
    list->changed = true;
  }
}

bool TclWinUsbMap::WalkHub(clUsbHub* hub, int depth) {
  if (depth > kMaxHubDepth) return true;
  bool finished = RaiseAdded(hub);
  for (clTavkObject* o = hub->FirstChild(); o; o = o->next) {
    clUsbPort* port = AsPort(o);
    if (!port) continue;
    if (port->portChanged) {
      hub->ReadPortConnection(port);
      if (OnPortChanged) {
        port->portChanged = false;
        OnPortChanged(port);
      }
    }
    if (!WalkPort(hub, port, depth)) finished = false;
  }
  return finished;
}

bool TclWinUsbMap::WalkPort(clUsbHub* hub, clUsbPort* port, int depth) {
  bool finished = true;
  bool dropped = false;
  for (clDevice* device = port->FirstDevice(); device;) {
    clDevice* next = port->NextDevice(device);
    auto* child = dynamic_cast<clUsbHub*>(device);
    if (device->removed) {
      const bool below = !child || AnnounceRemovedBelow(child, depth + 1);
      if (below && RaiseRemoved(device)) {
        port->Drop(device);
        dropped = true;
      } else {
        finished = false;
      }
    } else if (child) {
      if (!WalkHub(child, depth + 1)) finished = false;
    } else if (!RaiseAdded(device)) {
      finished = false;
    }
    device = next;
  }
  // What was plugged in has gone: the port's connection is read again on the next walk.
  if (dropped && !port->PresentChild()) port->portChanged = true;
  return finished;
}

bool TclWinUsbMap::AnnounceRemovedBelow(clUsbHub* hub, int depth) {
  if (depth > kMaxHubDepth) return false;
  bool all = true;
  for (clTavkObject* o = hub->FirstChild(); o; o = o->next) {
    clUsbPort* port = AsPort(o);
    if (!port) continue;
    bool portDone = true;
    for (clDevice* device = port->FirstDevice(); device; device = port->NextDevice(device)) {
      auto* child = dynamic_cast<clUsbHub*>(device);
      if (child && !AnnounceRemovedBelow(child, depth + 1)) portDone = false;
      if (!RaiseRemoved(device)) portDone = false;
    }
    if (portDone) {
      while (clDevice* device = port->FirstDevice()) port->Drop(device);
    } else {
      all = false;
    }
  }
  return all;
}
