// Finding the disks of the simulated machine: once each, again after a refresh, without a
// path when it cannot be opened, removed when it is gone, and through the proxy driver
// for a user who may not open them when they hang on the clone dock's USB device.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devices/model/disk_list.h"
#include "devices/map/interface_path.h"
#include "devices/nt/nt_disk.h"
#include "devices/nt/nt_scsi.h"
#include "os/device_io.h"
#include "os/file.h"
#include "os/sim/sim_devices.h"
#include "tests/devices/model/sim_disk_fixture.h"

namespace {
class DiskEnumeration : public devtest::SimDiskTest {
protected:
  std::vector<clNtDisk*> Disks() {
    std::vector<clNtDisk*> disks;
    for (clDevice* d = list.FirstDevice(); d; d = list.NextDevice(d)) disks.push_back(static_cast<clNtDisk*>(d));
    return disks;
  }
  // A disk hanging on a USB device with the clone dock's ids.
  os::sim::SimDiskParams DockDiskParams(int n) {
    os::sim::SimDiskParams params = Params(n);
    params.parent = os::sim::AddDevNode(os::sim::RootDevNode(), "USB\\VID_152D&PID_2352\\00000" + std::to_string(n));
    return params;
  }
  clNtDiskList list;
};

TEST_F(DiskEnumeration, FindsEachDiskOnceAndProbesIt) {
  os::sim::SimDisk& a = AddDisk(1, 4096);
  os::sim::SimDisk& b = AddDisk(2, 8192);
  list.Enumerate();
  std::vector<clNtDisk*> disks = Disks();
  ASSERT_EQ(disks.size(), 2u);
  EXPECT_STREQ(disks[0]->GetDevicePath(), a.DevicePath().c_str());
  EXPECT_EQ(disks[0]->GetDevicePath()[0], 'U');  // "\\?\" gone, upper case
  EXPECT_EQ(disks[0]->devInst, a.node);
  EXPECT_EQ(disks[1]->devInst, b.node);
  EXPECT_EQ(disks[0]->deviceNumber, 1);
  EXPECT_EQ(disks[1]->deviceNumber, 2);
  EXPECT_FALSE(disks[0]->removed);
  EXPECT_EQ(disks[0]->busKind, BusKind::Usb);
  EXPECT_FALSE(disks[0]->openThroughProxy);
  EXPECT_FALSE(disks[0]->writeProtected);
  EXPECT_STREQ(disks[1]->GetVendor(), "Kestovar");
  EXPECT_STREQ(disks[1]->GetProduct(), "Bay 2        ");
  EXPECT_TRUE(list.changed);
  // A query gives its handle back: Probe leaves nothing open.
  EXPECT_EQ(os::sim::OpenDeviceHandles(), 0u);

  list.changed = false;
  list.Enumerate();
  EXPECT_EQ(Disks(), disks);
  EXPECT_FALSE(list.changed);
}

TEST_F(DiskEnumeration, RefreshFindsTheSameDisksByNodeAndThenByPath) {
  os::sim::SimDisk& a = AddDisk(1);
  AddDisk(2);
  list.Enumerate();
  const std::vector<clNtDisk*> disks = Disks();
  ASSERT_EQ(disks.size(), 2u);
  disks[0]->bytesPerSector = 4096;  // state that must survive
  list.Refresh();
  EXPECT_EQ(Disks(), disks);
  EXPECT_EQ(disks[0]->bytesPerSector, 4096u);

  // The disk reappears under a new device node with the same interface path.
  os::sim::RemoveDevNode(a.node);
  a.node = os::sim::AddDevNode(os::sim::RootDevNode(), a.params.deviceId);
  list.Refresh();
  EXPECT_EQ(Disks(), disks);
  EXPECT_FALSE(disks[0]->removed);
  EXPECT_EQ(disks[0]->bytesPerSector, 4096u);
}

TEST_F(DiskEnumeration, ADiskWhosePathCannotBeOpenedIsListedOnceWithoutAPath) {
  os::sim::SimDisk& locked = AddDisk(1);
  locked.openError = os::kErrorSharingViolation;
  list.Enumerate();
  ASSERT_EQ(Disks().size(), 1u);
  clNtDisk* disk = Disks()[0];
  EXPECT_EQ(disk->GetDevicePath(), nullptr);
  EXPECT_EQ(disk->devInst, locked.node);
  EXPECT_EQ(disk->OpenHandle(), os::kInvalidHandle);
  std::uint8_t sector[512];
  EXPECT_FALSE(disk->ReadSectors(0, 0, sector, 1));
  EXPECT_EQ(locked.transfers.size(), 0u);

  list.Enumerate();
  list.Refresh();
  list.Refresh();
  ASSERT_EQ(Disks().size(), 1u);
  EXPECT_FALSE(disk->removed);  // its node is still there

  os::sim::VanishSimDisk(locked);
  list.Refresh();
  ASSERT_EQ(Disks().size(), 1u);
  EXPECT_TRUE(disk->removed);
}

TEST_F(DiskEnumeration, AVanishedDiskIsMarkedRemovedAndNotFoundAgain) {
  AddDisk(1);
  os::sim::SimDisk& b = AddDisk(2);
  list.Enumerate();
  std::vector<clNtDisk*> disks = Disks();
  ASSERT_EQ(disks.size(), 2u);
  std::uint8_t sector[512];
  ASSERT_TRUE(disks[1]->ReadSectors(0, 0, sector, 1));  // keeps its handle open
  list.changed = false;

  os::sim::VanishSimDisk(b);
  EXPECT_FALSE(disks[1]->ReadSectors(0, 0, sector, 1));
  list.Refresh();
  EXPECT_TRUE(list.changed);
  EXPECT_FALSE(disks[0]->removed);
  EXPECT_TRUE(disks[1]->removed);
  EXPECT_EQ(Disks().size(), 2u);  // stays until the owner drops it
  list.Drop(disks[1]);
  EXPECT_EQ(Disks().size(), 1u);
  list.Enumerate();
  EXPECT_EQ(Disks().size(), 1u);
}

TEST_F(DiskEnumeration, NothingWhenSetupApiFails) {
  AddDisk(1);
  os::sim::SetSetupApiFails(true);
  list.Enumerate();
  EXPECT_EQ(Disks().size(), 0u);
}

TEST_F(DiskEnumeration, AUserReachesADockDiskThroughTheProxyInTheWideLayoutOn64BitWindows) {
  os::sim::SimDisk& a = AddDisk(DockDiskParams(1), 3000);
  ASSERT_TRUE(a.image->Write(7, std::vector<std::uint8_t>(512, 0x77).data(), 1));
  BecomeUser();
  list.Enumerate();
  ASSERT_EQ(Disks().size(), 1u);
  clNtDisk* disk = Disks()[0];
  // A refused open still counts as there: the path is kept.
  EXPECT_STREQ(disk->GetDevicePath(), a.DevicePath().c_str());
  EXPECT_TRUE(disk->openThroughProxy);
  EXPECT_TRUE(static_cast<clNtScsi*>(disk->GetScsi())->wideLayout);
  EXPECT_EQ(disk->deviceNumber, 1);
  EXPECT_EQ(disk->GetSectorSize(), 512u);  // READ CAPACITY through the proxy
  EXPECT_EQ(disk->GetSectorCount(), 3000u);
  std::vector<std::uint8_t> sector(512);
  ASSERT_TRUE(disk->ReadSectors(7, 0, sector.data(), 1));
  EXPECT_EQ(sector, std::vector<std::uint8_t>(512, 0x77));
  ASSERT_FALSE(a.requests.empty());
  EXPECT_TRUE(a.requests.back().viaProxy);
  disk->CloseDevice();
  list.Refresh();
  EXPECT_FALSE(disk->removed);

  // Given up again, the proxy is no longer asked and the narrow layout comes back.
  disk->SetProxyAccess(false);
  EXPECT_FALSE(disk->openThroughProxy);
  EXPECT_FALSE(static_cast<clNtScsi*>(disk->GetScsi())->wideLayout);
  const std::size_t requests = a.requests.size();
  EXPECT_FALSE(disk->ReadSectors(7, 0, sector.data(), 1));
  EXPECT_EQ(a.requests.size(), requests);
  EXPECT_EQ(os::sim::OpenDeviceHandles(), 0u);
}

TEST_F(DiskEnumeration, AUsersDiskOnAnyOtherNodeIsOpenedDirectly) {
  struct Case {
    const char* what;
    std::string usbId;  // the node the disk hangs on; empty: the root
  };
  const Case cases[] = {
      {"the root", ""},
      {"another maker's device", "USB\\VID_0781&PID_5567\\0001"},
      {"the dock maker's other product", "USB\\VID_152D&PID_0578\\0001"},
      {"a device below one with the dock's ids", "USB\\VID_05E3&PID_0608\\0001"},
  };
  for (const Case& c : cases) {
    os::sim::ResetMachine();
    RefreshOsDescription();
    ASSERT_TRUE(BindConfigManager());
    os::sim::SimDiskParams params = Params(1);
    if (!c.usbId.empty()) {
      // The last row's device hangs below a USB device with the dock's ids: only the
      // nearest USB device counts.
      os::DevInst above = os::sim::RootDevNode();
      if (c.usbId.find("05E3") != std::string::npos)
        above = os::sim::AddDevNode(above, "USB\\VID_152D&PID_2352\\HUB");
      params.parent = os::sim::AddDevNode(above, c.usbId);
    }
    AddDisk(params, 3000);
    BecomeUser();
    clNtDiskList disks;
    disks.Enumerate();
    ASSERT_EQ(disks.ChildCount(), 1u) << c.what;
    auto* disk = static_cast<clNtDisk*>(disks.FirstDevice());
    EXPECT_FALSE(disk->openThroughProxy) << c.what;
    EXPECT_EQ(disk->GetSectorCount(), 0u) << c.what;
    for (const os::sim::OpenRecord& open : os::sim::DeviceOpens()) EXPECT_NE(open.path, "\\\\.\\ZARARORA") << c.what;
  }
}

TEST_F(DiskEnumeration, OnA32BitWindowsTheProxyTakesTheNarrowLayout) {
  AddDisk(DockDiskParams(1), 3000);
  os::sim::TheMachine().nativeArchitecture = os::kProcessorArchitectureIntel;
  BecomeUser();
  list.Enumerate();
  ASSERT_EQ(Disks().size(), 1u);
  EXPECT_TRUE(Disks()[0]->openThroughProxy);
  EXPECT_FALSE(static_cast<clNtScsi*>(Disks()[0]->GetScsi())->wideLayout);
  EXPECT_EQ(Disks()[0]->GetSectorCount(), 3000u);
}

TEST_F(DiskEnumeration, WithoutTheProxyDriverAUsersDisksCannotBeOpened) {
  os::sim::SimDisk& a = AddDisk(1, 3000);
  os::sim::SetProxyDriverInstalled(false);
  BecomeUser();
  list.Enumerate();
  ASSERT_EQ(Disks().size(), 1u);
  clNtDisk* disk = Disks()[0];
  EXPECT_EQ(disk->OpenHandle(), os::kInvalidHandle);
  EXPECT_EQ(disk->GetSectorSize(), 512u);  // the default, not measured
  EXPECT_EQ(disk->bytesPerSector, 0u);
  std::uint8_t sector[512];
  EXPECT_FALSE(disk->ReadSectors(0, 0, sector, 1));
  EXPECT_TRUE(a.transfers.empty());
  EXPECT_EQ(disk->deviceNumber, -1);
}

TEST_F(DiskEnumeration, AFailedDeviceNumberRequestKeepsTheNumber) {
  os::sim::SimDisk& a = AddDisk(5);
  a.failingRequests[os::kIoctlStorageGetDeviceNumber] = os::kErrorInvalidFunction;
  list.Enumerate();
  ASSERT_EQ(Disks().size(), 1u);
  EXPECT_EQ(Disks()[0]->deviceNumber, -1);
  a.failingRequests.clear();
  Disks()[0]->UpdateDeviceNumber();
  EXPECT_EQ(Disks()[0]->deviceNumber, 5);
  a.failingRequests[os::kIoctlStorageGetDeviceNumber] = os::kErrorInvalidFunction;
  Disks()[0]->UpdateDeviceNumber();
  EXPECT_EQ(Disks()[0]->deviceNumber, 5);
}

TEST_F(DiskEnumeration, TheDirectOpenUsesTheDeviceNamespaceReadWriteSharedBothWays) {
  os::sim::SimDisk& a = AddDisk(1);
  list.Enumerate();
  ASSERT_EQ(Disks().size(), 1u);
  const auto& opens = os::sim::DeviceOpens();
  ASSERT_FALSE(opens.empty());
  EXPECT_EQ(opens.back().path, "\\\\.\\" + a.DevicePath());
  EXPECT_EQ(opens.back().access, os::kGenericRead | os::kGenericWrite);
}

struct PathCase {
  const char* in;
  const char* out;
};
void PrintTo(const PathCase& c, std::ostream* os) { *os << c.in; }

class InterfacePaths : public ::testing::TestWithParam<PathCase> {};

TEST_P(InterfacePaths, Normalised) { EXPECT_EQ(NormaliseInterfacePath(GetParam().in), GetParam().out); }

INSTANTIATE_TEST_SUITE_P(Paths, InterfacePaths,
                         ::testing::Values(PathCase{"\\\\?\\usbstor#disk&ven_a#1#{53f5}", "USBSTOR#DISK&VEN_A#1#{53F5}"},
                                           PathCase{"\\\\.\\scsi#disk", "SCSI#DISK"},
                                           PathCase{"\\\\?\\a", "A"},
                                           PathCase{"\\\\?\\", "\\\\?\\"},  // too short to lose it
                                           PathCase{"ide#disk", "IDE#DISK"},
                                           PathCase{"\\\\x\\ide", "\\\\X\\IDE"}));
}  // namespace
