#pragma once
// The upper levels of the device map, each adding one list: HID devices, disks, volumes
// (with the volume broadcasts) and optical drives. The program uses the last.
#include "devices/usb/usb_map.h"

class TclWinUsbHidMap : public TclWinUsbMap {
public:
  explicit TclWinUsbHidMap(std::unique_ptr<clDeviceMapLists> lists = nullptr) : TclWinUsbMap(std::move(lists)) {}
  bool CreateLists() override;
  void RegisterNotifications() override;

  clDeviceList* hidList = nullptr;  // in the tree
};

class TclWinDiskMap : public TclWinUsbHidMap {
public:
  explicit TclWinDiskMap(std::unique_ptr<clDeviceMapLists> lists = nullptr) : TclWinUsbHidMap(std::move(lists)) {}
  bool CreateLists() override;
  // The disk class only on the NT family, whose disks have interfaces.
  void RegisterNotifications() override;

  clDeviceList* diskList = nullptr;  // in the tree
};

// Volume broadcasts name drive letters by unit mask and go to the drive list at once,
// before the refresh that follows them.
class TclWinDiskDriveMap : public TclWinDiskMap {
public:
  explicit TclWinDiskDriveMap(std::unique_ptr<clDeviceMapLists> lists = nullptr) : TclWinDiskMap(std::move(lists)) {}
  bool CreateLists() override;
  void Arrival(const DeviceChange& change) override;
  void RemovalComplete(const DeviceChange& change) override;
  void RemovalRequested(const DeviceChange& change) override;

  clDeviceList* driveList = nullptr;        // in the tree
  clDriveMaskActions* driveActions = nullptr;  // the drive list's
};

class TclWinDiskDriveOpticalMap : public TclWinDiskDriveMap {
public:
  explicit TclWinDiskDriveOpticalMap(std::unique_ptr<clDeviceMapLists> lists = nullptr)
      : TclWinDiskDriveMap(std::move(lists)) {}
  bool CreateLists() override;
  void RegisterNotifications() override;

  clDeviceList* opticalList = nullptr;  // in the tree
};
