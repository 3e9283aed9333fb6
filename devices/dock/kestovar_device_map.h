#pragma once
// What the main controller holds of the device layer: the device map with volumes and
// optical drives, the dock list over the map's disks, and the refresh timer (100 ms,
// created disabled) whose ticks the controller turns into Process. The dock list asks
// its host about the system drive and the drive letters of disks; the map answers those
// from its drive list and passes everything else on to the controller's host.
#include <cstdint>
#include <memory>

#include "common/system/window_timer.h"
#include "devices/map/disk_map.h"
#include "devices/dock/kestovar_device_list.h"

class clDriveList;

class clKestovarDeviceMap {
public:
  static constexpr std::uint32_t kRefreshInterval = 100;  // ms

  explicit clKestovarDeviceMap(clDockListHost* host, std::unique_ptr<clDeviceMapLists> lists = nullptr);
  // Stops and frees the refresh timer, then the dock list, then the map.
  ~clKestovarDeviceMap();
  clKestovarDeviceMap(const clKestovarDeviceMap&) = delete;
  clKestovarDeviceMap& operator=(const clKestovarDeviceMap&) = delete;

  // StartMap, then ProcessChanges; the dock list then works on the map's disk list.
  bool Start();
  void Process() { map_->ProcessChanges(); }
  void MarkAllRemoved() { map_->MarkAllRemoved(); }
  void SetDeviceEvents(TclWinMap::DeviceEvent added, TclWinMap::DeviceEvent removed);
  void SetMessageHook(TclWinMap::MessageEvent hook) { map_->OnWindowMessage = std::move(hook); }
  // 0 before Start.
  os::Handle WindowHandle() const;
  // 0 before Start.
  std::uint32_t NextMessageNumber();
  clDeviceTree* Tree() const { return map_->Tree(); }
  TclWinDiskDriveOpticalMap* Map() const { return map_.get(); }
  clKestovarDeviceList* DockList() const { return docks_.get(); }
  clWindowTimer* RefreshTimer() const { return timer_.get(); }
  // The map's drive list; none before Start or when the map has no clDriveList.
  clDriveList* Drives() const;
  // The disk of the drive list's system drive; none while it is not known.
  clDisk* SystemDriveDisk() const;
  // The letter of the first present drive of the drive list that lies on the disk; 0 for none.
  char DriveLetterOfDisk(const clDisk* disk) const;

private:
  class clHost : public clDockListHost {
  public:
    clHost(clKestovarDeviceMap* map, clDockListHost* outer) : map_(map), outer_(outer) {}
    clDisk* SystemDriveDisk() override;
    char DriveLetterOfDisk(const clDisk* disk) override;
    void SelectPage() override;
    void CancelConfirmationFor(std::int32_t diskNumber) override;
    void AttachVolume(clDevice* volume) override;
    void DetachVolume(clDevice* volume) override;
    void HideDockLogos() override;

  private:
    clKestovarDeviceMap* map_;
    clDockListHost* outer_;  // the controller's; may be none
  };

  clHost host_;
  std::unique_ptr<TclWinDiskDriveOpticalMap> map_;
  std::unique_ptr<clKestovarDeviceList> docks_;
  std::unique_ptr<clWindowTimer> timer_;
};
