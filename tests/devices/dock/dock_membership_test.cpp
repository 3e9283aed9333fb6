// Which disks join a dock: the other disk of the same USB device, the disk of another
// dock USB device on the same external hub; nothing under another hub or the root hub.
#include <gtest/gtest.h>

#include "devices/dock/kestovar_device.h"
#include "tests/devices/dock/dock_fixture.h"

namespace {
using docktest::Dock;
using os::sim::SimBridgeParams;

class DockMembership : public docktest::DockTest {};

TEST_F(DockMembership, SecondDiskOfTheSameUsbDeviceJoinsWithTheFirstsChipCode) {
  SimBridgeParams params;
  params.inquiryTag = "j539";  // no bay copy: membership alone
  Dock dock = MakeDock(externalHub_->PortAt(1), params, 1);
  clNtDisk* first = ProgramDisk(1, dock.usb);
  clNtDisk* second = ProgramDisk(2, dock.usb);
  auto created = CreateDockDevice(first);
  ASSERT_TRUE(created);
  EXPECT_TRUE(created->AddDisk(second, 0x1234));
  EXPECT_EQ(created->MemberIndex(second), 1);
  EXPECT_EQ(created->Member(1).chipCode, 0x2539);
  EXPECT_TRUE(created->AddDisk(second, 0));  // already a member
  EXPECT_EQ(created->MemberCount(), 2);
}

struct Placement {
  const char* name;
  int hub;  // 0: the same external hub, 1: another external hub, 2: the root hub
  bool joins;
};

class DockPlacement : public DockMembership, public ::testing::WithParamInterface<Placement> {};

TEST_P(DockPlacement, DiskOfAnotherUsbDevice) {
  SimBridgeParams params;
  params.inquiryTag = "j539";
  clUsbPort* firstPort = GetParam().hub == 2 ? rootHub_.PortAt(3) : externalHub_->PortAt(1);
  clUsbPort* secondPort = GetParam().hub == 0   ? externalHub_->PortAt(2)
                          : GetParam().hub == 1 ? otherHub_->PortAt(1)
                                                : rootHub_.PortAt(4);
  Dock a = MakeDock(firstPort, params, 1, false);
  Dock b = MakeDock(secondPort, params, 2, false);
  auto created = CreateDockDevice(ProgramDisk(1, a.usb));
  ASSERT_TRUE(created);
  clNtDisk* other = ProgramDisk(2, b.usb);
  EXPECT_EQ(created->AddDisk(other, 0), GetParam().joins);
  EXPECT_EQ(created->MemberIndex(other), GetParam().joins ? 1 : -1);
  if (GetParam().joins) {
    EXPECT_EQ(created->Member(1).chipCode, 0x2539);  // its own chip, identified
  }
}

INSTANTIATE_TEST_SUITE_P(Hubs, DockPlacement,
                         ::testing::Values(Placement{"SameExternalHub", 0, true}, Placement{"AnotherHub", 1, false},
                                           Placement{"RootHub", 2, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DockMembership, PlainUsbDiskOnTheSameHubDoesNotJoin) {
  SimBridgeParams params;
  params.inquiryTag = "j539";
  Dock a = MakeDock(externalHub_->PortAt(1), params, 1, false);
  clUsbDevice* stick = PlugUsbDevice(externalHub_->PortAt(3), 0x0781, 0x5567, "Stick Maker");
  AddBayDisk(stick, 5);
  auto created = CreateDockDevice(ProgramDisk(1, a.usb));
  ASSERT_TRUE(created);
  EXPECT_FALSE(created->AddDisk(ProgramDisk(5, stick), 0));
}

TEST_F(DockMembership, RemovingTheFirstDiskMovesTheSecondDown) {
  Dock dock = MakeDock(externalHub_->PortAt(1), SimBridgeParams{}, 1);
  clNtDisk* first = ProgramDisk(1, dock.usb);
  clNtDisk* second = ProgramDisk(2, dock.usb);
  auto created = CreateDockDevice(first);
  ASSERT_TRUE(created && created->AddDisk(second, 0));
  ASSERT_TRUE(created->baysKnown);
  EXPECT_FALSE(created->RemoveDisk(nullptr));
  EXPECT_TRUE(created->RemoveDisk(first));
  EXPECT_EQ(created->MemberIndex(second), 0);
  EXPECT_EQ(created->Member(1).disk, nullptr);
  EXPECT_FALSE(created->baysKnown);
  EXPECT_TRUE(created->sourceBayKnown);
  EXPECT_FALSE(created->removed);
  EXPECT_FALSE(created->RemoveDisk(first));
  EXPECT_TRUE(created->RemoveDisk(second));
  EXPECT_TRUE(created->removed);
  EXPECT_FALSE(created->RemoveDisk(second));
}
}  // namespace
