#pragma once
// Logical drives, optical drives and HID devices on the simulated machine: disks from the
// device tests' fixture, with volumes, optical drives and HID devices added beside them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>

#include "devices/model/device_tree.h"
#include "devices/model/disk.h"
#include "devices/model/disk_list.h"
#include "devices/model/drive_list.h"
#include "devices/nt/nt_drive.h"
#include "os/sim/devices/sim_optical.h"
#include "os/sim/devices/sim_volumes.h"
#include "tests/devices/model/sim_disk_fixture.h"

namespace drvtest {
inline std::string VolumePathFor(int n) {
  return "\\\\?\\storage#volume#{0f1e2d3c-0000-0000-0000-00000000000" + std::to_string(n) +
         "}#0000000000100000#{53f5630d-b6bf-11d0-94f2-00a0c91efb8b}";
}

class DriveTest : public devtest::SimDiskTest {
protected:
  // A fixed volume with letter lying on disk diskNumber from byte start on, length bytes long.
  static os::sim::SimVolumeParams Volume(char letter, std::uint32_t diskNumber, std::uint64_t start,
                                         std::uint64_t length) {
    os::sim::SimVolumeParams p;
    p.letter = letter;
    p.driveType = os::kDriveFixed;
    const std::string device = std::string("\\Device\\HarddiskVolume") + letter;
    p.dosTarget = device;
    p.deviceName = device;
    p.deviceNumber = static_cast<std::int32_t>(diskNumber);
    p.extents = {{diskNumber, start, length}};
    p.partitionInfo = os::sim::SimExtent{diskNumber, start, length};
    p.totalBytes = length;
    p.freeBytes = length / 2;
    return p;
  }

  // New lists of the given types in tree (which owns them), enumerated and related.
  template <typename... Lists>
  static std::tuple<Lists*...> EnumerateLists(clDeviceTree& tree) {
    std::tuple<Lists*...> lists{new Lists()...};
    std::apply([&tree](auto*... list) { (tree.AddList(list), ...); }, lists);
    tree.EnumerateAll();
    tree.RelationPass();
    return lists;
  }

  static std::size_t CountOf(const std::vector<std::uint32_t>& codes, std::uint32_t code) {
    return static_cast<std::size_t>(std::count(codes.begin(), codes.end(), code));
  }
};
}  // namespace drvtest
