// Controllers found by their names and their interfaces, and the kind of root hub each gets.
#include <gtest/gtest.h>

#include <cctype>

#include "devices/map/interface_path.h"
#include "tests/devices/usb/usb_tree_fixture.h"

namespace {
using usbtree::Device;
using os::sim::SimUsbControllerParams;

struct ControllerSetup {
  int hcdNumber;
  bool hasInterface;
};

struct ControllerCase {
  const char* name;
  std::vector<ControllerSetup> machine;
  // Per controller found, in list order: device number, and whether its path is the
  // interface path (else "HCDn").
  std::vector<std::pair<std::int32_t, bool>> expected;
};

class Controllers : public usbtree::UsbTreeTest, public ::testing::WithParamInterface<ControllerCase> {};

TEST_P(Controllers, AreListedOnceByDriverKey) {
  const ControllerCase& c = GetParam();
  std::vector<os::sim::SimUsbController*> made;
  for (const ControllerSetup& setup : c.machine) {
    SimUsbControllerParams params;
    params.hcdNumber = setup.hcdNumber;
    params.hasInterface = setup.hasInterface;
    made.push_back(&os::sim::AddSimUsbController(params));
  }
  // A second enumeration finds nothing new.
  for (int round = 0; round < 2; ++round) {
    list_.Enumerate();
    ASSERT_EQ(list_.ChildCount(), c.expected.size()) << "round " << round;
  }
  for (std::size_t i = 0; i < c.expected.size(); ++i) {
    clWinUsbHci* controller = Controller(i);
    ASSERT_NE(controller, nullptr);
    // Matched to the machine's controller by its driver key.
    const auto sim = std::find_if(made.begin(), made.end(), [&](auto* m) {
      return EqualNoCaseAscii(m->driverKey.c_str(), controller->GetDriverKey());
    });
    ASSERT_NE(sim, made.end()) << i;
    EXPECT_EQ(controller->deviceNumber, c.expected[i].first) << i;
    if (c.expected[i].second) {
      EXPECT_STREQ(controller->GetDevicePath(), NormaliseInterfacePath((*sim)->interfacePath).c_str()) << i;
      EXPECT_EQ(controller->devInst, (*sim)->node) << i;
    } else {
      EXPECT_EQ(std::string(controller->GetDevicePath()), "HCD" + std::to_string((*sim)->params.hcdNumber)) << i;
      // Known by name only, it still finds its device node by its driver key.
      EXPECT_EQ(controller->devInst, (*sim)->node) << i;
    }
    EXPECT_FALSE(controller->removed);
  }
  EXPECT_EQ(os::sim::OpenUsbHandles(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Controllers,
    ::testing::Values(ControllerCase{"NameAndInterface", {{0, true}}, {{1, true}}},
                      ControllerCase{"NameOnly", {{0, false}}, {{1, false}}},
                      ControllerCase{"InterfaceOnly", {{-1, true}}, {{-1, true}}},
                      ControllerCase{"GapInNames", {{0, true}, {3, false}}, {{1, true}, {4, false}}},
                      ControllerCase{"NamedFirstThenInterfaceOnly", {{-1, true}, {1, true}}, {{2, true}, {-1, true}}},
                      ControllerCase{"BeyondTheNamesLookedFor", {{32, true}}, {{-1, true}}}),
    [](const auto& info) { return std::string(info.param.name); });

struct RootHubCase {
  const char* name;
  std::string rootHubName;
  enum { kNone, kPci, kVirtual } kind;
};

class RootHubs : public usbtree::UsbTreeTest, public ::testing::WithParamInterface<RootHubCase> {};

TEST_P(RootHubs, KindFollowsTheName) {
  SimUsbControllerParams params;
  params.rootHubName = GetParam().rootHubName;
  params.rootPorts = 6;
  os::sim::SimUsbController& sim = os::sim::AddSimUsbController(params);
  list_.Enumerate();
  clWinUsbHci* controller = Controller(0);
  ASSERT_NE(controller, nullptr);
  clUsbHub* hub = controller->GetRootHub();
  if (GetParam().kind == RootHubCase::kNone) {
    EXPECT_EQ(hub, nullptr);
    return;
  }
  ASSERT_NE(hub, nullptr);
  EXPECT_TRUE(hub->root);
  EXPECT_FALSE(hub->removed);
  EXPECT_EQ(dynamic_cast<clWinUsbVirtualRootHub*>(hub) != nullptr, GetParam().kind == RootHubCase::kVirtual);
  EXPECT_NE(dynamic_cast<clWinUsbRootHub*>(hub), nullptr);
  EXPECT_STREQ(hub->GetDevicePath(), GetParam().rootHubName.c_str());
  // The hub interface's node is the root hub's, and the ports follow its descriptor.
  EXPECT_EQ(hub->devInst, sim.rootHub.node);
  ASSERT_EQ(hub->ChildCount(), 6u);
  for (std::uint32_t n = 1; n <= 6; ++n) ASSERT_NE(hub->PortAt(n), nullptr);
  EXPECT_EQ(dynamic_cast<clWinUsbHub*>(hub)->hubDescriptor.size(), 71u);
  EXPECT_STREQ(hub->GetLocation(), "1");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RootHubs,
    ::testing::Values(RootHubCase{"Pci", "PCI#VEN_8086&DEV_3A34#3&11583659&0&E8#{f18a0e88-c30c-11d0-8815-00a0c906bed8}",
                                  RootHubCase::kPci},
                      RootHubCase{"PciLowerCase", "pci#ven_1022&dev_7807#3&2411e6fe&0&90#{f18a0e88}",
                                  RootHubCase::kPci},
                      RootHubCase{"Virtual", "USB#ROOT_HUB20#4&2851d18b&0#{f18a0e88-c30c-11d0-8815-00a0c906bed8}",
                                  RootHubCase::kVirtual},
                      RootHubCase{"PciWithoutVendor", "PCI#DEV_3A34#3&1", RootHubCase::kVirtual},
                      RootHubCase{"NineCharacters", "ROOTHUB#1", RootHubCase::kVirtual},
                      RootHubCase{"EightCharactersNameNothing", "ROOTHUB1", RootHubCase::kNone}),
    [](const auto& info) { return std::string(info.param.name); });

class ControllerLife : public usbtree::UsbTreeTest {};

TEST_F(ControllerLife, AControllerThatGoesTakesItsTreeAlong) {
  os::sim::SimUsbController& sim = os::sim::AddSimUsbController({});
  os::sim::PlugSimUsbDevice(sim.rootHub, 2, Device(0x0781, 0x5567));
  list_.Enumerate();
  clUsbDevice* device = DeviceAt(0, {2});
  ASSERT_NE(device, nullptr);
  os::sim::RemoveSimUsbController(sim);
  list_.Refresh();
  EXPECT_TRUE(Controller(0)->removed);
  EXPECT_TRUE(Controller(0)->GetRootHub()->removed);
  EXPECT_TRUE(device->removed);
  EXPECT_TRUE(device->GetDescriptor().empty());
  EXPECT_EQ(PresentCount(), 0u);
  EXPECT_EQ(os::sim::OpenUsbHandles(), 0u);
}

TEST_F(ControllerLife, WithoutRawAccessTheTreeIsStillOpenedDirectly) {
  os::sim::SimUsbController& sim = os::sim::AddSimUsbController({});
  os::sim::PlugSimUsbDevice(sim.rootHub, 1, Device(0x0781, 0x5567, "SanDisk", "Cruzer"));
  BecomeUser();
  list_.Enumerate();
  clUsbDevice* device = DeviceAt(0, {1});
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(device->VendorId(), 0x0781);
  EXPECT_STREQ(device->GetProduct(), "Cruzer");
  std::size_t viaProxy = 0, direct = 0;
  for (const auto& open : os::sim::DeviceOpens()) (open.path == "\\\\.\\ZARARORA" ? viaProxy : direct) += open.ok;
  EXPECT_EQ(viaProxy, 0u);
  EXPECT_GT(direct, 0u);
  EXPECT_EQ(os::sim::OpenDeviceHandles(), 0u);
}

TEST_F(ControllerLife, WithoutTheProxyTheTreeIsOpenedDirectly) {
  os::sim::SimUsbController& sim = os::sim::AddSimUsbController({});
  os::sim::PlugSimUsbDevice(sim.rootHub, 1, Device(0x0781, 0x5567));
  os::sim::SetProxyDriverInstalled(false);
  BecomeUser();
  list_.Enumerate();
  ASSERT_NE(DeviceAt(0, {1}), nullptr);
  EXPECT_EQ(DeviceAt(0, {1})->ProductId(), 0x5567);
}
}  // namespace

namespace {
struct LongNameCase {
  const char* name;
  std::size_t driverKeyLength, rootHubNameLength;
};

class LongNames : public usbtree::UsbTreeTest, public ::testing::WithParamInterface<LongNameCase> {};

// Names longer than the first buffer are asked for again with the length the driver reports.
TEST_P(LongNames, AreAskedForAgainWhole) {
  SimUsbControllerParams params;
  params.driverKey = "{36FC9E60-C465-11CF-8056-444553540000}\\" + std::string(GetParam().driverKeyLength, 'K');
  params.rootHubName = "PCI#VEN_10DE&DEV_0AA5#" + std::string(GetParam().rootHubNameLength, 'h');
  // Reachable by name only, so that the key can come from nowhere but the controller.
  params.hasInterface = false;
  os::sim::SimUsbController& sim = os::sim::AddSimUsbController(params);
  os::sim::SimUsbDevice& device = os::sim::PlugSimUsbDevice(sim.rootHub, 1, Device(0x0781, 0x0001));
  list_.Enumerate();
  ASSERT_EQ(list_.ChildCount(), 1u);
  EXPECT_EQ(std::string(Controller(0)->GetDriverKey()), params.driverKey);
  ASSERT_NE(Controller(0)->GetRootHub(), nullptr);
  EXPECT_EQ(std::string(Controller(0)->GetRootHub()->GetDevicePath()), params.rootHubName);
  ASSERT_NE(DeviceAt(0, {1}), nullptr);
  EXPECT_EQ(std::string(DeviceAt(0, {1})->GetDriverKey()), device.driverKey);
}

INSTANTIATE_TEST_SUITE_P(Cases, LongNames,
                         ::testing::Values(LongNameCase{"Short", 4, 8}, LongNameCase{"BeyondTheFirstBuffers", 300, 700},
                                           LongNameCase{"Exactly512Bytes", 214, 500},
                                           LongNameCase{"OneUnitOver512Bytes", 215, 500}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ControllerLife, CloseDeviceClosesTheRootHubToo) {
  os::sim::AddSimUsbController({});
  list_.Enumerate();
  clWinUsbHci* controller = Controller(0);
  ASSERT_NE(controller, nullptr);
  auto* hub = dynamic_cast<clWinUsbHub*>(controller->GetRootHub());
  ASSERT_NE(hub, nullptr);
  ASSERT_NE(controller->OpenHandle(), os::kInvalidHandle);
  ASSERT_NE(hub->OpenHandle(), os::kInvalidHandle);
  EXPECT_EQ(os::sim::OpenUsbHandles(), 2u);
  controller->CloseDevice();
  EXPECT_EQ(os::sim::OpenUsbHandles(), 0u);
}
}  // namespace
