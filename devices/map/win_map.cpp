#include "devices/map/win_map.h"

#include "common/system/config_manager.h"
#include "common/system/privileges.h"
#include "devices/map/interface_path.h"

TclWinMap::TclWinMap(std::unique_ptr<clDeviceMapLists> lists) : lists_(std::move(lists)) {
  if (!lists_) lists_ = std::make_unique<clDeviceMapLists>();
  BindConfigManager();
  EnableAllPrivileges();
}

TclWinMap::~TclWinMap() {
  OnWindowMessage = nullptr;
  OnDeviceAdded = nullptr;
  OnDeviceRemoved = nullptr;
  OnPortChanged = nullptr;
  // The lists unregister their notifications while the window is still there.
  tree_.reset();
  message_.reset();
  UnbindConfigManager();
  DisableAllPrivileges();
}

bool TclWinMap::CreateLists() { return true; }

void TclWinMap::RegisterNotifications() {}

bool TclWinMap::StartMap() {
  Stop();
  tree_ = std::make_unique<clDeviceTree>();
  message_ = std::make_unique<TclWinMessage>();
  if (!CreateLists()) return false;
  tree_->RefreshAll();
  ProcessChanges();
  message_->onMessage = [this](os::WindowMessage& message) {
    if (OnWindowMessage) OnWindowMessage(message);
  };
  message_->onRefresh = [this] { tree_->RefreshAll(); };
  message_->onIdle = [this] { tree_->UpdateHealthOfAll(); };
  message_->onDeviceChange = [this](const DeviceChange& change, DeviceChangeAction action) {
    switch (action) {
      case DeviceChangeAction::Arrival: Arrival(change); break;
      case DeviceChangeAction::RemovalComplete: RemovalComplete(change); break;
      case DeviceChangeAction::RemovalRequested: RemovalRequested(change); break;
      case DeviceChangeAction::None: break;
    }
  };
  // Without its window the map would hear of no change, and the program has no window
  // for its tray icon and notifications.
  if (!message_->Start()) return false;
  RegisterNotifications();
  return true;
}

void TclWinMap::Stop() {
  if (message_) message_->Stop();
}

void TclWinMap::Arrival(const DeviceChange& change) {
  if (!tree_) return;
  if (change.kind == DeviceChangeKind::Interface || change.kind == DeviceChangeKind::DevNode) tree_->EnumerateAll();
}

void TclWinMap::RemovalComplete(const DeviceChange& change) {
  if (!tree_) return;
  if (change.kind == DeviceChangeKind::Interface)
    tree_->RemovedByPath(NormaliseInterfacePath(change.name).c_str());
  else if (change.kind == DeviceChangeKind::DevNode)
    tree_->RemovedByDevInst(change.value);
}

void TclWinMap::RemovalRequested(const DeviceChange& change) {
  if (!tree_) return;
  if (change.kind == DeviceChangeKind::Interface)
    tree_->CloseByPath(NormaliseInterfacePath(change.name).c_str());
  else if (change.kind == DeviceChangeKind::DevNode)
    tree_->CloseByDevInst(change.value);
}

void TclWinMap::ProcessChanges() {
  if (!tree_) return;
  tree_->RelationPass();
  for (clDeviceList* list = tree_->FirstList(); list; list = tree_->NextList(list)) {
    if (!list->changed) continue;
    list->changed = false;
    // An announcement may drop its device, and its handler may process messages.
    for (clDevice* device = list->FirstDevice(); device;) {
      clDevice* next = list->NextDevice(device);
      Announce(list, device);
      device = next;
    }
  }
}

void TclWinMap::MarkAllRemoved() {
  if (tree_) tree_->MarkAllRemoved();
}

void TclWinMap::Announce(clDeviceList* list, clDevice* device) { AnnounceDevice(list, device); }

bool TclWinMap::AnnounceDevice(clDeviceList* list, clDevice* device) {
  if (!list || !device) return true;
  if (device->removed) {
    if (!RaiseRemoved(device)) {
      list->changed = true;
      return false;
    }
    list->Drop(device);
    return true;
  }
  if (RaiseAdded(device)) return true;
  list->changed = true;
  return false;
}

bool TclWinMap::RaiseRemoved(clDevice* device) {
  // The application never heard of it: a removal would name a device it does not know,
  // or one whose reused number it shows for another.
  if (!device->announced) return true;
  if (!OnDeviceRemoved) return false;
  OnDeviceRemoved(device);
  return true;
}

bool TclWinMap::RaiseAdded(clDevice* device) {
  if (device->announced) return true;
  if (!OnDeviceAdded) return false;
  device->announced = true;
  OnDeviceAdded(device);
  return device->announced;
}
