// For a user who may not open disks, the maker's raw-device proxy reaches the disks of a
// recognised clone dock and nothing else: other disks, volumes, optical drives and hubs
// are opened directly, also those of a USB device that only has the dock's ids.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "devices/model/drive_list.h"
#include "devices/nt/nt_disk.h"
#include "devices/nt/nt_drive.h"
#include "devices/nt/nt_optical.h"
#include "devices/usb/usb_requests.h"
#include "os/file.h"
#include "os/sim/devices/sim_optical.h"
#include "tests/devices/system/system_fixture.h"

namespace {
constexpr char kProxyOpen[] = "\\\\.\\ZARARORA";

class ProxyAccess : public systest::SystemTest {
protected:
  // An internal ATA disk numbered n, hanging on the root of the tree.
  os::sim::SimDisk& AddInternalDisk(int n) {
    os::sim::SimDiskParams p = Params(n);
    p.interfacePath = "\\\\?\\ide#diskinternal_" + std::to_string(n) + "#5&1&0#{53f56307-b6bf-11d0-94f2-00a0c91efb8b}";
    p.deviceId = "IDE\\DISKINTERNAL_" + std::to_string(n) + "\\5&1&0";
    p.busType = os::sim::kBusTypeAta;
    return AddDisk(p, 4096);
  }
  // A USB device with these ids and maker on a port of hub, with disks numbered from first.
  void PlugUsbDisks(os::sim::SimUsbHub& hub, std::uint32_t port, std::uint16_t vendor, std::uint16_t product,
                    const std::string& maker, int first, int count, os::sim::SimDisk** out) {
    os::sim::SimUsbDeviceParams params;
    params.vendorId = vendor;
    params.productId = product;
    params.manufacturer = maker;
    params.product = "Disk";
    os::sim::SimUsbDevice& usb = os::sim::PlugSimUsbDevice(hub, port, params);
    for (int i = 0; i < count; ++i) {
      os::sim::SimDiskParams p = Params(first + i);
      p.parent = usb.node;
      out[i] = &AddDisk(p, 4096);
    }
  }
  // By path: a disk the user cannot open has no device number.
  clNtDisk* DiskOf(const os::sim::SimDisk& sim) const {
    return dynamic_cast<clNtDisk*>(glue->Map()->diskList->FindByPath(sim.DevicePath().c_str()));
  }
  clNtOptical* ProgramOptical() const {
    clDeviceList* list = glue->Map()->opticalList;
    return list ? dynamic_cast<clNtOptical*>(list->FirstDevice()) : nullptr;
  }
};

struct AccessCase {
  const char* what;
  bool throughProxy;
};

TEST_F(ProxyAccess, OnlyTheMembersOfARecognisedDockAreReachedThroughTheProxy) {
  os::sim::SimDisk& internal = AddInternalDisk(1);
  systest::SimDock dock = PlugDock(2, 2, 0, 0);
  os::sim::SimDisk* stick[1] = {};
  PlugUsbDisks(controller_->rootHub, 3, 0x0781, 0x5567, "SanDisk", 4, 1, stick);
  // The dock's ids and a working bridge chip, but another maker's device.
  os::sim::SimUsbHub& otherHub = os::sim::PlugSimUsbHub(controller_->rootHub, 4, 4);
  os::sim::SimDisk* lookalike[2] = {};
  PlugUsbDisks(otherHub, 1, 0x152D, 0x2352, "Someone Else", 6, 2, lookalike);
  const auto bridge = os::sim::AttachSimBridge({}, *lookalike[0], lookalike[1]);
  AddVolume('G', internal);
  os::sim::SimOpticalParams op;
  op.interfacePath = "\\\\?\\ide#cdromkestovar_dvd#5&1&0#{53f56308-b6bf-11d0-94f2-00a0c91efb8b}";
  op.vendor = "KESTOVAR";
  op.product = "DVD-RW  ";
  os::sim::InsertSimDisc(os::sim::AddSimOptical(op), 99);
  for (os::sim::SimDisk* bay : dock.bays)
    ASSERT_TRUE(bay->image->Write(9, std::vector<std::uint8_t>(512, static_cast<std::uint8_t>(bay->params.deviceNumber)).data(), 1));
  BecomeUser();
  ASSERT_NO_FATAL_FAILURE(StartDevices());
  os::sim::AdvanceTime(100);

  clKestovarDeviceList* docks = glue->DockList();
  ASSERT_EQ(docks->DockCount(), 1);
  ASSERT_EQ(docks->FirstDock()->MemberCount(), 2);
  os::sim::SimDisk* const all[] = {&internal, dock.bays[0], dock.bays[1], stick[0], lookalike[0], lookalike[1]};
  for (os::sim::SimDisk* sim : all) ASSERT_NE(DiskOf(*sim), nullptr) << sim->params.deviceNumber;

  // Each case opens its device afresh; what matters is whether the driver's device was
  // opened for it, and that a member's handle reaches its own disk.
  const auto diskOpen = [this](os::sim::SimDisk* sim) {
    return [this, sim] {
      const int number = sim->params.deviceNumber;
      clNtDisk* disk = DiskOf(*sim);
      if (!disk) return false;
      disk->CloseDevice();
      std::vector<std::uint8_t> sector(512);
      const bool read = disk->ReadSectors(9, 0, sector.data(), 1);
      disk->CloseDevice();
      return read && sector == std::vector<std::uint8_t>(512, static_cast<std::uint8_t>(number));
    };
  };
  struct Row {
    AccessCase c;
    std::function<bool()> open;  // true when the device opened (and answered as itself)
    bool opens;
  };
  const Row rows[] = {
      {{"dock bay disk 2", true}, diskOpen(dock.bays[0]), true},
      {{"dock bay disk 3", true}, diskOpen(dock.bays[1]), true},
      {{"USB disk of another device", false}, diskOpen(stick[0]), false},
      {{"internal disk", false}, diskOpen(&internal), false},
      {{"disk of a device with the dock's ids only", false}, diskOpen(lookalike[0]), false},
      {{"volume", false},
       [this] {
         auto* drive = dynamic_cast<clNtDrive*>(glue->Drives()->FindByLetter('G'));
         if (!drive) return false;
         drive->CloseDevice();
         const bool ok = drive->OpenVolume() != os::kInvalidHandle;
         drive->CloseDevice();
         return ok;
       },
       true},
      {{"optical drive", false},
       [this] {
         clNtOptical* drive = ProgramOptical();
         if (!drive) return false;
         drive->CloseDevice();
         const bool ok = drive->OpenHandle() != os::kInvalidHandle;
         drive->CloseDevice();
         return ok;
       },
       false},
      {{"hub", false},
       [&dock] {
         const os::Handle h = OpenUsbNode(dock.hub->name.c_str());
         if (h == os::kInvalidHandle) return false;
         os::CloseHandle(h);
         return true;
       },
       true},
  };
  for (const Row& row : rows) {
    const std::size_t before = os::sim::DeviceOpens().size();
    EXPECT_EQ(row.open(), row.opens) << row.c.what;
    const std::vector<os::sim::OpenRecord> opens(os::sim::DeviceOpens().begin() + static_cast<std::ptrdiff_t>(before),
                                                 os::sim::DeviceOpens().end());
    ASSERT_FALSE(opens.empty()) << row.c.what;
    bool proxy = false, direct = false;
    for (const os::sim::OpenRecord& open : opens) (open.path == kProxyOpen ? proxy : direct) = true;
    EXPECT_EQ(proxy, row.c.throughProxy) << row.c.what;
    EXPECT_EQ(direct, !row.c.throughProxy) << row.c.what;
  }
  for (os::sim::SimDisk* sim : {&internal, stick[0], lookalike[0], lookalike[1]})
    EXPECT_FALSE(DiskOf(*sim)->openThroughProxy) << sim->params.deviceNumber;
  for (os::sim::SimDisk* sim : dock.bays) EXPECT_TRUE(DiskOf(*sim)->openThroughProxy) << sim->params.deviceNumber;
  EXPECT_EQ(os::sim::OpenDeviceHandles(), 0u);
}

// An administrator opens every disk directly, the dock's too.
TEST_F(ProxyAccess, AnAdministratorOpensTheDocksDisksDirectly) {
  systest::SimDock dock = PlugDock(2, 2, 0, 0);
  ASSERT_NO_FATAL_FAILURE(StartDevices());
  os::sim::AdvanceTime(100);
  ASSERT_EQ(glue->DockList()->DockCount(), 1);
  for (os::sim::SimDisk* sim : dock.bays) {
    clNtDisk* disk = DiskOf(*sim);
    ASSERT_NE(disk, nullptr);
    EXPECT_FALSE(disk->openThroughProxy) << sim->params.deviceNumber;
  }
  for (const os::sim::OpenRecord& open : os::sim::DeviceOpens()) EXPECT_NE(open.path, kProxyOpen);
}
}  // namespace
