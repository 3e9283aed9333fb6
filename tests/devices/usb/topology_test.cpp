// Hubs and devices below the root hubs: where each sits, what its port tells of it, and
// how the tree follows plugging and unplugging.
#include <gtest/gtest.h>

#include "devices/map/interface_path.h"
#include "devices/usb/usb_layout.h"
#include "tests/devices/usb/usb_tree_fixture.h"

namespace {
using usbtree::Device;
using os::sim::SimUsbDeviceParams;
using os::sim::SimUsbPipe;

struct DeviceCase {
  const char* name;
  SimUsbDeviceParams device;
  std::uint16_t versionCode;
};

SimUsbDeviceParams WithSpeed(SimUsbDeviceParams p, bool lowSpeed, std::vector<SimUsbPipe> pipes,
                             std::uint16_t bcdUsb = 0x200) {
  p.lowSpeed = lowSpeed;
  p.pipes = std::move(pipes);
  p.bcdUsb = bcdUsb;
  return p;
}

class Devices : public usbtree::UsbTreeTest, public ::testing::WithParamInterface<DeviceCase> {};

// Root port 2 holds a hub, whose port 3 holds the device.
TEST_P(Devices, ReportIdsStringsSpeedAndLocation) {
  const DeviceCase& c = GetParam();
  os::sim::SimUsbController& sim = os::sim::AddSimUsbController({});
  os::sim::SimUsbHub& hub = os::sim::PlugSimUsbHub(sim.rootHub, 2, 4);
  os::sim::SimUsbDevice& simDevice = os::sim::PlugSimUsbDevice(hub, 3, c.device);
  list_.Enumerate();
  clUsbDevice* device = DeviceAt(0, {2, 3});
  ASSERT_NE(device, nullptr);
  EXPECT_NE(dynamic_cast<clWinUsbDevice*>(device), nullptr);
  EXPECT_EQ(device->devInst, simDevice.node);
  EXPECT_STREQ(device->GetDevicePath(), NormaliseInterfacePath(simDevice.interfacePath).c_str());
  EXPECT_TRUE(EqualNoCaseAscii(device->GetDriverKey(), simDevice.driverKey.c_str()));
  EXPECT_EQ(device->VendorId(), c.device.vendorId);
  EXPECT_EQ(device->ProductId(), c.device.productId);
  EXPECT_EQ(device->connectionKey, simDevice.address);
  EXPECT_EQ(device->GetPort()->ConnectionKey(), simDevice.address);
  EXPECT_EQ(device->GetPort()->portNumber, 3u);
  EXPECT_EQ(UsbLocation(device->GetPort()), "1-2-3");
  EXPECT_EQ(device->UsbVersionCode(), c.versionCode);
  const auto text = [](const char* t) { return t ? std::string(t) : std::string("(none)"); };
  const auto expected = [](const std::string& t) { return t.empty() ? std::string("(none)") : t; };
  EXPECT_EQ(text(device->GetManufacturer()), expected(c.device.manufacturer));
  EXPECT_EQ(text(device->GetProduct()), expected(c.device.product));
  EXPECT_EQ(text(device->GetSerialNumber()), expected(c.device.serial));
  EXPECT_EQ(device->IsManufacturer(c.device.manufacturer.c_str()), !c.device.manufacturer.empty());
  EXPECT_FALSE(device->IsProduct("something else"));
  EXPECT_EQ(os::sim::OpenUsbHandles(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Devices,
    ::testing::Values(
        DeviceCase{"HighSpeedDisk", WithSpeed(usbtree::Device(0x152D, 0x2352, "Morvane Electronics",
                                                                            "Clone Dock", "000000000123"),
                                              false, {{3, 8}, {2, 512}, {2, 512}}),
                   0x200},
        DeviceCase{"LowSpeedMouse", WithSpeed(usbtree::Device(0x046D, 0xC077, "Logitech", "Mouse"), true,
                                              {{3, 4}}),
                   0x100},
        DeviceCase{"FullSpeedBulk", WithSpeed(usbtree::Device(0x0781, 0x5151, "", "Stick"), false,
                                              {{2, 64}, {2, 64}}),
                   0x110},
        DeviceCase{"SuperSpeedBulk", WithSpeed(usbtree::Device(0x0BC2, 0x2322, "Drives Inc"), false,
                                               {{2, 1024}}),
                   0x300},
        DeviceCase{"NoPipesGiveBcdUsb", WithSpeed(usbtree::Device(0x1234, 0x0001), false, {}, 0x110),
                   0x110},
        DeviceCase{"ThirtyPipesNoBulk",
                   WithSpeed(usbtree::Device(0x1234, 0x0002, "Many"), false,
                             std::vector<SimUsbPipe>(40, SimUsbPipe{3, 64})),
                   0}),
    [](const auto& info) { return std::string(info.param.name); });

class Topology : public usbtree::UsbTreeTest, public ::testing::WithParamInterface<bool> {};

// Root port 1: hub A; A port 4: hub B; B port 2: a device; root port 3: a device. Listed
// deepest first, hub B is seen before the hub it hangs on and is placed in a later round.
TEST_P(Topology, HubsChainedAreFoundWhateverTheInterfaceOrder) {
  os::sim::SetSimUsbInterfacesDeepestFirst(GetParam());
  os::sim::SimUsbController& sim = os::sim::AddSimUsbController({});
  os::sim::SimUsbHub& a = os::sim::PlugSimUsbHub(sim.rootHub, 1, 4);
  os::sim::SimUsbHub& b = os::sim::PlugSimUsbHub(a, 4, 7);
  os::sim::SimUsbDevice& onB = os::sim::PlugSimUsbDevice(b, 2, Device(0x0781, 0x0001));
  os::sim::PlugSimUsbDevice(sim.rootHub, 3, Device(0x0781, 0x0002));
  for (int round = 0; round < 2; ++round) {
    list_.Enumerate();
    EXPECT_EQ(PresentCount(), 6u) << round;  // controller, root hub, two hubs, two devices
    // Found through its interface (which gives the path), so hub B was placed before.
    clUsbDevice* device = DeviceAt(0, {1, 4, 2});
    ASSERT_NE(device, nullptr);
    ASSERT_NE(device->GetDevicePath(), nullptr) << round;
    EXPECT_STREQ(device->GetDevicePath(), NormaliseInterfacePath(onB.interfacePath).c_str());
  }
  auto* hubA = dynamic_cast<clWinUsbHub*>(At(0, {1}));
  auto* hubB = dynamic_cast<clWinUsbHub*>(At(0, {1, 4}));
  ASSERT_NE(hubA, nullptr);
  ASSERT_NE(hubB, nullptr);
  EXPECT_FALSE(hubA->root);
  EXPECT_EQ(hubA->devInst, a.node);
  EXPECT_EQ(hubB->devInst, b.node);
  EXPECT_TRUE(EqualNoCaseAscii(hubB->GetDevicePath(), b.name.c_str()));
  EXPECT_EQ(hubB->ChildCount(), 7u);
  EXPECT_EQ(hubB->hubDescriptor.size(), 71u);
  EXPECT_EQ(hubB->GetPort(), hubA->PortAt(4));
  EXPECT_EQ(hubB->GetController(), Controller(0));
  EXPECT_STREQ(hubB->GetLocation(), "1-1-4");
  ASSERT_EQ(hubB->GetDescriptor().size(), usbdesc::kDeviceDescriptorBytes);
  EXPECT_EQ(hubB->GetDescriptor()[4], 9);  // the hub device class
  ASSERT_NE(DeviceAt(0, {1, 4, 2}), nullptr);
  EXPECT_EQ(DeviceAt(0, {1, 4, 2})->ProductId(), 0x0001);
  EXPECT_EQ(UsbLocation(DeviceAt(0, {1, 4, 2})->GetPort()), "1-1-4-2");
  ASSERT_NE(DeviceAt(0, {3}), nullptr);
  EXPECT_EQ(DeviceAt(0, {3})->ProductId(), 0x0002);
  // Found from the list by their nodes and paths.
  EXPECT_EQ(list_.FindByDevInst(b.node), hubB);
  EXPECT_EQ(list_.FindByPath(b.name.c_str()), hubB);
  EXPECT_EQ(os::sim::OpenUsbHandles(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Orders, Topology, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "DeepestFirst" : "TreeOrder"; });

class TreeChanges : public usbtree::UsbTreeTest {};

TEST_F(TreeChanges, UnpluggedDevicesAreMarkedAndNewOnesFound) {
  os::sim::SimUsbController& sim = os::sim::AddSimUsbController({});
  os::sim::SimUsbHub& hub = os::sim::PlugSimUsbHub(sim.rootHub, 2, 4);
  os::sim::PlugSimUsbDevice(hub, 1, Device(0x0781, 0x0001));
  list_.Enumerate();
  clUsbDevice* first = DeviceAt(0, {2, 1});
  ASSERT_NE(first, nullptr);
  clUsbPort* port = first->GetPort();
  port->portChanged = false;
  list_.changed = false;

  os::sim::UnplugSimUsb(hub, 1);
  list_.Refresh();
  EXPECT_TRUE(first->removed);
  EXPECT_TRUE(port->portChanged);
  EXPECT_TRUE(list_.changed);
  EXPECT_TRUE(port->connectionInfo.empty());
  EXPECT_EQ(port->PresentChild(), nullptr);
  EXPECT_EQ(first->GetPort(), port);  // it stays until dropped

  // Something else in the same port, and a device on a new hub elsewhere.
  port->portChanged = false;
  os::sim::PlugSimUsbDevice(hub, 1, Device(0x0781, 0x0002));
  os::sim::SimUsbHub& late = os::sim::PlugSimUsbHub(sim.rootHub, 4, 2);
  os::sim::PlugSimUsbDevice(late, 2, Device(0x0781, 0x0003));
  list_.Refresh();
  clUsbDevice* second = DeviceAt(0, {2, 1});
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, first);
  EXPECT_EQ(second->ProductId(), 0x0002);
  EXPECT_TRUE(port->portChanged);
  ASSERT_NE(DeviceAt(0, {4, 2}), nullptr);
  EXPECT_EQ(DeviceAt(0, {4, 2})->ProductId(), 0x0003);
  EXPECT_EQ(port->ChildCount(), 2u);

  // Pulling the hub takes what hangs on it along.
  clDevice* lateHub = At(0, {4});
  clUsbDevice* onLateHub = DeviceAt(0, {4, 2});
  os::sim::UnplugSimUsb(sim.rootHub, 4);
  list_.Refresh();
  EXPECT_TRUE(lateHub->removed);
  EXPECT_TRUE(onLateHub->removed);
  EXPECT_EQ(PresentCount(), 4u);
  EXPECT_EQ(os::sim::OpenUsbHandles(), 0u);
}

TEST_F(TreeChanges, ASwapBetweenTwoRefreshesGivesANewDevice) {
  os::sim::SimUsbController& sim = os::sim::AddSimUsbController({});
  os::sim::PlugSimUsbDevice(sim.rootHub, 3, Device(0x0781, 0x0001));
  list_.Enumerate();
  clUsbDevice* first = DeviceAt(0, {3});
  ASSERT_NE(first, nullptr);
  os::sim::UnplugSimUsb(sim.rootHub, 3);
  os::sim::PlugSimUsbDevice(sim.rootHub, 3, Device(0x0781, 0x0002));
  list_.Refresh();
  EXPECT_TRUE(first->removed);
  ASSERT_NE(DeviceAt(0, {3}), nullptr);
  EXPECT_NE(DeviceAt(0, {3}), first);
  EXPECT_EQ(DeviceAt(0, {3})->ProductId(), 0x0002);
}

TEST_F(TreeChanges, DevicesWithoutInterfaceAreFoundByThePortWalk) {
  os::sim::SimUsbController& sim = os::sim::AddSimUsbController({});
  SimUsbDeviceParams hidden = Device(0x0781, 0x0009, "Hidden");
  hidden.hasInterface = false;
  os::sim::SimUsbHub& hub = os::sim::PlugSimUsbHub(sim.rootHub, 1, 4, hidden);
  os::sim::SimUsbDevice& device = os::sim::PlugSimUsbDevice(hub, 4, hidden);
  list_.Enumerate();
  clDevice* foundHub = At(0, {1});
  ASSERT_NE(dynamic_cast<clWinUsbHub*>(foundHub), nullptr);
  EXPECT_EQ(foundHub->devInst, hub.node);
  clUsbDevice* found = DeviceAt(0, {1, 4});
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->devInst, device.node);
  EXPECT_STREQ(found->GetManufacturer(), "Hidden");
}

TEST_F(TreeChanges, AHubThatAnswersNoPortsHoldsNothing) {
  os::sim::SimUsbController& sim = os::sim::AddSimUsbController({});
  os::sim::SimUsbHub& mute = os::sim::PlugSimUsbHub(sim.rootHub, 1, 4);
  mute.answersNoPorts = true;
  os::sim::PlugSimUsbDevice(mute, 2, Device(0x0781, 0x0001));
  os::sim::PlugSimUsbDevice(sim.rootHub, 2, Device(0x0781, 0x0002));
  list_.Enumerate();
  auto* hub = dynamic_cast<clWinUsbHub*>(At(0, {1}));
  ASSERT_NE(hub, nullptr);
  EXPECT_EQ(hub->ChildCount(), 0u);
  EXPECT_TRUE(hub->hubDescriptor.empty());
  ASSERT_NE(DeviceAt(0, {2}), nullptr);
  EXPECT_EQ(PresentCount(), 4u);
}

struct HubTypeCase {
  const char* name;
  std::uint8_t type;
  std::uint32_t ports;
};

class HubDescriptorTypes : public usbtree::UsbTreeTest, public ::testing::WithParamInterface<HubTypeCase> {};

TEST_P(HubDescriptorTypes, OnlyHubDescriptorsAreKept) {
  os::sim::SimUsbController& sim = os::sim::AddSimUsbController({});
  os::sim::SimUsbHub& hub = os::sim::PlugSimUsbHub(sim.rootHub, 1, 3);
  hub.descriptorType = GetParam().type;
  list_.Enumerate();
  auto* found = dynamic_cast<clWinUsbHub*>(At(0, {1}));
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->ChildCount(), GetParam().ports);
  EXPECT_EQ(found->hubDescriptor.empty(), GetParam().ports == 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, HubDescriptorTypes,
                         ::testing::Values(HubTypeCase{"UsbTwo", 0x29, 3}, HubTypeCase{"SuperSpeed", 0x2A, 3},
                                           HubTypeCase{"DeviceDescriptorType", 0x01, 0},
                                           HubTypeCase{"Zero", 0x00, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

struct InconsistentCase {
  const char* name;
  std::uint32_t inconsistent;
  bool found;
};

class InconsistentAnswers : public usbtree::UsbTreeTest, public ::testing::WithParamInterface<InconsistentCase> {};

TEST_P(InconsistentAnswers, AreAskedAgainUpToFiveTimes) {
  os::sim::SimUsbController& sim = os::sim::AddSimUsbController({});
  os::sim::SimUsbDevice& d = os::sim::PlugSimUsbDevice(sim.rootHub, 1, Device(0x0781, 0x0042));
  d.inconsistentAnswers = GetParam().inconsistent;
  list_.Enumerate();
  clUsbDevice* device = DeviceAt(0, {1});
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(device->ProductId(), GetParam().found ? 0x0042 : 0);
  EXPECT_GE(d.connectionRequests, std::min<std::uint32_t>(GetParam().inconsistent + 1, 5));
}

INSTANTIATE_TEST_SUITE_P(Cases, InconsistentAnswers,
                         ::testing::Values(InconsistentCase{"None", 0, true}, InconsistentCase{"Four", 4, true},
                                           InconsistentCase{"Many", 100, false}),
                         [](const auto& info) { return std::string(info.param.name); });
}  // namespace

namespace {
struct PortRefreshCase {
  const char* name;
  std::string rootHubName;
  bool reread;  // the root hub reads its ports' information at each refresh
};

class PortRefresh : public usbtree::UsbTreeTest, public ::testing::WithParamInterface<PortRefreshCase> {};

TEST_P(PortRefresh, AVirtualRootHubRereadsItsPorts) {
  os::sim::SimUsbControllerParams params;
  params.rootHubName = GetParam().rootHubName;
  os::sim::SimUsbController& sim = os::sim::AddSimUsbController(params);
  os::sim::SimUsbDevice& d = os::sim::PlugSimUsbDevice(sim.rootHub, 2, usbtree::Device(0x0781, 0x0001));
  list_.Enumerate();
  clUsbDevice* device = DeviceAt(0, {2});
  ASSERT_NE(device, nullptr);
  const std::uint8_t key = device->connectionKey;
  clUsbPort* port = device->GetPort();
  port->portChanged = false;
  list_.changed = false;
  // The device was given a new address behind the program's back.
  d.address = 77;
  list_.Refresh();
  EXPECT_EQ(port->portChanged, GetParam().reread);
  EXPECT_EQ(list_.changed, GetParam().reread);
  EXPECT_EQ(port->ConnectionKey(), GetParam().reread ? 77 : key);
  EXPECT_FALSE(device->removed);
}

INSTANTIATE_TEST_SUITE_P(Cases, PortRefresh,
                         ::testing::Values(PortRefreshCase{"Pci", "PCI#VEN_1033&DEV_00E0#4&1", false},
                                           PortRefreshCase{"Virtual", "USB#ROOT_HUB#4&2&0#{f18a0e88}", true}),
                         [](const auto& info) { return std::string(info.param.name); });
}  // namespace
