#include "devices/model/device_list.h"

#include "os/window.h"

clDeviceList::~clDeviceList() {
  for (os::Handle notification : notifications) os::UnregisterDeviceNotification(notification);
}

void clDeviceList::KeepNotification(os::Handle notification) {
  if (notification) notifications.push_back(notification);
}

// The children of a device list are devices: its factory makes nothing else, and
// AppendChild is only ever given devices.
clDevice* clDeviceList::FirstDevice() const { return static_cast<clDevice*>(FirstChild()); }
clDevice* clDeviceList::NextDevice(const clDevice* device) const {
  return device ? static_cast<clDevice*>(device->next) : nullptr;
}

void clDeviceList::CheckAll() {
  for (clDevice* d = FirstDevice(); d; d = NextDevice(d)) {
    d->CheckPresent();
    if (d->removed) changed = true;
  }
}

void clDeviceList::Refresh() {
  CheckAll();
  Enumerate();
}

void clDeviceList::UpdateHealthOfAll() {
  for (clDevice* d = FirstDevice(); d; d = NextDevice(d))
    if (!d->removed) d->UpdateHealth();
}

void clDeviceList::Drop(clDevice* device) {
  if (!device) return;
  RemoveChild(device);
  OnChanged();
  if (device->owner == this) delete device;
}

bool clDeviceList::CheckOne(clDevice* device) {
  if (!device) return true;
  if (!device->removed) device->CheckPresent();
  return device->removed;
}

void clDeviceList::MarkAllRemoved() {
  for (clDevice* d = FirstDevice(); d; d = NextDevice(d)) d->SetRemoved(true);
}

void clDeviceList::Relate(clDeviceList* other) {
  if (!other || other == this || (!changed && !other->changed)) return;
  for (clDevice* d = FirstDevice(); d; d = NextDevice(d)) {
    for (clDevice* q = other->FirstDevice(); q; q = other->NextDevice(q)) {
      if (q->removed) continue;
      if (d->removed ? q->Detach(d) : q->Attach(d)) other->changed = true;
    }
  }
}

clDevice* clDeviceList::AddNewDevice() {
  clDevice* device = static_cast<clDevice*>(AddNewChild());
  if (!device) return nullptr;
  changed = true;
  device->removed = false;
  OnChanged();
  return device;
}

bool clDeviceList::AddInterfaceDevice(os::DevInst node, const char* path) {
  clDevice* device = AddNewDevice();
  if (!device) return false;
  device->devInst = node;
  device->SetDevicePath(path);
  device->Probe();
  return true;
}

clDevice* clDeviceList::FindByPath(const char* path) {
  for (clDevice* d = FirstDevice(); d; d = NextDevice(d))
    if (clDevice* found = d->FindByPath(path)) return found;
  return nullptr;
}

clDevice* clDeviceList::FindByDevInst(os::DevInst node) {
  for (clDevice* d = FirstDevice(); d; d = NextDevice(d))
    if (clDevice* found = d->FindByDevInst(node)) return found;
  return nullptr;
}

clDevice* clDeviceList::FindByDriverKey(const char* key) {
  if (!key || !*key) return nullptr;
  for (clDevice* d = FirstDevice(); d; d = NextDevice(d))
    if (!d->removed && EqualNoCaseAscii(d->GetDriverKey(), key)) return d;
  return nullptr;
}
