#include "devices/model/device_tree.h"

namespace {
// A device releases only for the device it depends on, so chains are as deep as the
// hardware nests (controller, hubs, device, disk, volume); this only stops a device
// that wrongly answers for its own dependant from looping forever.
constexpr int kMaxReleaseDepth = 32;
}  // namespace

void clDeviceTree::AddList(clDeviceList* list) {
  if (!list) return;
  AppendChild(list);
  list->owner = this;
}

// The children of the tree are device lists: AddList is the only way in.
clDeviceList* clDeviceTree::FirstList() const { return static_cast<clDeviceList*>(FirstChild()); }
clDeviceList* clDeviceTree::NextList(const clDeviceList* list) const {
  return list ? static_cast<clDeviceList*>(list->next) : nullptr;
}

clDeviceList* clDeviceTree::ListOfKind(DeviceKind kind) const {
  for (clDeviceList* l = FirstList(); l; l = NextList(l))
    if (l->kind == kind) return l;
  return nullptr;
}

clDevice* clDeviceTree::FirstDeviceOfKind(DeviceKind kind) const {
  clDeviceList* list = ListOfKind(kind);
  return list ? list->FirstDevice() : nullptr;
}

void clDeviceTree::RefreshAll() {
  for (clDeviceList* l = FirstList(); l; l = NextList(l)) l->Refresh();
}

void clDeviceTree::EnumerateAll() {
  for (clDeviceList* l = FirstList(); l; l = NextList(l)) l->Enumerate();
}

void clDeviceTree::UpdateHealthOfAll() {
  for (clDeviceList* l = FirstList(); l; l = NextList(l)) l->UpdateHealthOfAll();
}

void clDeviceTree::MarkAllRemoved() {
  for (clDeviceList* l = FirstList(); l; l = NextList(l)) {
    l->MarkAllRemoved();
    l->changed = true;
  }
}

void clDeviceTree::RemovedByPath(const char* path) {
  for (clDeviceList* l = FirstList(); l; l = NextList(l)) {
    if (clDevice* d = l->FindByPath(path)) {
      d->SetRemoved(true);
      l->changed = true;
      return;
    }
  }
}

void clDeviceTree::RemovedByDevInst(os::DevInst node) {
  for (clDeviceList* l = FirstList(); l; l = NextList(l)) {
    if (clDevice* d = l->FindByDevInst(node)) {
      d->SetRemoved(true);
      l->changed = true;
      return;
    }
  }
}

void clDeviceTree::CloseByPath(const char* path) {
  for (clDeviceList* l = FirstList(); l; l = NextList(l)) {
    if (clDevice* d = l->FindByPath(path)) {
      d->CloseDevice();
      return;
    }
  }
}

void clDeviceTree::CloseByDevInst(os::DevInst node) {
  for (clDeviceList* l = FirstList(); l; l = NextList(l)) {
    if (clDevice* d = l->FindByDevInst(node)) {
      d->CloseDevice();
      return;
    }
  }
}

void clDeviceTree::ReleaseFor(clDevice* device) { ReleaseCascade(device, 0); }

void clDeviceTree::ReleaseCascade(clDevice* device, int depth) {
  if (!device || depth >= kMaxReleaseDepth) return;
  for (clDeviceList* l = FirstList(); l; l = NextList(l)) {
    for (clDevice* r = l->FirstDevice(); r; r = l->NextDevice(r)) {
      if (!r->removed && r->ReleaseFor(device)) ReleaseCascade(r, depth + 1);
    }
  }
}

void clDeviceTree::RelationPass() {
  for (clDeviceList* x = FirstList(); x; x = NextList(x)) {
    for (clDeviceList* y = FirstList(); y; y = NextList(y))
      if (y != x) y->Relate(x);
  }
}
