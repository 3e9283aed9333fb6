// The simulated machine's SetupAPI answers interface enumeration as Windows does: without a
// device, every interface of the set in device order; with a device's data, only that
// device's interfaces and then ERROR_NO_MORE_ITEMS; a device may have two interfaces or none.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "os/device_io.h"
#include "os/setupapi.h"
#include "os/sim/devices/sim_volumes.h"
#include "os/sim/sim_machine.h"

namespace {
std::string PathFor(const char* tag) {
  return std::string("\\\\?\\storage#volume#{") + tag + "}#0000000000100000#{53f5630d-b6bf-11d0-94f2-00a0c91efb8b}";
}

class SetupApiInterfaces : public ::testing::Test {
protected:
  void SetUp() override {
    os::sim::ResetMachine();
    // In SetupAPI's order: one interface, none, two, one.
    Add(PathFor("a"), {}, false);
    Add("", {}, true);
    Add(PathFor("c1"), {PathFor("c2")}, false);
    Add(PathFor("d"), {}, false);
    set_ = os::SetupDiGetClassDevsA(&os::kGuidDevInterfaceVolume, nullptr,
                                    os::kDigcfDeviceInterface | os::kDigcfPresent);
    ASSERT_NE(set_, os::kInvalidHandle);
  }
  void TearDown() override {
    if (set_ != os::kInvalidHandle) os::SetupDiDestroyDeviceInfoList(set_);
    os::sim::ResetMachine();
  }

  void Add(const std::string& path, const std::vector<std::string>& more, bool without) {
    os::sim::SimVolumeParams p;
    p.interfacePath = path;
    p.moreInterfacePaths = more;
    p.withoutInterface = without;
    nodes_.push_back(os::sim::AddSimVolume(p).node);
  }

  // The DevicePath SetupDiGetDeviceInterfaceDetailA gives for the interface; "?" when it fails.
  std::string Detail(const os::DeviceInterfaceData& iface) {
    std::uint32_t needed = 0;
    EXPECT_FALSE(os::SetupDiGetDeviceInterfaceDetailA(set_, iface, nullptr, 0, &needed));
    EXPECT_EQ(os::LastError(), os::kErrorInsufficientBuffer);
    if (needed <= os::kInterfaceDetailPathOffset || needed > 4096) return "?";
    std::vector<std::uint8_t> buffer(needed, 0);
    const std::uint32_t cbSize = os::kInterfaceDetailCbSize;
    std::memcpy(buffer.data(), &cbSize, 4);
    if (!os::SetupDiGetDeviceInterfaceDetailA(set_, iface, buffer.data(), needed, nullptr)) return "?";
    return reinterpret_cast<const char*>(buffer.data() + os::kInterfaceDetailPathOffset);
  }

  // The paths of every interface the calls give, by index from 0 until the first failure,
  // whose LastError must be ERROR_NO_MORE_ITEMS.
  std::vector<std::string> Walk(const os::DevInfoData* info) {
    std::vector<std::string> paths;
    for (std::uint32_t index = 0; index < 16; ++index) {
      os::DeviceInterfaceData iface;
      if (!os::SetupDiEnumDeviceInterfaces(set_, info, os::kGuidDevInterfaceVolume, index, iface)) {
        EXPECT_EQ(os::LastError(), os::kErrorNoMoreItems);
        return paths;
      }
      EXPECT_EQ(iface.interfaceClassGuid, os::kGuidDevInterfaceVolume);
      paths.push_back(Detail(iface));
    }
    ADD_FAILURE() << "no end to the interfaces";
    return paths;
  }

  os::Handle set_ = os::kInvalidHandle;
  std::vector<os::DevInst> nodes_;
};

TEST_F(SetupApiInterfaces, WithoutADeviceEveryInterfaceOfTheSetComesInDeviceOrder) {
  const std::vector<std::string> expected = {PathFor("a"), PathFor("c1"), PathFor("c2"), PathFor("d")};
  EXPECT_EQ(Walk(nullptr), expected);
}

TEST_F(SetupApiInterfaces, WithADeviceOnlyItsOwnInterfacesCome) {
  const std::vector<std::vector<std::string>> expected = {
      {PathFor("a")}, {}, {PathFor("c1"), PathFor("c2")}, {PathFor("d")}};
  std::uint32_t index = 0;
  for (os::DevInfoData info; os::SetupDiEnumDeviceInfo(set_, index, info); info = {}, ++index) {
    SCOPED_TRACE(index);
    ASSERT_LT(index, expected.size());
    EXPECT_EQ(info.devInst, nodes_[index]);
    EXPECT_EQ(Walk(&info), expected[index]);
  }
  EXPECT_EQ(os::LastError(), os::kErrorNoMoreItems);
  EXPECT_EQ(index, expected.size());
}

TEST_F(SetupApiInterfaces, DeviceDataNotFromTheSetIsRefused) {
  os::DevInfoData info;
  ASSERT_TRUE(os::SetupDiEnumDeviceInfo(set_, 0, info));
  struct Case {
    const char* what;
    std::uint32_t cbSize;
    std::uintptr_t reserved;
  } cases[] = {{"a wrong size", 32, info.reserved}, {"never filled", os::kDevInfoDataSize, 0},
               {"past the set", os::kDevInfoDataSize, 99}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    os::DevInfoData bad = info;
    bad.cbSize = c.cbSize;
    bad.reserved = c.reserved;
    os::DeviceInterfaceData iface;
    EXPECT_FALSE(os::SetupDiEnumDeviceInterfaces(set_, &bad, os::kGuidDevInterfaceVolume, 0, iface));
    EXPECT_EQ(os::LastError(), os::kErrorInvalidParameter);
  }
  // Another class than the set's has no interfaces, with a device or without.
  os::DeviceInterfaceData iface;
  EXPECT_FALSE(os::SetupDiEnumDeviceInterfaces(set_, &info, os::kGuidDevInterfaceDisk, 0, iface));
  EXPECT_EQ(os::LastError(), os::kErrorNoMoreItems);
  EXPECT_FALSE(os::SetupDiEnumDeviceInterfaces(set_, nullptr, os::kGuidDevInterfaceDisk, 0, iface));
  EXPECT_EQ(os::LastError(), os::kErrorNoMoreItems);
}
}  // namespace
