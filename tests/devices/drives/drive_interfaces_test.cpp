// Each logical drive and optical drive is given its own interface path and device node
// when a device of the set before it has no interface of the class, or two of them.
#include "tests/devices/drives/drive_fixture.h"

#include <optional>
#include <string>
#include <vector>

#include "devices/map/interface_path.h"
#include "devices/model/optical_list.h"
#include "devices/nt/nt_optical.h"

namespace {
using drvtest::DriveTest;

struct OddCase {
  const char* what;
  bool withoutInterface;
  std::vector<std::string> paths;  // the odd device's interfaces
  std::optional<std::string> oddPath;  // what the odd device's drive is given; none: nothing
};

const std::string kVolumeSecond = "\\\\?\\storage#volume#{0f1e2d3c-0000-0000-0000-000000000003}#0000000000200000"
                                  "#{53f5630d-b6bf-11d0-94f2-00a0c91efb8b}";

TEST_F(DriveTest, EachLetteredDriveGetsItsOwnVolumeInterface) {
  const OddCase cases[] = {
      {"no interface", true, {}, std::nullopt},
      {"two interfaces", false, {drvtest::VolumePathFor(3), kVolumeSecond},
       NormaliseInterfacePath(drvtest::VolumePathFor(3))},
  };
  for (const OddCase& c : cases) {
    SCOPED_TRACE(c.what);
    os::sim::ResetMachine();
    ASSERT_TRUE(BindConfigManager());
    // D is the odd volume, SetupAPI lists it before E and F.
    os::sim::SimVolumeParams d = Volume('D', 0, 0, 1 << 20);
    d.withoutInterface = c.withoutInterface;
    if (!c.paths.empty()) {
      d.interfacePath = c.paths[0];
      d.moreInterfacePaths.assign(c.paths.begin() + 1, c.paths.end());
    }
    os::sim::SimVolumeParams e = Volume('E', 0, 1 << 20, 1 << 20);
    e.interfacePath = drvtest::VolumePathFor(1);
    os::sim::SimVolumeParams f = Volume('F', 0, 2 << 20, 1 << 20);
    f.interfacePath = drvtest::VolumePathFor(2);
    f.driveType = os::kDriveRemovable;
    const os::sim::SimVolume& dv = os::sim::AddSimVolume(d);
    const os::sim::SimVolume& ev = os::sim::AddSimVolume(e);
    const os::sim::SimVolume& fv = os::sim::AddSimVolume(f);
    clNtDriveList drives;
    drives.Enumerate();
    ASSERT_EQ(drives.ChildCount(), 3u);

    auto* dd = static_cast<clNtDrive*>(drives.FindByLetter('D'));
    auto* de = static_cast<clNtDrive*>(drives.FindByLetter('E'));
    auto* df = static_cast<clNtDrive*>(drives.FindByLetter('F'));
    ASSERT_TRUE(dd && de && df);
    EXPECT_EQ(de->devicePath, ev.DevicePath());
    EXPECT_EQ(de->devInst, ev.node);
    EXPECT_EQ(df->devicePath, fv.DevicePath());
    EXPECT_EQ(df->devInst, fv.node);
    if (c.oddPath) {
      EXPECT_EQ(dd->devicePath, *c.oddPath);
      EXPECT_EQ(dd->devInst, dv.node);
    } else {
      EXPECT_EQ(dd->devicePath, "");
      EXPECT_NE(dd->devInst, ev.node);
      EXPECT_NE(dd->devInst, fv.node);
    }
  }
}

const std::string kCdromFirst = "\\\\?\\ide#cdromkestovar_dvd#5&1&0#{53f56308-b6bf-11d0-94f2-00a0c91efb8b}";
const std::string kCdromSecond = "\\\\?\\ide#cdromkestovar_dvd#5&1&1#{53f56308-b6bf-11d0-94f2-00a0c91efb8b}";
const std::string kCdromOther = "\\\\?\\scsi#cdromkestovar_bd#7&2&0#{53f56308-b6bf-11d0-94f2-00a0c91efb8b}";

TEST_F(DriveTest, EachOpticalDriveGetsItsOwnInterface) {
  const OddCase cases[] = {
      {"no interface", true, {kCdromFirst}, std::nullopt},
      {"two interfaces", false, {kCdromFirst, kCdromSecond}, NormaliseInterfacePath(kCdromFirst)},
  };
  for (const OddCase& c : cases) {
    SCOPED_TRACE(c.what);
    os::sim::ResetMachine();
    ASSERT_TRUE(BindConfigManager());
    os::sim::SimOpticalParams first;
    first.interfacePath = c.paths[0];
    first.deviceNumber = 0;
    first.vendor = "KESTOVAR";
    first.product = "DVD-RW  ";
    os::sim::SimOptical& odd = os::sim::AddSimOptical(first);
    odd.disk->params.withoutInterface = c.withoutInterface;
    odd.disk->params.moreInterfacePaths.assign(c.paths.begin() + 1, c.paths.end());
    os::sim::SimOpticalParams second = first;
    second.interfacePath = kCdromOther;
    second.deviceId = "SCSI\\CDROM\\2";
    second.deviceNumber = 1;
    second.product = "BD-RE   ";
    os::sim::SimOptical& other = os::sim::AddSimOptical(second);

    clNtOpticalList list;
    list.Enumerate();
    std::vector<std::pair<os::DevInst, std::string>> listed;
    for (clDevice* dev = list.FirstDevice(); dev; dev = list.NextDevice(dev))
      listed.emplace_back(dev->devInst, dev->devicePath);
    std::vector<std::pair<os::DevInst, std::string>> expected;
    if (c.oddPath) expected.emplace_back(odd.disk->node, *c.oddPath);
    expected.emplace_back(other.disk->node, other.disk->DevicePath());
    EXPECT_EQ(listed, expected);
  }
}
}  // namespace
