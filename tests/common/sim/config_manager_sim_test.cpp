#include <gtest/gtest.h>

#include <string>

#include "common/system/config_manager.h"
#include "os/sim/sim_devices.h"
#include "sim_fixture.h"

namespace {
constexpr std::uint32_t kRegSz = 1;
constexpr std::uint32_t kRegBinary = 3;
}  // namespace

// root - controller - hub - { storage - disk, keyboard }, and a second controller.
class DeviceTreeOnSim : public simtest::SimMachine {
protected:
  DeviceTreeOnSim() {
    root = os::sim::RootDevNode();
    controller = os::sim::AddDevNode(root, "PCI\\VEN_8086&DEV_3A34\\3&11583659&0&E8");
    second = os::sim::AddDevNode(root, "PCI\\VEN_8086&DEV_3A35\\3&11583659&0&E9");
    hub = os::sim::AddDevNode(controller, "USB\\ROOT_HUB\\4&1F1E2F3C&0");
    storage = os::sim::AddDevNode(hub, "USB\\VID_152D&PID_2352\\0123456789AB");
    keyboard = os::sim::AddDevNode(hub, "USB\\VID_046D&PID_C31C\\5&2F6B0&0&2");
    disk = os::sim::AddDevNode(storage, "USBSTOR\\DISK&VEN_JMICRON&PROD_CLONE\\0123456789AB&0");
    os::sim::SetDevNodeString(storage, os::kCmDrpDriver, "{36FC9E60-C465-11CF-8056-444553540000}\\0012");
    os::sim::SetDevNodeString(keyboard, os::kCmDrpDriver, "{745A17A0-74D3-11D0-B6FE-00A0C90F57DA}\\0003");
    os::sim::SetDevNodeString(storage, os::kCmDrpDeviceDesc, "USB Mass Storage Device");
    os::sim::SetDevNodeProperty(keyboard, os::kCmDrpHardwareId, kRegBinary, {1, 2, 3});
    EXPECT_TRUE(BindConfigManager());
  }
  os::DevInst root, controller, second, hub, storage, keyboard, disk;
};

TEST_F(DeviceTreeOnSim, RelationsOfTheTree) {
  EXPECT_EQ(CmFirstChild(root), controller);
  EXPECT_EQ(CmNextSibling(controller), second);
  EXPECT_EQ(CmNextSibling(second), kNoDevInst);
  EXPECT_EQ(CmParentOf(disk), storage);
  EXPECT_EQ(CmParentOf(root), kNoDevInst);
  EXPECT_EQ(CmFirstChild(disk), kNoDevInst);
}

TEST_F(DeviceTreeOnSim, DescendantsAreFoundDepthFirst) {
  struct Case {
    os::DevInst ancestor, candidate;
    bool below;
  };
  const Case cases[] = {
      {controller, disk, true},  {controller, keyboard, true}, {hub, storage, true},  {root, disk, true},
      {disk, controller, false}, {storage, hub, false},        {second, disk, false}, {keyboard, disk, false},
      {disk, disk, false},       {storage, kNoDevInst, false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsDescendant(c.ancestor, c.candidate), c.below) << c.ancestor << " " << c.candidate;
}

TEST_F(DeviceTreeOnSim, IdentifiersAndProperties) {
  BlockPtr<char> id = GetDeviceIdText(disk);
  ASSERT_TRUE(id);
  EXPECT_STREQ(id.get(), "USBSTOR\\DISK&VEN_JMICRON&PROD_CLONE\\0123456789AB&0");
  EXPECT_FALSE(GetDeviceIdText(999));

  std::uint32_t size = 0;
  BlockPtr<std::uint8_t> description = GetDeviceProperty(storage, os::kCmDrpDeviceDesc, kRegSz, &size);
  ASSERT_TRUE(description);
  EXPECT_EQ(size, sizeof "USB Mass Storage Device");
  EXPECT_STREQ(reinterpret_cast<const char*>(description.get()), "USB Mass Storage Device");
  // The property is there, but of another type than asked for.
  EXPECT_FALSE(GetDeviceProperty(keyboard, os::kCmDrpHardwareId, kRegSz, &size));
  EXPECT_EQ(size, 0u);
  EXPECT_TRUE(GetDeviceProperty(keyboard, os::kCmDrpHardwareId, kRegBinary, &size));
  EXPECT_FALSE(GetDeviceProperty(disk, os::kCmDrpDeviceDesc, kRegSz));
}

TEST_F(DeviceTreeOnSim, ChildByDriverKeyIgnoresCase) {
  EXPECT_EQ(FindChildByDriverKey(hub, "{745a17a0-74d3-11d0-b6fe-00a0c90f57da}\\0003"), keyboard);
  EXPECT_EQ(FindChildByDriverKey(hub, "{36FC9E60-C465-11CF-8056-444553540000}\\0012"), storage);
  EXPECT_EQ(FindChildByDriverKey(hub, "{36FC9E60-C465-11CF-8056-444553540000}\\0013"), kNoDevInst);
  EXPECT_EQ(FindChildByDriverKey(controller, "{745A17A0-74D3-11D0-B6FE-00A0C90F57DA}\\0003"), kNoDevInst);
}

TEST_F(DeviceTreeOnSim, EjectionIsAcceptedOrVetoed) {
  EXPECT_TRUE(EjectDevice(storage, true));
  EXPECT_TRUE(EjectDevice(storage, false));
  os::sim::SetEjectVeto(storage, 6, "USBSTOR\\DISK");  // PNP_VetoOutstandingOpen
  EXPECT_FALSE(EjectDevice(storage, true));
  EXPECT_FALSE(EjectDevice(storage, false));
  // A request that fails without a veto (here: no such device) is no success either.
  EXPECT_FALSE(EjectDevice(999, true));
  ASSERT_EQ(os::sim::RemovalRequests().size(), 4u);
  EXPECT_TRUE(os::sim::RemovalRequests()[0].accepted);
  EXPECT_FALSE(os::sim::RemovalRequests()[2].accepted);
}

TEST_F(DeviceTreeOnSim, On9xEjectionIsQueryThenRemove) {
  UseWindows98();
  EXPECT_TRUE(EjectDevice(storage, true));
  const auto& requests = os::sim::RemovalRequests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].kind, os::sim::RemovalRequest::kQueryRemove);
  EXPECT_EQ(requests[1].kind, os::sim::RemovalRequest::kRemove);
  os::sim::SetEjectVeto(storage, 6, "");
  EXPECT_FALSE(EjectDevice(storage, true));
  EXPECT_EQ(requests.size(), 3u);  // the refused query; no removal after it
}

TEST_F(DeviceTreeOnSim, WithoutTheModuleNothingIsBound) {
  UnbindConfigManager();
  EXPECT_EQ(CmFirstChild(root), kNoDevInst);
  EXPECT_FALSE(IsDescendant(controller, disk));
  Machine().configManagerModule = false;
  EXPECT_FALSE(BindConfigManager());
  os::DevInst child = 0;
  EXPECT_EQ(CmGetChild(child, root), os::kCrNotBound);
  EXPECT_EQ(CmGetRegistryProperty(storage, os::kCmDrpDriver, nullptr, nullptr, nullptr), os::kCrNotBound);
}
