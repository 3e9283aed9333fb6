// The device object model: lookups, lists, the relation pass and the release cascade,
// over small devices whose presence and relations the test decides.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devices/model/device_tree.h"

namespace {
// A device whose presence check and relations follow what the test sets.
class TestDevice : public clDevice {
public:
  void CheckPresent() override {
    ++checks;
    if (!stillThere) SetRemoved(true);
  }
  void CloseDevice() override { ++closes; }
  bool Attach(clDevice* other) override {
    offered.push_back(other);
    if (other->kind != parentKind || parent) return false;
    parent = other;
    return true;
  }
  bool Detach(clDevice* other) override {
    if (other != parent) return false;
    parent = nullptr;
    SetRemoved(true);
    return true;
  }
  bool ReleaseFor(clDevice* other) override {
    if (other != parent) return false;
    CloseDevice();
    return true;
  }

  bool stillThere = true;
  DeviceKind parentKind = DeviceKind::Generic;
  clDevice* parent = nullptr;
  std::vector<clDevice*> offered;
  int checks = 0, closes = 0;
};

// A list whose enumeration "finds" the paths the test puts on it, keeping known ones.
class TestList : public clDeviceList {
public:
  explicit TestList(DeviceKind k, DeviceKind parent = DeviceKind::Generic) : parentKind(parent) { kind = k; }
  clTavkObject* CreateChild() override {
    if (failFactory) return nullptr;
    auto* d = new TestDevice;
    d->kind = kind;
    d->parentKind = parentKind;
    return d;
  }
  void OnChanged() override { ++changes; }
  void Enumerate() override {
    for (const std::string& p : attached) {
      if (FindByPath(p.c_str())) continue;
      if (clDevice* d = AddNewDevice()) d->SetDevicePath(p.c_str());
    }
  }
  TestDevice* At(int index) {
    clDevice* d = FirstDevice();
    while (d && index-- > 0) d = NextDevice(d);
    return static_cast<TestDevice*>(d);
  }

  DeviceKind parentKind;
  std::vector<std::string> attached;
  bool failFactory = false;
  int changes = 0;
};

TEST(DeviceLookup, FindByPathNeedsAPathAPresentDeviceAndIgnoresCase) {
  clDevice d;
  d.removed = false;
  EXPECT_EQ(d.FindByPath("USBSTOR#DISK"), nullptr);  // no path of its own
  d.SetDevicePath("USBSTOR#DISK&VEN_A");
  EXPECT_EQ(d.FindByPath("usbstor#disk&ven_a"), &d);
  EXPECT_EQ(d.FindByPath(""), nullptr);
  EXPECT_EQ(d.FindByPath(nullptr), nullptr);
  EXPECT_EQ(d.FindByPath("USBSTOR#DISK&VEN_B"), nullptr);
  d.SetRemoved(true);
  EXPECT_EQ(d.FindByPath("USBSTOR#DISK&VEN_A"), nullptr);
}

TEST(DeviceLookup, FindByDevInstIgnoresNodeZeroAndRemovedDevices) {
  clDevice d;
  d.removed = false;
  EXPECT_EQ(d.FindByDevInst(0), nullptr);  // even though its own node is 0
  d.devInst = 7;
  EXPECT_EQ(d.FindByDevInst(7), &d);
  EXPECT_EQ(d.FindByDevInst(8), nullptr);
  d.SetRemoved(true);
  EXPECT_EQ(d.FindByDevInst(7), nullptr);
}

TEST(DeviceLookup, TextsReplaceAndClear) {
  clDevice d;
  EXPECT_EQ(d.GetDevicePath(), nullptr);
  d.SetDevicePath("A");
  d.SetDevicePath("B");
  EXPECT_STREQ(d.GetDevicePath(), "B");
  d.SetDevicePath(nullptr);
  EXPECT_EQ(d.GetDevicePath(), nullptr);
  d.SetDriverKey("{4d36e967-e325-11ce-bfc1-08002be10318}\\0001");
  EXPECT_STREQ(d.GetDriverKey(), "{4d36e967-e325-11ce-bfc1-08002be10318}\\0001");
  EXPECT_TRUE(d.removed);  // constructed removed
  EXPECT_EQ(d.deviceNumber, -1);
}

TEST(DeviceList, AddNewDeviceMakesItPresentAtTheTailAndMarksTheList) {
  TestList list(DeviceKind::Disk);
  clDevice* a = list.AddNewDevice();
  clDevice* b = list.AddNewDevice();
  ASSERT_TRUE(a && b);
  EXPECT_FALSE(a->removed);
  EXPECT_EQ(list.FirstDevice(), a);
  EXPECT_EQ(list.NextDevice(a), b);
  EXPECT_EQ(b->owner, &list);
  EXPECT_TRUE(list.changed);
  EXPECT_EQ(list.changes, 2);
  list.failFactory = true;
  EXPECT_EQ(list.AddNewDevice(), nullptr);
  EXPECT_EQ(list.ChildCount(), 2u);
}

TEST(DeviceList, FindByDriverKeySkipsRemovedDevices) {
  TestList list(DeviceKind::Disk);
  clDevice* a = list.AddNewDevice();
  clDevice* b = list.AddNewDevice();
  a->SetDriverKey("KEY\\0001");
  b->SetDriverKey("key\\0001");
  EXPECT_EQ(list.FindByDriverKey("Key\\0001"), a);
  a->SetRemoved(true);
  EXPECT_EQ(list.FindByDriverKey("Key\\0001"), b);
  EXPECT_EQ(list.FindByDriverKey(""), nullptr);
}

TEST(DeviceList, CheckAllMarksChangedOnlyWhenADeviceWentAndCheckOneAnswersRemoved) {
  TestList list(DeviceKind::Disk);
  TestDevice* a = static_cast<TestDevice*>(list.AddNewDevice());
  TestDevice* b = static_cast<TestDevice*>(list.AddNewDevice());
  list.changed = false;
  list.CheckAll();
  EXPECT_FALSE(list.changed);
  EXPECT_EQ(a->checks, 1);
  b->stillThere = false;
  list.CheckAll();
  EXPECT_TRUE(list.changed);
  EXPECT_TRUE(b->removed);
  // A removed device is not asked again.
  EXPECT_TRUE(list.CheckOne(b));
  EXPECT_EQ(b->checks, 2);
  EXPECT_FALSE(list.CheckOne(a));
  EXPECT_TRUE(list.CheckOne(nullptr));
}

TEST(DeviceList, DropUnlinksReportsAndDestroys) {
  TestList list(DeviceKind::Disk);
  clDevice* a = list.AddNewDevice();
  clDevice* b = list.AddNewDevice();
  const int before = list.changes;
  list.Drop(a);
  EXPECT_EQ(list.FirstDevice(), b);
  EXPECT_EQ(list.ChildCount(), 1u);
  EXPECT_EQ(list.changes, before + 1);
}

TEST(DeviceList, MarkAllRemovedThenRefreshBringsBackOnlyWhatEnumerationFinds) {
  TestList list(DeviceKind::Disk);
  list.attached = {"DISK-A", "DISK-B"};
  list.Refresh();
  ASSERT_EQ(list.ChildCount(), 2u);
  TestDevice* oldA = list.At(0);
  list.Refresh();  // a plain refresh keeps the objects
  EXPECT_EQ(list.ChildCount(), 2u);
  EXPECT_EQ(list.At(0), oldA);

  list.MarkAllRemoved();
  list.attached = {"DISK-B"};
  list.Refresh();
  // Removed devices are invisible to the lookups: B comes back as a new object.
  ASSERT_EQ(list.ChildCount(), 3u);
  EXPECT_TRUE(list.At(0)->removed);
  EXPECT_TRUE(list.At(1)->removed);
  EXPECT_FALSE(list.At(2)->removed);
  EXPECT_STREQ(list.At(2)->GetDevicePath(), "DISK-B");
}

TEST(DeviceRelations, RelateIsSkippedWhenNeitherListChanged) {
  TestList usb(DeviceKind::UsbDevice);
  TestList disks(DeviceKind::Disk, DeviceKind::UsbDevice);
  usb.AddNewDevice();
  TestDevice* disk = static_cast<TestDevice*>(disks.AddNewDevice());
  usb.changed = disks.changed = false;
  usb.Relate(&disks);
  EXPECT_TRUE(disk->offered.empty());
  usb.changed = true;
  usb.Relate(&disks);
  ASSERT_EQ(disk->offered.size(), 1u);
  EXPECT_TRUE(disks.changed);  // the disk bound itself
}

struct TreeLists {
  TestList* usb;
  TestList* disks;
  TestList* drives;
};

// USB devices, the disks on them and the drives on those, the tree owning the lists.
TreeLists UsbDisksDrives(clDeviceTree& tree) {
  auto* usb = new TestList(DeviceKind::UsbDevice);
  auto* disks = new TestList(DeviceKind::Disk, DeviceKind::UsbDevice);
  auto* drives = new TestList(DeviceKind::Drive, DeviceKind::Disk);
  tree.AddList(usb);
  tree.AddList(disks);
  tree.AddList(drives);
  return {usb, disks, drives};
}

TEST(DeviceRelations, RelationPassBindsAndARemovedParentDetachesItsChildren) {
  clDeviceTree tree;
  auto [usb, disks, drives] = UsbDisksDrives(tree);
  TestDevice* hub = static_cast<TestDevice*>(usb->AddNewDevice());
  TestDevice* disk = static_cast<TestDevice*>(disks->AddNewDevice());
  TestDevice* volume = static_cast<TestDevice*>(drives->AddNewDevice());
  tree.RelationPass();
  EXPECT_EQ(disk->parent, hub);
  EXPECT_EQ(volume->parent, disk);

  usb->changed = disks->changed = drives->changed = false;
  const std::size_t offers = disk->offered.size();
  tree.RelationPass();  // nothing changed: nothing offered
  EXPECT_EQ(disk->offered.size(), offers);

  hub->SetRemoved(true);
  usb->changed = true;
  tree.RelationPass();
  EXPECT_TRUE(disk->removed);
  EXPECT_EQ(disk->parent, nullptr);
  EXPECT_TRUE(disks->changed);
  // The disk's list changed in the same pass, so the volume learned of it too.
  EXPECT_TRUE(volume->removed);
  EXPECT_EQ(tree.ListOfKind(DeviceKind::Drive), drives);
  EXPECT_EQ(tree.FirstDeviceOfKind(DeviceKind::Disk), disk);
  EXPECT_EQ(tree.ListOfKind(DeviceKind::Hid), nullptr);
}

TEST(DeviceRelations, ReleaseCascadesDownTheDependants) {
  clDeviceTree tree;
  auto [usb, disks, drives] = UsbDisksDrives(tree);
  TestDevice* hub = static_cast<TestDevice*>(usb->AddNewDevice());
  TestDevice* disk = static_cast<TestDevice*>(disks->AddNewDevice());
  TestDevice* other = static_cast<TestDevice*>(disks->AddNewDevice());
  TestDevice* volume = static_cast<TestDevice*>(drives->AddNewDevice());
  other->parentKind = DeviceKind::Hid;  // an internal disk: on no USB device
  tree.RelationPass();
  ASSERT_EQ(disk->parent, hub);
  ASSERT_EQ(volume->parent, disk);  // the first disk took the volume
  tree.ReleaseFor(hub);
  EXPECT_EQ(hub->closes, 0);
  EXPECT_EQ(disk->closes, 1);
  EXPECT_EQ(volume->closes, 1);
  EXPECT_EQ(other->parent, nullptr);
  EXPECT_EQ(other->closes, 0);
}

TEST(DeviceTree, RemovalAndCloseByPathOrNodeReachTheFirstMatch) {
  clDeviceTree tree;
  auto* disks = new TestList(DeviceKind::Disk);
  tree.AddList(disks);
  TestDevice* a = static_cast<TestDevice*>(disks->AddNewDevice());
  TestDevice* b = static_cast<TestDevice*>(disks->AddNewDevice());
  a->SetDevicePath("PATH-A");
  b->devInst = 42;
  disks->changed = false;
  tree.CloseByPath("path-a");
  EXPECT_EQ(a->closes, 1);
  tree.CloseByDevInst(42);
  EXPECT_EQ(b->closes, 1);
  tree.RemovedByDevInst(42);
  EXPECT_TRUE(b->removed);
  EXPECT_TRUE(disks->changed);
  disks->changed = false;
  tree.RemovedByPath("PATH-B");  // nobody has it
  EXPECT_FALSE(disks->changed);
  tree.MarkAllRemoved();
  EXPECT_TRUE(a->removed);
  EXPECT_TRUE(disks->changed);
}
}  // namespace
