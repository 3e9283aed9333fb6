// Each disk is given its own interface path when a device of the set before it has no
// interface of the disk class, or two of them: the dock's disk must never be listed under
// another device's path, nor left out.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "devices/map/interface_path.h"
#include "devices/model/disk_list.h"
#include "devices/nt/nt_disk.h"
#include "os/sim/sim_devices.h"
#include "tests/devices/model/sim_disk_fixture.h"

namespace {
struct Listed {
  os::DevInst node;
  std::string path;  // "" for none
  bool operator==(const Listed&) const = default;
};

void PrintTo(const Listed& l, std::ostream* out) { *out << "{node " << l.node << ", \"" << l.path << "\"}"; }

struct OddDeviceCase {
  const char* what;
  bool withoutInterface;
  std::vector<std::string> firstPaths;  // the odd device's interfaces, when it has any
  // The path the odd device is listed with (its first usable one); none: not listed.
  std::optional<std::string> oddListedAs;
};

void PrintTo(const OddDeviceCase& c, std::ostream* out) { *out << c.what; }

class DiskInterfaces : public devtest::SimDiskTest, public ::testing::WithParamInterface<OddDeviceCase> {
protected:
  std::vector<Listed> Listing() {
    std::vector<Listed> listed;
    for (clDevice* d = list.FirstDevice(); d; d = list.NextDevice(d)) {
      auto* disk = static_cast<clNtDisk*>(d);
      listed.push_back(Listed{disk->devInst, disk->GetDevicePath() ? disk->GetDevicePath() : ""});
    }
    return listed;
  }
  clNtDiskList list;
};

TEST_P(DiskInterfaces, TheDockDiskAfterAnOddDeviceGetsItsOwnPath) {
  const OddDeviceCase& c = GetParam();
  // The odd device is the machine's own disk; the dock's bay disk and a stick follow it.
  os::sim::SimDiskParams odd = Params(3);
  odd.withoutInterface = c.withoutInterface;
  if (!c.firstPaths.empty()) {
    odd.interfacePath = c.firstPaths[0];
    odd.moreInterfacePaths.assign(c.firstPaths.begin() + 1, c.firstPaths.end());
  }
  os::sim::SimDisk& oddDisk = AddDisk(odd, 2048);
  os::sim::SimDiskParams bay = Params(1);
  bay.parent = os::sim::AddDevNode(os::sim::RootDevNode(), "USB\\VID_152D&PID_2352\\000001");
  os::sim::SimDisk& bayDisk = AddDisk(bay, 4096);
  os::sim::SimDisk& stick = AddDisk(2, 1024);

  list.Enumerate();
  std::vector<Listed> expected;
  if (c.oddListedAs) expected.push_back(Listed{oddDisk.node, *c.oddListedAs});
  expected.push_back(Listed{bayDisk.node, bayDisk.DevicePath()});
  expected.push_back(Listed{stick.node, stick.DevicePath()});
  EXPECT_EQ(Listing(), expected);

  // Each listed disk reaches its own device: the bay disk reads as large as it is.
  for (clDevice* d = list.FirstDevice(); d; d = list.NextDevice(d)) {
    auto* disk = static_cast<clNtDisk*>(d);
    if (disk->devInst == bayDisk.node) EXPECT_EQ(disk->GetSectorCount(), 4096u);
    if (disk->devInst == stick.node) EXPECT_EQ(disk->GetSectorCount(), 1024u);
  }

  // A second enumeration finds the same disks and adds none.
  list.changed = false;
  list.Enumerate();
  EXPECT_EQ(Listing(), expected);
  EXPECT_FALSE(list.changed);
}

const std::string kFirst = devtest::InterfacePathFor(3);
const std::string kSecond =
    "\\\\?\\usbstor#disk&ven_kestovar&prod_bay_3&rev_1.00#0000003&1#{53f56307-b6bf-11d0-94f2-00a0c91efb8b}";

INSTANTIATE_TEST_SUITE_P(
    Cases, DiskInterfaces,
    ::testing::Values(OddDeviceCase{"no interface", true, {}, std::nullopt},
                      OddDeviceCase{"two interfaces", false, {kFirst, kSecond}, NormaliseInterfacePath(kFirst)},
                      // A first interface whose path SetupAPI gives empty: the second one serves.
                      OddDeviceCase{"an empty first path", false, {"", kSecond}, NormaliseInterfacePath(kSecond)}),
    [](const ::testing::TestParamInfo<OddDeviceCase>& info) {
      std::string name = info.param.what;
      for (char& ch : name)
        if (ch == ' ') ch = '_';
      return name;
    });
}  // namespace
