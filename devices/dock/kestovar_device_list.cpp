#include "devices/dock/kestovar_device_list.h"

#include "common/files/shell_items.h"

namespace {
constexpr int kCsidlDesktop = 0;
constexpr int kShellNotifyAllSources = 0xFF;
constexpr std::int32_t kShellNotifyAllEvents = 0x7FFFFFFF;

clDisk* AsDiskDevice(clDevice* device) {
  return device && device->kind == DeviceKind::Disk ? dynamic_cast<clDisk*>(device) : nullptr;
}
}  // namespace

clKestovarDeviceList::~clKestovarDeviceList() { DeregisterShellNotifications(); }

bool clKestovarDeviceList::RegisterShellNotifications(os::Handle window, std::uint32_t message) {
  if (shellNotification != 0) return true;
  const os::Handle desktop = GetSpecialFolderLocation(window, kCsidlDesktop);
  if (!desktop) return false;
  shellNotification = RegisterShellNotify(window, kShellNotifyAllSources, kShellNotifyAllEvents, message, desktop,
                                          /*recursive=*/true);
  if (shellNotification == 0) {
    FreeItemList(desktop);
    return false;
  }
  desktopItems = desktop;
  return true;
}

void clKestovarDeviceList::DeregisterShellNotifications() {
  if (shellNotification != 0) DeregisterShellNotify(shellNotification);
  shellNotification = 0;
  FreeItemList(desktopItems);
  desktopItems = 0;
}

clCustomKestovarDevice* clKestovarDeviceList::FirstDock() const {
  return dynamic_cast<clCustomKestovarDevice*>(FirstDevice());
}

clCustomKestovarDevice* clKestovarDeviceList::NextDock(const clCustomKestovarDevice* dock) const {
  return dynamic_cast<clCustomKestovarDevice*>(NextDevice(dock));
}

int clKestovarDeviceList::DockCount() const {
  int n = 0;
  for (auto* d = FirstDock(); d; d = NextDock(d)) ++n;
  return n;
}

void clKestovarDeviceList::OnDiskArrival(clDevice* device) {
  if (!device) return;
  if (clDisk* disk = AsDiskDevice(device)) {
    DiskArrived(disk);
  } else if (device->kind == DeviceKind::Drive && host) {
    host->AttachVolume(device);
  }
  device->CloseDevice();
}

void clKestovarDeviceList::DiskArrived(clDisk* disk) {
  // The maker's driver stands between the program and a disk only where the dock needs
  // it: every disk that is no member of a recognised dock is opened directly.
  disk->SetProxyAccess(JoinDock(disk));
}

bool clKestovarDeviceList::JoinDock(clDisk* disk) {
  if (!systemDisk && host) systemDisk = host->SystemDriveDisk();
  if (disk == systemDisk || disk->GetSectorCount() == 0) return false;
  for (auto* dock = FirstDock(); dock; dock = NextDock(dock)) {
    if (!dock->AddDisk(disk, 0)) continue;
    dock->CloseDevice();
    if (dock == masterDevice && host) host->SelectPage();
    return true;
  }
  std::unique_ptr<clCustomKestovarDevice> created = CreateDockDevice(disk);
  if (!created) return false;
  clCustomKestovarDevice* dock = created.release();
  AppendChild(dock);
  dock->owner = this;
  dock->SetRemoved(false);
  changed = true;
  OnChanged();
  if (!masterDevice) SetMasterDevice(dock);
  return true;
}

void clKestovarDeviceList::OnDiskRemoval(clDevice* device) {
  if (!device) return;
  if (clDisk* disk = AsDiskDevice(device)) {
    DiskRemoved(disk);
  } else if (device->kind == DeviceKind::Drive && host) {
    host->DetachVolume(device);
  }
  device->CloseDevice();
}

void clKestovarDeviceList::DiskRemoved(clDisk* disk) {
  if (host) host->CancelConfirmationFor(disk->DiskNumber());
  // The disk list destroys the disk after this: no reference to it may stay behind.
  if (disk == systemDisk) systemDisk = nullptr;
  for (auto* dock = FirstDock(); dock; dock = NextDock(dock)) {
    if (!dock->RemoveDisk(disk)) continue;
    if (dock->MemberCount() == 0) {
      const bool wasMaster = dock == masterDevice;
      if (wasMaster) masterDevice = nullptr;
      Drop(dock);
      if (wasMaster) {
        if (FirstDock())
          SetMasterDevice(FirstDock());
        else if (host)
          host->SelectPage();  // no dock left: the pages must stop showing the one that went
      }
    } else if (dock == masterDevice && host) {
      host->SelectPage();
    }
    return;
  }
}

void clKestovarDeviceList::ClearAll() {
  while (clDevice* d = FirstDevice()) Drop(d);
  systemDisk = nullptr;
  masterDevice = nullptr;
}

void clKestovarDeviceList::SetMasterDevice(clCustomKestovarDevice* dock) {
  if (dock == masterDevice) return;
  masterDevice = dock;
  if (host) {
    host->HideDockLogos();
    host->SelectPage();
  }
  if (dock) dock->CloseDevice();
}

std::u16string clKestovarDeviceList::BusLabel(const clDisk* disk) const {
  if (!disk) return {};
  if (disk == systemDisk) return u"PC";
  if (!masterDevice) return {};
  const int index = masterDevice->MemberIndex(disk);
  if (index < 0) return {};
  std::u16string label;
  switch (masterDevice->connectionKind) {
    case kConnectionUsb: label = u"USB"; break;
    case kConnectionEsata: label = u"eSata"; break;
    case kConnectionScsi: label = u"SCSI"; break;
    default: return {};
  }
  const char bay = masterDevice->Member(index).bay;
  if (bay != 0) {
    label += u'-';
    label += static_cast<char16_t>(static_cast<unsigned char>(bay));
  }
  return label;
}

std::string clKestovarDeviceList::DiskIconPath(const clDisk* disk) const {
  char letter = disk && host ? host->DriveLetterOfDisk(disk) : 0;
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
  if (letter < 'A' || letter > 'Z') letter = 'C';
  return std::string{letter, ':', '\\'};
}

clSectorDisk* clKestovarDeviceList::FindDiskByNumber(std::int32_t number) {
  if (!disks) return nullptr;
  for (clDevice* d = disks->FirstDevice(); d; d = disks->NextDevice(d)) {
    clDisk* disk = AsDiskDevice(d);
    if (disk && !disk->removed && disk->DiskNumber() == number) return disk;
  }
  return nullptr;
}

int clKestovarDeviceList::FirstFreeMemberSlot() const {
  if (!masterDevice) return 0;
  for (int i = 0; i < masterDevice->memberCapacity; ++i)
    if (!masterDevice->Member(i).disk) return i;
  return 0;
}

bool clKestovarDeviceList::CanCopyDirect(clSectorDisk* source, clSectorDisk* destination) {
  return masterDevice && masterDevice->CanCopyDirect(source, destination);
}

bool clKestovarDeviceList::CopyDirect(clSectorDisk* source, clSectorDisk* destination, std::uint64_t sourceLba,
                                      std::uint64_t destinationLba, std::uint64_t count, clStep* step) {
  return masterDevice && masterDevice->CopyDirect(source, destination, sourceLba, destinationLba, count, step);
}
