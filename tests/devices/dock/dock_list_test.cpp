// Disks coming and going as the device map reports them: a dock appears with its first
// disk, the second joins it, the master passes on when its dock is unplugged, and the
// system disk is never taken for a dock's.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "devices/dock/kestovar_device_list.h"
#include "os/device_io.h"
#include "tests/devices/dock/dock_fixture.h"

namespace {
using docktest::Dock;
using os::sim::SimBridgeParams;

class RecordingHost : public clDockListHost {
public:
  clDisk* SystemDriveDisk() override { return system; }
  void SelectPage() override { ++pageSelections; }
  void CancelConfirmationFor(std::int32_t number) override { cancelled.push_back(number); }
  void HideDockLogos() override { ++logosHidden; }
  char DriveLetterOfDisk(const clDisk* disk) override {
    const auto it = letters.find(disk);
    return it == letters.end() ? 0 : it->second;
  }
  clDisk* system = nullptr;
  std::map<const clDisk*, char> letters;
  int pageSelections = 0;
  int logosHidden = 0;
  std::vector<std::int32_t> cancelled;
};

class DockList : public docktest::DockTest {
protected:
  void SetUp() override {
    docktest::DockTest::SetUp();
    a_ = MakeDock(externalHub_->PortAt(1), SimBridgeParams{}, 1);
    SimBridgeParams jm551;
    jm551.inquiryTag = "j551";
    b_ = MakeDock(otherHub_->PortAt(1), jm551, 3, true, 0x2551);
    for (int n = 1; n <= 4; ++n) disk_[n] = ProgramDisk(n, n <= 2 ? a_.usb : b_.usb);
  }
  Dock a_, b_;
  clNtDisk* disk_[5] = {};
  RecordingHost host_;
};

TEST_F(DockList, PlugAndUnplugTwoDocks) {
  clKestovarDeviceList list(&host_, &disks_);
  list.OnDiskArrival(disk_[1]);
  ASSERT_EQ(list.DockCount(), 1);
  clCustomKestovarDevice* first = list.masterDevice;
  ASSERT_EQ(first, list.FirstDock());
  EXPECT_EQ(list.BusLabel(disk_[1]), u"USB-A");  // alone, lettered by its port
  EXPECT_EQ(list.FirstFreeMemberSlot(), 1);
  EXPECT_FALSE(list.CanCopyDirect(disk_[1], disk_[2]));

  const int pages = host_.pageSelections;
  list.OnDiskArrival(disk_[2]);
  EXPECT_EQ(list.DockCount(), 1);
  EXPECT_EQ(first->MemberIndex(disk_[2]), 1);
  EXPECT_GT(host_.pageSelections, pages);
  EXPECT_EQ(list.BusLabel(disk_[2]), u"USB-B");
  EXPECT_TRUE(list.CanCopyDirect(disk_[1], disk_[2]));
  EXPECT_EQ(list.FirstFreeMemberSlot(), 2);

  list.OnDiskArrival(disk_[3]);
  list.OnDiskArrival(disk_[4]);
  ASSERT_EQ(list.DockCount(), 2);
  EXPECT_EQ(list.masterDevice, first);
  EXPECT_EQ(list.BusLabel(disk_[3]), u"");  // not the master's

  list.OnDiskRemoval(disk_[1]);
  EXPECT_EQ(list.masterDevice, first);
  EXPECT_EQ(list.BusLabel(disk_[2]), u"USB-B");
  EXPECT_FALSE(list.CanCopyDirect(disk_[2], disk_[1]));
  list.OnDiskRemoval(disk_[2]);
  ASSERT_EQ(list.DockCount(), 1);
  clCustomKestovarDevice* second = list.masterDevice;
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->MemberIndex(disk_[3]), 0);
  EXPECT_EQ(list.BusLabel(disk_[3]), u"USB-B");  // port 0 of the JM551 is bay B
  EXPECT_EQ(list.BusLabel(disk_[4]), u"USB-A");
  EXPECT_EQ(host_.cancelled, (std::vector<std::int32_t>{1, 2}));

  list.OnDiskRemoval(disk_[3]);
  list.OnDiskRemoval(disk_[4]);
  EXPECT_EQ(list.DockCount(), 0);
  EXPECT_EQ(list.masterDevice, nullptr);
  EXPECT_EQ(list.BusLabel(disk_[4]), u"");
  EXPECT_FALSE(list.CopyDirect(disk_[3], disk_[4], 0, 0, 1, nullptr));
}

TEST_F(DockList, DiskPluggedBackIntoItsBayIsIdentifiedAgain) {
  clKestovarDeviceList list(&host_, &disks_);
  list.OnDiskArrival(disk_[1]);
  list.OnDiskArrival(disk_[2]);
  clCustomKestovarDevice* dock = list.masterDevice;
  ASSERT_TRUE(dock && dock->baysKnown);
  list.OnDiskRemoval(disk_[2]);
  EXPECT_EQ(list.masterDevice, dock);
  EXPECT_FALSE(dock->baysKnown);
  EXPECT_TRUE(dock->sourceBayKnown);
  EXPECT_FALSE(list.CanCopyDirect(disk_[1], disk_[2]));
  EXPECT_EQ(list.FirstFreeMemberSlot(), 1);

  a_.bridge->copies.clear();
  list.OnDiskArrival(disk_[2]);
  EXPECT_EQ(list.DockCount(), 1);
  EXPECT_TRUE(dock->baysKnown);
  EXPECT_EQ(a_.bridge->copies.size(), 1u) << "the bay test ran again";
  EXPECT_EQ(list.BusLabel(disk_[1]), u"USB-A");
  EXPECT_EQ(list.BusLabel(disk_[2]), u"USB-B");
  EXPECT_TRUE(list.CanCopyDirect(disk_[1], disk_[2]));
  EXPECT_FALSE(list.CanCopyDirect(disk_[2], disk_[2]));
}

TEST_F(DockList, UsbSystemDiskIsLabelledPcAndNeverOffered) {
  host_.system = disk_[1];
  clKestovarDeviceList list(&host_, &disks_);
  list.OnDiskArrival(disk_[1]);
  EXPECT_EQ(list.DockCount(), 0);
  EXPECT_EQ(list.BusLabel(disk_[1]), u"PC");
  // Nothing was asked of the bridge for it, and sector 62 was never touched.
  EXPECT_TRUE(a_.bay[0]->scsiRequests.empty() ||
              std::none_of(a_.bay[0]->scsiRequests.begin(), a_.bay[0]->scsiRequests.end(),
                           [](const auto& r) { return r.cdb[0] == 0xFF; }));
  list.OnDiskArrival(disk_[2]);
  ASSERT_EQ(list.DockCount(), 1);
  EXPECT_EQ(list.masterDevice->MemberIndex(disk_[1]), -1);
  EXPECT_FALSE(list.masterDevice->baysKnown);  // the copy test needs both disks
  EXPECT_EQ(list.BusLabel(disk_[1]), u"PC");
  list.OnDiskArrival(disk_[1]);
  EXPECT_EQ(list.masterDevice->MemberIndex(disk_[1]), -1);
}

TEST_F(DockList, DiskWithoutMediumIsNotOffered) {
  disk_[1]->sectorCount = 0;
  a_.bay[0]->failingRequests[os::kIoctlDiskGetLengthInfo] = os::kErrorNotReady;
  a_.bay[0]->failingOpcodes.insert(0x25);
  ASSERT_EQ(disk_[1]->GetSectorCount(), 0u);
  clKestovarDeviceList list(&host_, &disks_);
  list.OnDiskArrival(disk_[1]);
  EXPECT_EQ(list.DockCount(), 0);
  // Its partner still makes the dock.
  list.OnDiskArrival(disk_[2]);
  EXPECT_EQ(list.DockCount(), 1);
}

TEST_F(DockList, UnknownBayIsLabelledUsbAndFindByNumberSkipsRemovedDisks) {
  a_.bridge->params.reportsPorts = false;
  a_.bridge->params.copyFails = true;
  clKestovarDeviceList list(&host_, &disks_);
  list.OnDiskArrival(disk_[1]);
  list.OnDiskArrival(disk_[2]);
  EXPECT_EQ(list.BusLabel(disk_[1]), u"USB");
  EXPECT_EQ(list.FindDiskByNumber(2), disk_[2]);
  disk_[2]->SetRemoved(true);
  EXPECT_EQ(list.FindDiskByNumber(2), nullptr);
  list.ClearAll();
  EXPECT_EQ(list.DockCount(), 0);
  EXPECT_EQ(list.masterDevice, nullptr);
}
TEST_F(DockList, NewMasterDeviceAnswersTheLabelsSlotsAndCopies) {
  clKestovarDeviceList list(&host_, &disks_);
  for (int n = 1; n <= 4; ++n) list.OnDiskArrival(disk_[n]);
  ASSERT_EQ(list.DockCount(), 2);
  clCustomKestovarDevice* first = list.FirstDock();
  clCustomKestovarDevice* second = list.NextDock(first);
  ASSERT_EQ(list.masterDevice, first);
  const int pages = host_.pageSelections, logos = host_.logosHidden;
  list.SetMasterDevice(first);
  EXPECT_EQ(host_.pageSelections, pages);
  EXPECT_EQ(host_.logosHidden, logos);

  list.SetMasterDevice(second);
  EXPECT_EQ(list.masterDevice, second);
  EXPECT_EQ(host_.pageSelections, pages + 1);
  EXPECT_EQ(host_.logosHidden, logos + 1);
  EXPECT_EQ(list.BusLabel(disk_[1]), u"");
  EXPECT_EQ(list.BusLabel(disk_[4]), u"USB-A");
  EXPECT_EQ(list.FirstFreeMemberSlot(), 2);
  // Copies go to the master's chip only: bay A of the JM551 is its port 1, disk 4.
  EXPECT_FALSE(list.CanCopyDirect(disk_[1], disk_[2]));
  ASSERT_TRUE(list.CanCopyDirect(disk_[4], disk_[3]));
  a_.bridge->copies.clear();
  b_.bridge->copies.clear();
  clStep step;
  AddReadTotal(&step, 8u * 512);
  AddWriteTotal(&step, 8u * 512);
  ASSERT_TRUE(list.CopyDirect(disk_[4], disk_[3], 100, 200, 8, &step));
  EXPECT_TRUE(a_.bridge->copies.empty());
  EXPECT_EQ(b_.bridge->copies, (std::vector<os::sim::SimBridgeCopy>{{1, 0, 100, 200, 8}}));
  EXPECT_EQ(step.writeDone, 8u * 512);
  EXPECT_FALSE(list.CopyDirect(disk_[1], disk_[2], 100, 200, 8, &step));
}

struct IconCase {
  const char* name;
  int disk;     // 0: none
  char letter;  // the drive list's answer
  const char* path;
};

class DiskIcon : public DockList, public ::testing::WithParamInterface<IconCase> {};

TEST_P(DiskIcon, RootOfTheDisksFirstVolumeElseDriveC) {
  clKestovarDeviceList list(&host_, &disks_);
  clNtDisk* disk = GetParam().disk ? disk_[GetParam().disk] : nullptr;
  if (disk) host_.letters[disk] = GetParam().letter;
  host_.letters[disk_[3]] = 'Q';  // another disk's volume is not this one's
  EXPECT_EQ(list.DiskIconPath(disk), GetParam().path);
}

INSTANTIATE_TEST_SUITE_P(Volumes, DiskIcon,
                         ::testing::Values(IconCase{"OnDriveE", 1, 'E', "E:\\"}, IconCase{"NoVolume", 2, 0, "C:\\"},
                                           IconCase{"LowerCaseLetter", 1, 'f', "F:\\"},
                                           IconCase{"NotALetter", 1, '?', "C:\\"},
                                           IconCase{"NoDisk", 0, 0, "C:\\"}),
                         [](const auto& info) { return std::string(info.param.name); });
}  // namespace
