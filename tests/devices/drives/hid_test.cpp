// HID devices: the library bound by its full path, the devices it reports, and their
// binding to the USB device they hang on.
#include "tests/devices/drives/drive_fixture.h"

#include "devices/model/hid.h"
#include "devices/model/hid_list.h"
#include "devices/nt/nt_optical.h"
#include "devices/model/optical_list.h"
#include "os/sim/sim_devices.h"
#include "os/sim/devices/sim_hid.h"

namespace {
using drvtest::DriveTest;

os::sim::SimHidParams HidParams(int n, os::DevInst parent = 0) {
  os::sim::SimHidParams p;
  p.interfacePath = "\\\\?\\hid#vid_152d&pid_235" + std::to_string(n) + "#7&1&0&000" + std::to_string(n) +
                    "#{4d1e55b2-f16f-11cf-88cb-001111000030}";
  p.deviceId = "HID\\VID_152D&PID_235" + std::to_string(n) + "\\7&1&0&000" + std::to_string(n);
  p.parent = parent;
  p.vendorId = 0x152D;
  p.productId = static_cast<std::uint16_t>(0x2350 + n);
  p.inputReportLength = static_cast<std::uint16_t>(9 + n);
  p.outputReportLength = static_cast<std::uint16_t>(17 + n);
  p.description = "USB Input Device";
  return p;
}

clWinHid* HidAt(clWinHidList& list, std::size_t index) {
  clDevice* d = list.FirstDevice();
  for (std::size_t i = 0; d && i < index; ++i) d = list.NextDevice(d);
  return static_cast<clWinHid*>(d);
}

struct HidCase {
  const char* name;
  bool capsFail, attributesFail, openFails;
  const char* missingEntry;  // none: every entry point is there
  bool listed;
  bool hasIds, hasLengths;
};

class HidProbeTest : public DriveTest, public ::testing::WithParamInterface<HidCase> {};

TEST_P(HidProbeTest, KeepsWhatTheLibraryTells) {
  const HidCase& c = GetParam();
  os::sim::SimHidParams p = HidParams(1);
  p.capsFail = c.capsFail;
  p.attributesFail = c.attributesFail;
  if (c.openFails) p.openError = os::kErrorSharingViolation;
  os::sim::AddSimHid(p);
  os::sim::AddSimHid(HidParams(2));
  if (c.missingEntry) os::sim::TheHidLibrary().missingEntries.insert(c.missingEntry);
  clWinHidList list;
  list.Enumerate();
  // The second device is there in every case.
  ASSERT_EQ(list.ChildCount(), c.listed ? 2u : 1u);
  clWinHid* second = HidAt(list, c.listed ? 1 : 0);
  const bool noAttributes = c.missingEntry && std::string(c.missingEntry) == "HidD_GetAttributes";
  EXPECT_EQ(second->productId, noAttributes ? 0 : 0x2352);
  if (!c.listed) return;
  clWinHid* hid = HidAt(list, 0);
  EXPECT_EQ(hid->vendorId, c.hasIds ? 0x152D : 0);
  EXPECT_EQ(hid->productId, c.hasIds ? 0x2351 : 0);
  EXPECT_EQ(hid->inputReportLength, c.hasLengths ? 10 : 0);
  EXPECT_EQ(hid->outputReportLength, c.hasLengths ? 18 : 0);
  EXPECT_STREQ(hid->GetFriendlyName(), "USB Input Device");
  const os::sim::SimHid& sim = os::sim::SimHidAt(0);
  EXPECT_EQ(sim.preparsedOut, sim.preparsedFreed);
  EXPECT_EQ(sim.opens, sim.closes);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, HidProbeTest,
    ::testing::Values(HidCase{"Everything", false, false, false, nullptr, true, true, true},
                      HidCase{"CapabilitiesFail", true, false, false, nullptr, true, true, false},
                      HidCase{"AttributesFail", false, true, false, nullptr, true, false, true},
                      HidCase{"NoCapsEntryPoint", false, false, false, "HidP_GetCaps", true, true, false},
                      HidCase{"NoAttributesEntryPoint", false, false, false, "HidD_GetAttributes", true, false, true},
                      HidCase{"DoesNotOpen", false, false, true, nullptr, false, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DriveTest, HidLibraryIsLoadedOnceByItsFullPath) {
  os::sim::AddSimHid(HidParams(1));
  os::sim::SimHidLibrary& library = os::sim::TheHidLibrary();
  {
    clWinHidList first;
    clWinHidList second;
    EXPECT_TRUE(first.hasHidGuid);
    EXPECT_EQ(first.hidGuid, os::sim::kSimHidGuid);
    first.Enumerate();
    EXPECT_EQ(first.ChildCount(), 1u);
    EXPECT_EQ(library.loads, 1u);
    EXPECT_EQ(library.frees, 0u);
  }
  ASSERT_EQ(library.loadedPaths.size(), 1u);
  EXPECT_EQ(library.loadedPaths[0], "C:\\Windows\\system32\\HID.DLL");
  EXPECT_EQ(library.frees, 1u);
  EXPECT_FALSE(os::IsHidEntryBound(os::HidEntry::GetHidGuid));
}

TEST_F(DriveTest, WithoutTheHidLibraryTheListStaysEmpty) {
  os::sim::AddSimHid(HidParams(1));
  for (const char* missing : {"", "HidD_GetHidGuid"}) {
    SCOPED_TRACE(missing);
    os::sim::SimHidLibrary& library = os::sim::TheHidLibrary();
    library.installed = *missing != '\0';
    library.missingEntries = {missing};
    clWinHidList list;
    EXPECT_FALSE(list.hasHidGuid);
    list.Enumerate();
    EXPECT_EQ(list.ChildCount(), 0u);
    EXPECT_EQ(os::sim::SimHidAt(0).opens, 0u);
  }
}

// A USB device as the relation pass sees it.
class UsbStandIn : public clDevice {
public:
  explicit UsbStandIn(os::DevInst node) {
    kind = DeviceKind::UsbDevice;
    devInst = node;
  }
};

class UsbStandInList : public clDeviceList {
public:
  UsbStandInList() { kind = DeviceKind::UsbDevice; }
  clTavkObject* CreateChild() override { return new UsbStandIn(nextNode); }
  os::DevInst nextNode = 0;  // the node of the next device made
};

TEST_F(DriveTest, DevicesUnderTheDockGoWithItsUsbDevice) {
  const os::DevInst dock = os::sim::AddDevNode(os::sim::RootDevNode(), "USB\\VID_152D&PID_2352\\1");
  const os::DevInst other = os::sim::AddDevNode(os::sim::RootDevNode(), "USB\\VID_0000&PID_0001\\2");
  const os::DevInst hidNode = os::sim::AddDevNode(dock, "USB\\VID_152D&PID_2352&MI_01\\3");
  os::sim::AddSimHid(HidParams(1, hidNode));
  os::sim::AddSimHid(HidParams(2, other));
  os::sim::SimOpticalParams op;
  op.interfacePath = "\\\\?\\usbstor#cdrom&ven_kestovar#1#{53f56308-b6bf-11d0-94f2-00a0c91efb8b}";
  op.parent = dock;
  op.busType = os::sim::kBusTypeUsb;
  os::sim::AddSimOptical(op);

  clDeviceTree tree;
  auto* usb = new UsbStandInList();
  auto* hids = new clWinHidList();
  auto* opticals = new clNtOpticalList();
  tree.AddList(usb);
  tree.AddList(hids);
  tree.AddList(opticals);
  tree.EnumerateAll();
  usb->nextNode = dock;
  clDevice* dockDevice = usb->AddNewDevice();
  ASSERT_NE(dockDevice, nullptr);
  tree.RelationPass();

  auto* underDock = static_cast<clWinHid*>(hids->FirstDevice());
  auto* elsewhere = static_cast<clWinHid*>(hids->NextDevice(underDock));
  auto* optical = static_cast<clNtOptical*>(opticals->FirstDevice());
  ASSERT_TRUE(underDock && elsewhere && optical);
  EXPECT_EQ(underDock->usbDevice, dockDevice);
  EXPECT_EQ(elsewhere->usbDevice, nullptr);
  EXPECT_EQ(optical->usbDevice, dockDevice);
  EXPECT_EQ(optical->busKind, BusKind::Usb);

  // Unplugged: the USB device is removed, and so is everything on it.
  dockDevice->SetRemoved(true);
  usb->changed = true;
  tree.RelationPass();
  EXPECT_TRUE(underDock->removed);
  EXPECT_EQ(underDock->usbDevice, nullptr);
  EXPECT_TRUE(optical->removed);
  EXPECT_FALSE(elsewhere->removed);
}
}  // namespace

namespace {
TEST_F(DriveTest, UnpluggedHidFailsItsPresenceCheck) {
  os::sim::SimHid& first = os::sim::AddSimHid(HidParams(1));
  os::sim::AddSimHid(HidParams(2));
  clWinHidList list;
  list.Enumerate();
  ASSERT_EQ(list.ChildCount(), 2u);
  // Opened overlapped, for reading and writing.
  EXPECT_EQ(first.openFlags.back(), 0x40000000u);
  os::sim::VanishSimHid(first);
  list.changed = false;
  list.Refresh();
  EXPECT_TRUE(list.changed);
  EXPECT_TRUE(HidAt(list, 0)->removed);
  EXPECT_FALSE(HidAt(list, 1)->removed);
  EXPECT_EQ(list.ChildCount(), 2u);
}
}  // namespace
