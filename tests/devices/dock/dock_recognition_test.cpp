// A disk makes a dock only when its USB device carries the dock's ids and maker and its
// bridge identifies as a chip; the chip code picks the dock's family.
#include <gtest/gtest.h>

#include "devices/dock/kestovar_device.h"
#include "tests/devices/dock/dock_fixture.h"

namespace {
using docktest::Dock;
using os::sim::SimBridgeParams;

class DockRecognition : public docktest::DockTest {
protected:
  clNtDisk* FirstDiskOf(const Dock& dock, int number) { return ProgramDisk(number, dock.usb); }
};

TEST_F(DockRecognition, Jm352DockFromItsFirstDisk) {
  Dock dock = MakeDock(externalHub_->PortAt(1), SimBridgeParams{}, 1, false);
  clNtDisk* disk = FirstDiskOf(dock, 1);
  ASSERT_TRUE(disk);
  auto created = CreateDockDevice(disk);
  ASSERT_TRUE(created);
  EXPECT_NE(dynamic_cast<clJm352KestovarDevice*>(created.get()), nullptr);
  EXPECT_EQ(dynamic_cast<clOstrelJm551KestovarDevice*>(created.get()), nullptr);
  EXPECT_FALSE(created->removed);
  EXPECT_EQ(created->connectionKind, kConnectionUsb);
  EXPECT_EQ(created->memberCapacity, 8);
  EXPECT_EQ(created->MemberIndex(disk), 0);
  EXPECT_EQ(created->Member(0).chipCode, 0x2352);
  // Alone in the dock, the disk learns its bay from the port query; the bays stay unknown.
  EXPECT_EQ(created->Member(0).bay, 'A');
  EXPECT_FALSE(created->baysKnown);
}

TEST_F(DockRecognition, ExactlyFortyInquiryBytesWithJ551MakeAJm551Dock) {
  SimBridgeParams params;
  params.inquiryTag = "j551";
  Dock dock = MakeDock(externalHub_->PortAt(1), params, 1, false, 0x2551);
  clNtDisk* disk = FirstDiskOf(dock, 1);
  auto created = CreateDockDevice(disk);
  ASSERT_TRUE(created);
  EXPECT_NE(dynamic_cast<clOstrelJm551KestovarDevice*>(created.get()), nullptr);
  ASSERT_FALSE(dock.bay[0]->scsiRequests.empty());
  EXPECT_EQ(dock.bay[0]->scsiRequests.front().answer.size(), 40u);
  EXPECT_EQ(created->Member(0).bay, 'B');  // port 0 is bay B on this chip
}

TEST_F(DockRecognition, OtherChipCodesMakeAPlainUsbDock) {
  SimBridgeParams params;
  params.inquiryTag = "j539";
  Dock dock = MakeDock(externalHub_->PortAt(1), params, 1);
  auto created = CreateDockDevice(FirstDiskOf(dock, 1));
  ASSERT_TRUE(created);
  EXPECT_EQ(dynamic_cast<clJm352KestovarDevice*>(created.get()), nullptr);
  EXPECT_NE(dynamic_cast<clUsbKestovarDevice*>(created.get()), nullptr);
  // Without a bay copy the dock cannot copy by itself.
  clNtDisk* second = ProgramDisk(2, dock.usb);
  ASSERT_TRUE(created->AddDisk(second, 0));
  EXPECT_FALSE(created->CanCopyDirect(FirstDiskOf(dock, 1), second));
}

struct Rejection {
  const char* name;
  void (*change)(docktest::Dock&, os::sim::SimDiskParams&, SimBridgeParams&, std::string& maker,
                 std::uint16_t& product);
};

class DockRejection : public DockRecognition, public ::testing::WithParamInterface<Rejection> {};

TEST_P(DockRejection, GetsNoDock) {
  os::sim::SimDiskParams disk = Params(1);
  SimBridgeParams bridge;
  std::string maker = docktest::kDockMaker;
  std::uint16_t product = 0x2352;
  Dock dock;
  GetParam().change(dock, disk, bridge, maker, product);
  dock.usb = PlugUsbDevice(externalHub_->PortAt(1), docktest::kDockVendor, product, maker);
  if (maker == "odd") dock.usb->strings[1] = {5, 3, 'M', 0, 'o'};
  if (maker == "long") dock.usb->strings[1] = {40, 3, 'M', 0, 'o', 0};
  disk.parent = dock.usb->devInst;
  dock.bay[0] = &AddDisk(disk, 4096);
  dock.bridge = os::sim::AttachSimBridge(bridge, *dock.bay[0], nullptr);
  clNtDisk* program = ProgramDisk(1, nullptr);
  ASSERT_TRUE(program);
  program->AttachUsbDevice(dock.usb);
  EXPECT_FALSE(CreateDockDevice(program));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DockRejection,
    ::testing::Values(
        Rejection{"WrongManufacturer", [](auto&, auto&, auto&, std::string& m, auto&) { m = "Other Electronics"; }},
        Rejection{"OddStringLength", [](auto&, auto&, auto&, std::string& m, auto&) { m = "odd"; }},
        Rejection{"StringLongerThanAnswer", [](auto&, auto&, auto&, std::string& m, auto&) { m = "long"; }},
        Rejection{"WrongProduct", [](auto&, auto&, auto&, auto&, std::uint16_t& p) { p = 0x2338; }},
        Rejection{"RemovableMedia", [](auto&, os::sim::SimDiskParams& d, auto&, auto&, auto&) { d.removableMedia = true; }},
        Rejection{"NotOnUsb", [](auto&, os::sim::SimDiskParams& d, auto&, auto&, auto&) { d.busType = os::sim::kBusTypeSata; }},
        Rejection{"CbmBridge", [](auto&, auto&, SimBridgeParams& b, auto&, auto&) {
                    b.inquiryTag.clear();
                    b.inquiryVendor = "CBM";
                  }},
        Rejection{"NoChipAnswers", [](auto&, auto&, SimBridgeParams& b, auto&, auto&) {
                    b.inquiryTag.clear();
                    b.chipInfo.clear();
                  }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DockRecognition, DiskWithoutUsbDeviceGetsNoDock) {
  os::sim::SimDisk& sim = AddBayDisk(nullptr, 1);
  os::sim::AttachSimBridge(SimBridgeParams{}, sim, nullptr);
  EXPECT_FALSE(CreateDockDevice(ProgramDisk(1, nullptr)));
}
}  // namespace
