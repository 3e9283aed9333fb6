#pragma once
// The dock list: turns disk arrivals and removals into dock devices, knows the system
// disk, and keeps the master device the clone pages work with.
#include <cstdint>
#include <string>

#include "devices/model/device_list.h"
#include "devices/model/disk.h"
#include "devices/dock/kestovar_device.h"
#include "engine/copy/direct_copier.h"
#include "os/handle.h"

// What the dock list needs from the rest of the program.
class clDockListHost {
public:
  virtual ~clDockListHost() = default;
  // The disk of the drive list's system drive; none while it is not known.
  virtual clDisk* SystemDriveDisk() { return nullptr; }
  // The clone pages choose their page again.
  virtual void SelectPage() {}
  // A clone confirmation that uses this disk number is cancelled.
  virtual void CancelConfirmationFor(std::int32_t diskNumber) {}
  // A volume arrived or left: the clone pages attach it to or detach it from their rows.
  virtual void AttachVolume(clDevice* volume) {}
  virtual void DetachVolume(clDevice* volume) {}
  // A new master device: no dock of this system carries logos, so they are hidden.
  virtual void HideDockLogos() {}
  // The letter of the first volume of the drive list that lies on the disk; 0 for none.
  virtual char DriveLetterOfDisk(const clDisk* disk) { return 0; }
};

class clKestovarDeviceList : public clDeviceList, public clDirectCopier, public clDiskLookup {
public:
  explicit clKestovarDeviceList(clDockListHost* host = nullptr, clDeviceList* disks = nullptr)
      : host(host), disks(disks) {}
  ~clKestovarDeviceList() override;

  void OnDiskArrival(clDevice* device);
  void OnDiskRemoval(clDevice* device);
  // On suspend: every dock dropped, system disk and master device forgotten.
  void ClearAll();
  void SetMasterDevice(clCustomKestovarDevice* dock);
  // "PC", "USB-A", "USB", ... or empty.
  std::u16string BusLabel(const clDisk* disk) const;
  // The root path ("E:\\") of the disk's first volume, whose shell icon stands for the
  // disk; drive C's when the disk has no volume with a letter.
  std::string DiskIconPath(const clDisk* disk) const;
  // The first present disk of the disk list with this device number.
  clSectorDisk* FindDiskByNumber(std::int32_t number) override;
  // The first member slot of the master device without a disk; 0 when full or without master.
  int FirstFreeMemberSlot() const;
  bool CanCopyDirect(clSectorDisk* source, clSectorDisk* destination) override;
  bool CopyDirect(clSectorDisk* source, clSectorDisk* destination, std::uint64_t sourceLba,
                  std::uint64_t destinationLba, std::uint64_t count, clStep* step) override;

  // Once: every shell change of the desktop and below reaches window as message. false
  // when the shell refuses; true when already registered.
  bool RegisterShellNotifications(os::Handle window, std::uint32_t message);
  void DeregisterShellNotifications();

  clCustomKestovarDevice* FirstDock() const;
  clCustomKestovarDevice* NextDock(const clCustomKestovarDevice* dock) const;
  int DockCount() const;

  clDockListHost* host = nullptr;        // not owned
  clDeviceList* disks = nullptr;         // the device map's disk list; not owned
  clDisk* systemDisk = nullptr;          // not owned
  clCustomKestovarDevice* masterDevice = nullptr;  // one of this list's docks
  std::uint32_t shellNotification = 0;  // the registration; 0 = none
  os::Handle desktopItems = 0;          // the registered entry's item list, freed with it

private:
  void DiskArrived(clDisk* disk);
  // The disk joins a dock or founds one; false when it stays outside every dock.
  bool JoinDock(clDisk* disk);
  void DiskRemoved(clDisk* disk);
};
