// What a WM_DEVICECHANGE asks for and names: the event's action, the record's kind and
// value, and records that lie about their size or lack their fields are not believed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/byte_order.h"
#include "devices/map/device_change.h"
#include "devices/map/device_notification.h"
#include "os/device_broadcast.h"
#include "os/sim/sim_windows.h"

namespace {
std::vector<std::uint8_t> WithSize(std::vector<std::uint8_t> record, std::uint32_t size) {
  put32(record, os::dbt::kSize, size);
  return record;
}

TEST(DeviceChangeClassification, ReadsEachRecordWithinItsBytes) {
  using os::sim::DevNodeRecord;
  using os::sim::InterfaceRecord;
  using os::sim::VolumeRecord;
  const std::string path = "\\\\?\\usb#vid_152d&pid_2352#0#{a5dcbf10-6530-11d2-901f-00c04fb951ed}";
  std::vector<std::uint8_t> unterminated = InterfaceRecord(kGuidDevInterfaceUsbDevice, "abc");
  unterminated.back() = 'd';
  std::vector<std::uint8_t> oem(16, 0);
  put32(oem, os::dbt::kSize, 16);
  put32(oem, os::dbt::kDeviceType, os::dbt::kDevTypOem);
  struct Case {
    const char* what;
    std::vector<std::uint8_t> record;
    DeviceChangeKind kind;
    std::uint32_t value;
    std::string name;
    bool actionable;
  };
  const Case cases[] = {
      {"device node", DevNodeRecord(0x1234), DeviceChangeKind::DevNode, 0x1234, "", true},
      {"device node 0", DevNodeRecord(0), DeviceChangeKind::DevNode, 0, "", false},
      {"volume", VolumeRecord(0x10, 0), DeviceChangeKind::Volume, 0x10, "", true},
      {"volume, network flag", VolumeRecord(0x30, os::dbt::kDbtfNet), DeviceChangeKind::Volume, 0x30, "", true},
      {"volume media", VolumeRecord(0x8, os::dbt::kDbtfMedia | os::dbt::kDbtfNet), DeviceChangeKind::VolumeMedia, 0x8,
       "", true},
      {"volume, empty mask", VolumeRecord(0, 0), DeviceChangeKind::Volume, 0, "", false},
      {"interface", InterfaceRecord(kGuidDevInterfaceUsbDevice, path), DeviceChangeKind::Interface, 0, path, true},
      {"interface, empty name", InterfaceRecord(kGuidDevInterfaceUsbDevice, ""), DeviceChangeKind::Interface, 0, "",
       false},
      {"handle", os::sim::HandleRecord(0x44), DeviceChangeKind::None, 0, "", false},
      {"oem", oem, DeviceChangeKind::None, 0, "", false},
      // Untrusted sizes and lengths.
      {"nothing", {}, DeviceChangeKind::None, 0, "", false},
      {"half a header", std::vector<std::uint8_t>(8, 0x10), DeviceChangeKind::None, 0, "", false},
      {"size below the header", WithSize(DevNodeRecord(5), 8), DeviceChangeKind::None, 0, "", false},
      {"size beyond the bytes", WithSize(DevNodeRecord(5), 17), DeviceChangeKind::None, 0, "", false},
      {"size 0xFFFFFFFF", WithSize(VolumeRecord(1, 0), 0xFFFFFFFF), DeviceChangeKind::None, 0, "", false},
      {"node beyond the size", WithSize(DevNodeRecord(5), 15), DeviceChangeKind::None, 0, "", false},
      {"flags beyond the size", WithSize(VolumeRecord(1, 1), 17), DeviceChangeKind::None, 0, "", false},
      {"name beyond the size", WithSize(InterfaceRecord(kGuidDevInterfaceUsbDevice, "abc"), 28), DeviceChangeKind::None,
       0, "", false},
      {"name cut by the size", WithSize(InterfaceRecord(kGuidDevInterfaceUsbDevice, "abcdef"), 31),
       DeviceChangeKind::None, 0, "", false},
      {"name without terminator", unterminated, DeviceChangeKind::None, 0, "", false},
  };
  for (const Case& c : cases) {
    const DeviceChange change = ClassifyDeviceBroadcast(c.record);
    EXPECT_EQ(change.kind, c.kind) << c.what;
    EXPECT_EQ(change.value, c.value) << c.what;
    EXPECT_EQ(change.name, c.name) << c.what;
    EXPECT_EQ(change.Actionable(), c.actionable) << c.what;
  }
}

TEST(DeviceChangeClassification, EventsGiveTheirActions) {
  const struct {
    os::WParam event;
    DeviceChangeAction action;
  } cases[] = {
      {os::kDbtDeviceArrival, DeviceChangeAction::Arrival},
      {os::kDbtDeviceQueryRemove, DeviceChangeAction::RemovalRequested},
      {os::kDbtDeviceRemovePending, DeviceChangeAction::RemovalRequested},
      {os::kDbtDeviceRemoveComplete, DeviceChangeAction::RemovalComplete},
      {os::kDbtDeviceQueryRemoveFailed, DeviceChangeAction::None},
      {os::kDbtDevNodesChanged, DeviceChangeAction::None},
      {0x8006, DeviceChangeAction::None},  // DBT_CUSTOMEVENT
      {0, DeviceChangeAction::None},
  };
  for (const auto& c : cases) EXPECT_EQ(ActionOfDeviceEvent(c.event), c.action) << std::hex << c.event;
}
}  // namespace
