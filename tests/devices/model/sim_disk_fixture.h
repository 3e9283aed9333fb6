#pragma once
// Disks on the simulated machine for the device tests: each test starts on a fresh
// machine (administrator, 64-bit Windows 7, proxy driver installed) with the
// configuration manager bound, and its images live in a temporary folder.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/system/config_manager.h"
#include "common/system/os_version.h"
#include "devices/model/retry_wait.h"
#include "os/sim/devices/sim_disks.h"
#include "os/sim/sim_machine.h"
#include "tests/support/temp_dir.h"

namespace devtest {
// Counts the pauses instead of spending them.
class RecordingWait : public clRetryWait {
public:
  void Sleep(std::uint32_t milliseconds) override { pauses.push_back(milliseconds); }
  std::vector<std::uint32_t> pauses;
};

inline std::string InterfacePathFor(int n) {
  return "\\\\?\\usbstor#disk&ven_kestovar&prod_bay_" + std::to_string(n) +
         "&rev_1.00#000000" + std::to_string(n) + "&0#{53f56307-b6bf-11d0-94f2-00a0c91efb8b}";
}

class SimDiskTest : public ::testing::Test {
protected:
  void SetUp() override {
    os::sim::ResetMachine();
    RefreshOsDescription();
    ASSERT_TRUE(BindConfigManager());
  }
  void TearDown() override {
    // The images are closed before their folder goes.
    os::sim::ResetMachine();
    RefreshOsDescription();
  }

  // A USB disk numbered n (device number n, path InterfacePathFor(n)) of sectors sectors.
  os::sim::SimDiskParams Params(int n) const {
    os::sim::SimDiskParams params;
    params.interfacePath = InterfacePathFor(n);
    params.deviceId = "USBSTOR\\DISK&VEN_KESTOVAR&PROD_BAY_" + std::to_string(n) + "\\000000" + std::to_string(n);
    params.deviceNumber = n;
    params.vendor = "Kestovar";
    params.product = "Bay " + std::to_string(n) + "        ";
    params.revision = "1.00";
    return params;
  }
  os::sim::SimDisk& AddDisk(const os::sim::SimDiskParams& params, std::uint64_t sectors, std::uint32_t sectorSize = 512) {
    auto image = clImageDisk::Create((dir_ / ("disk" + std::to_string(images_++) + ".img")).string(), sectorSize,
                                     sectors, params.deviceNumber);
    EXPECT_TRUE(image);
    return os::sim::AddSimDisk(params, std::move(image));
  }
  os::sim::SimDisk& AddDisk(int n, std::uint64_t sectors = 2048) { return AddDisk(Params(n), sectors); }

  void BecomeUser() {
    os::sim::TheMachine().administrator = false;
    RefreshOsDescription();
  }

  kvtest::TempDir dir_;
  int images_ = 0;
};
}  // namespace devtest
