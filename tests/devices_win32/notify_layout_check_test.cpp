// The SetupAPI records and the device broadcast records the device maps build and read by
// hand, and the interface classes they name, against the system's headers.
#include <windows.h>
#include <initguid.h>
#include <winioctl.h>
#include <setupapi.h>
#include <dbt.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <span>
#include <vector>

#include "devices/map/device_change.h"
#include "os/device_broadcast.h"
#include "os/setupapi.h"

// SetupAPI's records as a 32-bit program passes them.
static_assert(sizeof(SP_DEVINFO_DATA) == os::kDevInfoDataSize);
static_assert(offsetof(SP_DEVINFO_DATA, ClassGuid) == 4 && offsetof(SP_DEVINFO_DATA, DevInst) == 20);
static_assert(sizeof(SP_DEVICE_INTERFACE_DATA) == os::kDeviceInterfaceDataSize);
static_assert(offsetof(SP_DEVICE_INTERFACE_DATA, InterfaceClassGuid) == 4);
static_assert(offsetof(SP_DEVICE_INTERFACE_DATA, Flags) == 20);
static_assert(sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A) == os::kInterfaceDetailCbSize);
static_assert(offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_A, DevicePath) == os::kInterfaceDetailPathOffset);
static_assert(DIGCF_PRESENT == os::kDigcfPresent && DIGCF_DEVICEINTERFACE == os::kDigcfDeviceInterface);

// DEV_BROADCAST_HDR and its device types.
static_assert(offsetof(DEV_BROADCAST_HDR, dbch_size) == os::dbt::kSize);
static_assert(offsetof(DEV_BROADCAST_HDR, dbch_devicetype) == os::dbt::kDeviceType);
static_assert(offsetof(DEV_BROADCAST_HDR, dbch_reserved) == os::dbt::kReserved);
static_assert(sizeof(DEV_BROADCAST_HDR) == os::dbt::kHeaderBytes);
static_assert(DBT_DEVTYP_OEM == os::dbt::kDevTypOem && DBT_DEVTYP_DEVNODE == os::dbt::kDevTypDevNode);
static_assert(DBT_DEVTYP_VOLUME == os::dbt::kDevTypVolume && DBT_DEVTYP_PORT == os::dbt::kDevTypPort);
static_assert(DBT_DEVTYP_NET == os::dbt::kDevTypNet && DBT_DEVTYP_DEVICEINTERFACE == os::dbt::kDevTypDeviceInterface);
static_assert(DBT_DEVTYP_HANDLE == os::dbt::kDevTypHandle);

// DEV_BROADCAST_DEVNODE.
static_assert(offsetof(DEV_BROADCAST_DEVNODE, dbcd_devnode) == os::dbt::kDevNode);
static_assert(sizeof(DEV_BROADCAST_DEVNODE) == os::dbt::kDevNodeBytes);

// DEV_BROADCAST_VOLUME: the fields end at 18, the compiler pads to 20.
static_assert(offsetof(DEV_BROADCAST_VOLUME, dbcv_unitmask) == os::dbt::kUnitMask);
static_assert(offsetof(DEV_BROADCAST_VOLUME, dbcv_flags) == os::dbt::kVolumeFlags);
static_assert(offsetof(DEV_BROADCAST_VOLUME, dbcv_flags) + sizeof(WORD) == os::dbt::kVolumeBytes);
static_assert(DBTF_MEDIA == os::dbt::kDbtfMedia && DBTF_NET == os::dbt::kDbtfNet);

// DEV_BROADCAST_DEVICEINTERFACE_A; the filter is the record with an empty name.
static_assert(offsetof(DEV_BROADCAST_DEVICEINTERFACE_A, dbcc_classguid) == os::dbt::kClassGuid);
static_assert(offsetof(DEV_BROADCAST_DEVICEINTERFACE_A, dbcc_name) == os::dbt::kName);
static_assert(sizeof(DEV_BROADCAST_DEVICEINTERFACE_A) == os::dbt::kInterfaceFilterBytes);

// DEV_BROADCAST_HANDLE of a 32-bit program.
static_assert(offsetof(DEV_BROADCAST_HANDLE, dbch_handle) == os::dbt::kHandle);
static_assert(offsetof(DEV_BROADCAST_HANDLE, dbch_hdevnotify) == os::dbt::kHandleNotify);
static_assert(offsetof(DEV_BROADCAST_HANDLE, dbch_eventguid) == os::dbt::kEventGuid);
static_assert(offsetof(DEV_BROADCAST_HANDLE, dbch_nameoffset) == os::dbt::kNameOffset);
static_assert(offsetof(DEV_BROADCAST_HANDLE, dbch_data) == os::dbt::kHandleData);
static_assert(offsetof(DEV_BROADCAST_HANDLE, dbch_data) + 1 == os::dbt::kHandleBytes);

// RegisterDeviceNotification's flags.
static_assert(DEVICE_NOTIFY_WINDOW_HANDLE == os::dbt::kNotifyWindowHandle);
static_assert(DEVICE_NOTIFY_ALL_INTERFACE_CLASSES == os::dbt::kNotifyAllInterfaceClasses);

namespace {
template <typename Record>
std::span<const std::uint8_t> BytesOf(const Record& r, std::size_t n = sizeof(Record)) {
  return std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(&r), n);
}

TEST(NotifyLayouts, TheStorageInterfaceClassesAreTheSystems) {
  static_assert(sizeof(os::Guid) == sizeof(GUID));
  const struct {
    const char* name;
    const os::Guid& ours;
    const GUID& system;
  } cases[] = {
      {"disk", os::kGuidDevInterfaceDisk, GUID_DEVINTERFACE_DISK},
      {"volume", os::kGuidDevInterfaceVolume, GUID_DEVINTERFACE_VOLUME},
      {"cdrom", os::kGuidDevInterfaceCdrom, GUID_DEVINTERFACE_CDROM},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(std::memcmp(&c.ours, &c.system, sizeof(GUID)), 0);
  }
}

TEST(NotifyLayouts, RecordsTheSystemsStructuresFilledClassifyAsTheySay) {
  DEV_BROADCAST_VOLUME volume = {};
  volume.dbcv_size = sizeof volume;
  volume.dbcv_devicetype = DBT_DEVTYP_VOLUME;
  volume.dbcv_unitmask = 1u << ('K' - 'A');
  volume.dbcv_flags = DBTF_MEDIA;
  DeviceChange change = ClassifyDeviceBroadcast(BytesOf(volume));
  EXPECT_EQ(change.kind, DeviceChangeKind::VolumeMedia);
  EXPECT_EQ(change.value, 1u << ('K' - 'A'));

  DEV_BROADCAST_DEVNODE node = {};
  node.dbcd_size = sizeof node;
  node.dbcd_devicetype = DBT_DEVTYP_DEVNODE;
  node.dbcd_devnode = 0x1234;
  change = ClassifyDeviceBroadcast(BytesOf(node));
  EXPECT_EQ(change.kind, DeviceChangeKind::DevNode);
  EXPECT_EQ(change.value, 0x1234u);

  const char path[] = "\\\\?\\USBSTOR#DISK&VEN_KESTOVAR#1#{53f56307-b6bf-11d0-94f2-00a0c91efb8b}";
  std::vector<DWORD> aligned((offsetof(DEV_BROADCAST_DEVICEINTERFACE_A, dbcc_name) + sizeof path) / 4 + 1, 0);
  auto* iface = reinterpret_cast<DEV_BROADCAST_DEVICEINTERFACE_A*>(aligned.data());
  iface->dbcc_size = static_cast<DWORD>(offsetof(DEV_BROADCAST_DEVICEINTERFACE_A, dbcc_name) + sizeof path);
  iface->dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
  iface->dbcc_classguid = GUID_DEVINTERFACE_DISK;
  std::memcpy(iface->dbcc_name, path, sizeof path);
  change = ClassifyDeviceBroadcast(BytesOf(*iface, iface->dbcc_size));
  EXPECT_EQ(change.kind, DeviceChangeKind::Interface);
  EXPECT_EQ(change.name, path);
}
}  // namespace
