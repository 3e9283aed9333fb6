// What a probed disk knows about itself: bus, texts of its storage descriptor, device-node
// names, write protection, and its binding to the USB device it hangs on.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/byte_order.h"
#include "devices/nt/disk_ioctl_layout.h"
#include "devices/nt/nt_disk.h"
#include "devices/nt/storage_descriptor.h"
#include "os/device_io.h"
#include "os/sim/sim_devices.h"
#include "tests/devices/model/sim_disk_fixture.h"

namespace {
// Probes simulated disks and checks what the disk object learned, then feeds the descriptor parser
// hand-made bytes with no disk at all. Probe adds a simulated disk, hands its path and device node
// to the fixture's one disk object and probes it, while sim keeps pointing at the device so a test
// can read its request log. Tests that need a fault in place before the first request, or a second
// disk, do these steps themselves, setting the path before the probe.
class DiskIdentity : public devtest::SimDiskTest {
protected:
  // Returns the fixture's own nt, so a second call in one test would probe the same object again
  // rather than give another disk.
  clNtDisk& Probe(const os::sim::SimDiskParams& params) {
    sim = &AddDisk(params, 1024);
    nt.SetDevicePath(sim->DevicePath().c_str());
    nt.devInst = sim->node;
    nt.Probe();
    return nt;
  }
  // Output buffer sizes of the storage property queries alone, in log order, which shows whether a
  // probe had to ask again.
  std::vector<std::uint32_t> QuerySizes() const {
    std::vector<std::uint32_t> sizes;
    for (const auto& r : sim->requests)
      if (r.code == os::kIoctlStorageQueryProperty) sizes.push_back(r.outBytes);
    return sizes;
  }
  os::sim::SimDisk* sim = nullptr;
  clNtDisk nt;
};

struct BusCase {
  std::uint32_t busType;
  BusKind kind;
};

class BusKinds : public DiskIdentity, public ::testing::WithParamInterface<BusCase> {};

TEST_P(BusKinds, FromTheDescriptor) {
  os::sim::SimDiskParams params = Params(1);
  params.busType = GetParam().busType;
  EXPECT_EQ(Probe(params).busKind, GetParam().kind);
}

// Types 2 and 3 fold into one kind, and 9, 10 and 11 answer Unknown just as 0 does.
INSTANTIATE_TEST_SUITE_P(Buses, BusKinds,
                         ::testing::Values(BusCase{1, BusKind::Scsi}, BusCase{2, BusKind::Ata}, BusCase{3, BusKind::Ata},
                                           BusCase{4, BusKind::Ieee1394}, BusCase{7, BusKind::Usb},
                                           BusCase{8, BusKind::Raid}, BusCase{9, BusKind::Unknown},
                                           BusCase{10, BusKind::Unknown}, BusCase{11, BusKind::Unknown},
                                           BusCase{0, BusKind::Unknown}));

// The product keeps its trailing spaces, and the model is vendor, one space, product, with the
// padding still at its end.
TEST_F(DiskIdentity, TextsAreKeptAsStoredAndTheModelJoinsThem) {
  clNtDisk& disk = Probe(Params(1));
  EXPECT_STREQ(disk.GetVendor(), "Kestovar");
  EXPECT_STREQ(disk.GetProduct(), "Bay 1        ");
  EXPECT_STREQ(disk.GetRevision(), "1.00");
  EXPECT_STREQ(disk.GetModel(), "Kestovar Bay 1        ");
  // The descriptor did not fit the first 40 bytes: asked again with its own size.
  const std::vector<std::uint32_t> sizes = QuerySizes();
  ASSERT_EQ(sizes.size(), 2u);
  EXPECT_EQ(sizes[0], device_descriptor::kBytes);
  EXPECT_EQ(sizes[1], disk.Descriptor().size());
  EXPECT_EQ(le32(disk.Descriptor(), device_descriptor::kSize), disk.Descriptor().size());
}

// A text the device lacks is a null pointer, not an empty string. Without a vendor the model is
// the product alone, with no joining space in front; without both there is no model.
TEST_F(DiskIdentity, ModelOfOneTextOrNone) {
  os::sim::SimDiskParams params = Params(1);
  params.vendor.clear();
  params.revision.clear();
  clNtDisk& disk = Probe(params);
  EXPECT_EQ(disk.GetVendor(), nullptr);
  EXPECT_STREQ(disk.GetModel(), "Bay 1        ");

  clNtDisk bare;
  os::sim::SimDiskParams none = Params(2);
  none.vendor.clear();
  none.product.clear();
  none.revision.clear();
  os::sim::SimDisk& d = AddDisk(none, 64);
  bare.SetDevicePath(d.DevicePath().c_str());
  bare.Probe();
  EXPECT_EQ(bare.GetModel(), nullptr);
  EXPECT_EQ(bare.busKind, BusKind::Usb);
  // Nothing beyond the fixed part: one query was enough.
  std::size_t queries = 0;
  for (const auto& r : d.requests) queries += r.code == os::kIoctlStorageQueryProperty;
  EXPECT_EQ(queries, 1u);
}

// The device is ATA and removable, so Unknown and false show that the probe took nothing from it.
// The failure must be set between adding the disk and probing it, which the Probe helper leaves no
// room for.
TEST_F(DiskIdentity, AFailedDescriptorQueryLeavesNothingKnown) {
  os::sim::SimDiskParams params = Params(1);
  params.busType = os::sim::kBusTypeAta;
  params.removableMedia = true;
  sim = &AddDisk(params, 64);
  sim->failingRequests[os::kIoctlStorageQueryProperty] = os::kErrorInvalidFunction;
  nt.SetDevicePath(sim->DevicePath().c_str());
  nt.Probe();
  EXPECT_EQ(nt.busKind, BusKind::Unknown);
  EXPECT_FALSE(nt.removableMedia);
  EXPECT_EQ(nt.GetAta(), nullptr);
  EXPECT_EQ(nt.GetVendor(), nullptr);
  EXPECT_TRUE(nt.Descriptor().empty());
}

TEST_F(DiskIdentity, RemovableMediaAndWriteProtection) {
  os::sim::SimDiskParams params = Params(1);
  params.removableMedia = true;
  params.writable = false;
  clNtDisk& disk = Probe(params);
  EXPECT_TRUE(disk.removableMedia);
  EXPECT_TRUE(disk.writeProtected);
}

TEST_F(DiskIdentity, FriendlyNameFromTheDeviceNodeElseTheModel) {
  os::sim::SimDiskParams params = Params(1);
  params.friendlyName = "Kestovar Bay 1 USB Device";
  params.driverKey = "{4D36E967-E325-11CE-BFC1-08002BE10318}\\0007";
  clNtDisk& disk = Probe(params);
  EXPECT_STREQ(disk.GetFriendlyName(), "Kestovar Bay 1 USB Device");
  EXPECT_STREQ(disk.GetDriverKey(), "{4D36E967-E325-11CE-BFC1-08002BE10318}\\0007");

  clNtDisk plain;
  os::sim::SimDisk& d = AddDisk(Params(2), 64);
  plain.SetDevicePath(d.DevicePath().c_str());
  plain.devInst = d.node;
  plain.Probe();
  EXPECT_STREQ(plain.GetFriendlyName(), "Kestovar Bay 2        ");
  EXPECT_EQ(plain.GetDriverKey(), nullptr);
}

// Binding needs both the right kind of device and the node the disk hangs on. The two refused
// calls must leave the disk unbound, or the accepted one after them would fail as already bound.
TEST_F(DiskIdentity, AttachesOnlyToTheUsbDeviceItHangsOn) {
  const os::DevInst hub = os::sim::AddDevNode(os::sim::RootDevNode(), "USB\\ROOT_HUB20\\1");
  const os::DevInst dock = os::sim::AddDevNode(hub, "USB\\VID_152D&PID_2352\\1");
  const os::DevInst other = os::sim::AddDevNode(hub, "USB\\VID_0781&PID_5567\\2");
  os::sim::SimDiskParams params = Params(1);
  params.parent = dock;
  clNtDisk& disk = Probe(params);
  clDevice otherUsb, dockUsb, notUsb;
  otherUsb.kind = dockUsb.kind = DeviceKind::UsbDevice;
  otherUsb.devInst = other;
  dockUsb.devInst = dock;
  notUsb.devInst = dock;  // the right node, the wrong kind
  EXPECT_FALSE(disk.Attach(&notUsb));
  EXPECT_FALSE(disk.Attach(&otherUsb));
  EXPECT_TRUE(disk.Attach(&dockUsb));
  EXPECT_EQ(disk.GetUsbDevice(), &dockUsb);
  EXPECT_FALSE(disk.AttachUsbDevice(&dockUsb));  // already bound

  // Releasing the dock gives the disk's handle back; its going removes the disk.
  std::uint8_t sector[512];
  // The read leaves a handle open, which gives ReleaseFor something to close. ReleaseFor and
  // Detach both answer false for a device the disk is not bound to.
  ASSERT_TRUE(disk.ReadSectors(0, 0, sector, 1));
  EXPECT_EQ(os::sim::OpenDeviceHandles(), 1u);
  EXPECT_FALSE(disk.ReleaseFor(&otherUsb));
  EXPECT_TRUE(disk.ReleaseFor(&dockUsb));
  EXPECT_EQ(os::sim::OpenDeviceHandles(), 0u);
  EXPECT_FALSE(disk.Detach(&otherUsb));
  EXPECT_TRUE(disk.Detach(&dockUsb));
  EXPECT_TRUE(disk.removed);
  EXPECT_EQ(disk.GetUsbDevice(), nullptr);
}

// Breaks one condition at a time while the parent stays the dock: first the bus kind is Scsi, then
// the node is 0. Only with both put right does the same device bind.
TEST_F(DiskIdentity, OnlyAUsbDiskWithANodeAttaches) {
  const os::DevInst dock = os::sim::AddDevNode(os::sim::RootDevNode(), "USB\\VID_152D&PID_2352\\1");
  os::sim::SimDiskParams params = Params(1);
  params.parent = dock;
  params.busType = os::sim::kBusTypeScsi;
  clNtDisk& disk = Probe(params);
  clDevice usb;
  usb.kind = DeviceKind::UsbDevice;
  usb.devInst = dock;
  EXPECT_FALSE(disk.AttachUsbDevice(&usb));
  disk.busKind = BusKind::Usb;
  disk.devInst = 0;
  EXPECT_FALSE(disk.AttachUsbDevice(&usb));
  disk.devInst = sim->node;
  EXPECT_TRUE(disk.AttachUsbDevice(&usb));
}

// Descriptors as drivers might send them, good and broken.
std::vector<std::uint8_t> Descriptor(std::uint32_t size, std::uint32_t held, std::uint32_t vendorOffset,
                                     const char* text) {
  // size is what the descriptor claims and held is how many bytes exist, so the two can disagree.
  // held must cover the fixed fields written below. The text gets no terminator of its own: the
  // zero fill ends it if room is left, and the copy stops at held.
  std::vector<std::uint8_t> d(held, 0);
  put32(d, device_descriptor::kSize, size);
  put32(d, device_descriptor::kVendorIdOffset, vendorOffset);
  put32(d, device_descriptor::kBusType, 7);
  for (std::size_t i = 0; text[i] && vendorOffset + i < held; ++i) d[vendorOffset + i] = static_cast<std::uint8_t>(text[i]);
  return d;
}

struct TextCase {
  const char* name;
  std::vector<std::uint8_t> descriptor;
  std::optional<std::string> vendor;
};
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

class DescriptorTexts : public ::testing::TestWithParam<TextCase> {};

// A vendor offset that leads nowhere costs only that text: the parse still succeeds and the bus
// type is read.
TEST_P(DescriptorTexts, ReadInsideWhatArrived) {
  clDescriptorFacts facts;
  ASSERT_TRUE(ReadDeviceDescriptor(GetParam().descriptor, facts));
  EXPECT_EQ(facts.vendor, GetParam().vendor);
  EXPECT_EQ(facts.busType, 7u);
}

// A text ends at a zero byte, at the claimed size or at the last byte held, whichever comes first.
// With size 42, 60 bytes held and offset 40, only bytes 40 and 41 count, so ACMEXYZ reads as AC.
// Offset 50 with size 50 is already outside, although the bytes of ACME are there.
INSTANTIATE_TEST_SUITE_P(
    Bounds, DescriptorTexts,
    ::testing::Values(TextCase{"Terminated", Descriptor(50, 50, 40, "ACME"), "ACME"},
                      TextCase{"NoOffset", Descriptor(50, 50, 0, ""), std::nullopt},
                      TextCase{"OffsetAtSize", Descriptor(50, 60, 50, "ACME"), std::nullopt},
                      TextCase{"OffsetPastWhatArrived", Descriptor(200, 48, 100, "ACME"), std::nullopt},
                      TextCase{"UnterminatedEndsWithTheBytes", Descriptor(44, 44, 40, "ACMEXYZ"), "ACME"},
                      TextCase{"UnterminatedEndsAtSize", Descriptor(42, 60, 40, "ACMEXYZ"), "AC"}),
    [](const auto& info) { return std::string(info.param.name); });

// Here the whole parse is refused, not just one text. A text lookup made directly on ten bytes
// answers none as well.
TEST(DescriptorTexts, TooShortForTheFixedPart) {
  clDescriptorFacts facts;
  EXPECT_FALSE(ReadDeviceDescriptor(std::vector<std::uint8_t>(31, 0), facts));
  EXPECT_FALSE(DescriptorText(std::vector<std::uint8_t>(10, 0), device_descriptor::kVendorIdOffset));
}
}  // namespace
