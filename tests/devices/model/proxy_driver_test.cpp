// The raw-device proxy driver: its binding request, and handles through it on the
// simulated machine.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devices/nt/proxy_driver.h"
#include "os/device_io.h"
#include "tests/devices/model/sim_disk_fixture.h"

namespace {
std::vector<std::uint8_t> Utf16Le(const std::u16string& text) {
  std::vector<std::uint8_t> bytes;
  for (char16_t u : text) {
    bytes.push_back(static_cast<std::uint8_t>(u));
    bytes.push_back(static_cast<std::uint8_t>(u >> 8));
  }
  bytes.push_back(0);
  bytes.push_back(0);
  return bytes;
}

TEST(ProxyRequest, DosDevicesAndTheUpperCasePathInUtf16WithTerminator) {
  const std::vector<std::uint8_t> request = BuildProxyOpenRequest("usbstor#disk&ven_a#{53f56307}");
  EXPECT_EQ(request, Utf16Le(u"\\DosDevices\\USBSTOR#DISK&VEN_A#{53F56307}"));
  EXPECT_EQ(request.size(), 2 * std::u16string(u"\\DosDevices\\USBSTOR#DISK&VEN_A#{53F56307}").size() + 2);
  EXPECT_TRUE(BuildProxyOpenRequest("").empty());
  EXPECT_TRUE(BuildProxyOpenRequest(nullptr).empty());
  EXPECT_TRUE(BuildProxyOpenRequest(std::string(2000, 'A').c_str()).empty());
}

class ProxyOnSimMachine : public devtest::SimDiskTest {};

TEST_F(ProxyOnSimMachine, AHandleReachesTheNamedDisk) {
  os::sim::SimDisk& disk = AddDisk(1, 64);
  std::vector<std::uint8_t> sector(512, 0x9C);
  ASSERT_TRUE(disk.image->Write(3, sector.data(), 1));
  BecomeUser();
  const os::Handle h = OpenThroughProxy(disk.DevicePath().c_str());
  ASSERT_NE(h, os::kInvalidHandle);
  std::vector<std::uint8_t> back(512);
  std::uint32_t done = 0;
  ASSERT_TRUE(os::ReadFileAt(h, 3 * 512, back.data(), 512, done));
  EXPECT_EQ(back, sector);
  ASSERT_EQ(os::sim::DeviceOpens().size(), 1u);
  EXPECT_EQ(os::sim::DeviceOpens()[0].path, "\\\\.\\ZARARORA");
  os::CloseHandle(h);
  EXPECT_EQ(disk.closes, 1u);
}

TEST_F(ProxyOnSimMachine, NothingStaysOpenWhenTheBindingFailsOrTheDriverIsMissing) {
  AddDisk(1, 64);
  EXPECT_EQ(OpenThroughProxy("USBSTOR#NO_SUCH_DISK"), os::kInvalidHandle);
  EXPECT_EQ(os::LastError(), os::kErrorFileNotFound);
  EXPECT_EQ(os::sim::OpenDeviceHandles(), 0u);
  os::sim::SetProxyDriverInstalled(false);
  EXPECT_EQ(OpenThroughProxy(os::sim::SimDiskAt(0).DevicePath().c_str()), os::kInvalidHandle);
  EXPECT_EQ(os::sim::OpenDeviceHandles(), 0u);
}
}  // namespace
