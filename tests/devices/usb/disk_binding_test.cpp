// A disk finds the USB device it hangs on, and through it the hub port, by the relation
// pass over the device tree.
#include <gtest/gtest.h>

#include "devices/model/device_tree.h"
#include "devices/model/disk_list.h"
#include "devices/dock/kestovar_device.h"
#include "devices/nt/nt_disk.h"
#include "os/sim/devices/sim_bridge.h"
#include "tests/devices/usb/usb_tree_fixture.h"

namespace {
using usbtree::Device;

class DiskBinding : public usbtree::UsbTreeTest {
protected:
  void SetUp() override {
    usbtree::UsbTreeTest::SetUp();
    usb_ = new clWinUsbHciList;
    usb_->retryWait = &wait_;
    disks_ = new clNtDiskList;
    disks_->retryWait = &wait_;
    tree_.AddList(usb_);
    tree_.AddList(disks_);
  }
  void TearDown() override {
    tree_.Clear();
    usbtree::UsbTreeTest::TearDown();
  }

  os::sim::SimDisk& DiskUnder(os::DevInst parent, int number) {
    os::sim::SimDiskParams params = Params(number);
    params.parent = parent;
    return AddDisk(params, 4096);
  }

  clNtDisk* ProgramDisk(int number) const {
    for (clDevice* d = disks_->FirstDevice(); d; d = disks_->NextDevice(d))
      if (static_cast<clNtDisk*>(d)->DiskNumber() == number && !d->removed) return static_cast<clNtDisk*>(d);
    return nullptr;
  }

  clDeviceTree tree_;
  clWinUsbHciList* usb_ = nullptr;  // owned by the tree
  clNtDiskList* disks_ = nullptr;
};

TEST_F(DiskBinding, DisksBindToTheirUsbDeviceAndPort) {
  os::sim::SimUsbController& sim = os::sim::AddSimUsbController({});
  os::sim::SimUsbHub& hub = os::sim::PlugSimUsbHub(sim.rootHub, 2, 4);
  os::sim::SimUsbDevice& dock =
      os::sim::PlugSimUsbDevice(hub, 4, Device(0x152D, 0x2352, "Morvane Electronics", "Clone Dock"));
  os::sim::SimUsbDevice& stick = os::sim::PlugSimUsbDevice(sim.rootHub, 1, Device(0x0781, 0x5567, "SanDisk"));
  os::sim::SimDisk& bayA = DiskUnder(dock.node, 2);
  os::sim::SimDisk& bayB = DiskUnder(dock.node, 3);
  const auto bridge = os::sim::AttachSimBridge({}, bayA, &bayB);  // the disks hold it weakly
  DiskUnder(stick.node, 4);
  os::sim::SimDiskParams internal = Params(0);
  internal.busType = os::sim::kBusTypeAta;
  AddDisk(internal, 4096);

  tree_.EnumerateAll();
  tree_.RelationPass();

  struct Expect {
    int disk;
    std::uint16_t product;  // 0: bound to nothing
    const char* location;
    bool dock;
  };
  for (const Expect& e : {Expect{2, 0x2352, "1-2-4", true}, Expect{3, 0x2352, "1-2-4", true},
                          Expect{4, 0x5567, "1-1", false}, Expect{0, 0, "", false}}) {
    clNtDisk* disk = ProgramDisk(e.disk);
    ASSERT_NE(disk, nullptr) << e.disk;
    clUsbDevice* usb = AsUsbDevice(disk->GetUsbDevice());
    if (e.product == 0) {
      EXPECT_EQ(usb, nullptr);
      continue;
    }
    ASSERT_NE(usb, nullptr) << e.disk;
    EXPECT_EQ(usb->ProductId(), e.product);
    EXPECT_EQ(UsbLocation(usb->GetPort()), e.location);
    EXPECT_EQ(DockUsbDevice(disk) == usb, e.dock) << e.disk;
    // The dock's disks answer as its bridge chip.
    EXPECT_EQ(DockChipCode(disk) != 0, e.dock) << e.disk;
  }
  EXPECT_EQ(ProgramDisk(2)->GetUsbDevice(), ProgramDisk(3)->GetUsbDevice());
  EXPECT_EQ(os::sim::OpenUsbHandles(), 0u);
}

TEST_F(DiskBinding, DisksBindBelowAControllerKnownOnlyByName) {
  struct Case {
    int hcdNumber;
    bool hasInterface;
    const char* location;  // led by the controller's number, -1 without a name
  };
  for (const Case c : {Case{0, true, "1-2-3"}, Case{0, false, "1-2-3"}, Case{-1, true, "-1-2-3"}}) {
    os::sim::ResetMachine();
    ASSERT_TRUE(BindConfigManager());
    tree_.Clear();
    usb_ = new clWinUsbHciList;
    usb_->retryWait = &wait_;
    disks_ = new clNtDiskList;
    tree_.AddList(usb_);
    tree_.AddList(disks_);
    os::sim::SimUsbControllerParams params;
    params.hcdNumber = c.hcdNumber;
    params.hasInterface = c.hasInterface;
    os::sim::SimUsbController& sim = os::sim::AddSimUsbController(params);
    os::sim::SimUsbHub& hub = os::sim::PlugSimUsbHub(sim.rootHub, 2, 4);
    os::sim::SimUsbDevice& dock = os::sim::PlugSimUsbDevice(hub, 3, Device(0x152D, 0x2352, "Morvane Electronics"));
    DiskUnder(dock.node, 2);

    tree_.EnumerateAll();
    tree_.RelationPass();
    clNtDisk* disk = ProgramDisk(2);
    ASSERT_NE(disk, nullptr);
    clUsbDevice* usb = AsUsbDevice(disk->GetUsbDevice());
    ASSERT_NE(usb, nullptr) << c.hcdNumber << " " << c.hasInterface;
    EXPECT_EQ(usb->devInst, dock.node);
    EXPECT_EQ(UsbLocation(usb->GetPort()), c.location);
    EXPECT_EQ(os::sim::OpenUsbHandles(), 0u);
  }
}

TEST_F(DiskBinding, UnpluggingTheDockDetachesItsDisks) {
  os::sim::SimUsbController& sim = os::sim::AddSimUsbController({});
  os::sim::SimUsbDevice& dock = os::sim::PlugSimUsbDevice(sim.rootHub, 3, Device(0x152D, 0x2551, "Morvane Electronics"));
  DiskUnder(dock.node, 2);
  tree_.EnumerateAll();
  tree_.RelationPass();
  clNtDisk* disk = ProgramDisk(2);
  ASSERT_NE(disk, nullptr);
  clDevice* usb = disk->GetUsbDevice();
  ASSERT_NE(usb, nullptr);
  usb_->changed = false;
  disks_->changed = false;

  os::sim::UnplugSimUsb(sim.rootHub, 3);
  usb_->Refresh();
  EXPECT_TRUE(usb->removed);
  tree_.RelationPass();
  EXPECT_EQ(disk->GetUsbDevice(), nullptr);
  EXPECT_TRUE(disk->removed);
  EXPECT_TRUE(disks_->changed);
}
}  // namespace
