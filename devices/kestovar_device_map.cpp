#include "devices/kestovar_device_map.h"

#include <utility>

clKestovarDeviceMap::clKestovarDeviceMap(clDockListHost* host, std::unique_ptr<clDeviceMapLists> lists)
    : map_(std::make_unique<TclWinDiskDriveOpticalMap>(std::move(lists))),
      docks_(std::make_unique<clKestovarDeviceList>(host)),
      timer_(std::make_unique<clWindowTimer>(kRefreshInterval)) {}

clKestovarDeviceMap::~clKestovarDeviceMap() {
  // The order matters: ticks stop before the lists go, and the dock list is freed while the map's
  // disk list it was given still exists.
  timer_->SetEnabled(false);
  timer_.reset();
  docks_.reset();
  map_.reset();
}

bool clKestovarDeviceMap::Start() {
  if (!map_->StartMap()) return false;
  docks_->disks = map_->diskList;
  map_->ProcessChanges();
  return true;
}

void clKestovarDeviceMap::SetDeviceEvents(TclWinMap::DeviceEvent added, TclWinMap::DeviceEvent removed) {
  map_->OnDeviceAdded = std::move(added);
  map_->OnDeviceRemoved = std::move(removed);
}

os::Handle clKestovarDeviceMap::WindowHandle() const {
  return map_->Messages() ? map_->Messages()->GetHandle() : 0;
}

std::uint32_t clKestovarDeviceMap::NextMessageNumber() {
  return map_->Messages() ? map_->Messages()->NextMessageNumber() : 0;
}
