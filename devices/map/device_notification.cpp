#include "devices/map/device_notification.h"

#include <array>
#include <cstdint>

#include "base/byte_order.h"
#include "os/device_broadcast.h"
#include "os/window.h"

void RegisterInterfaceNotification(os::Handle window, const os::Guid& interfaceClass, clDeviceList* list) {
  if (!window || !list) return;
  std::array<std::uint8_t, os::dbt::kInterfaceFilterBytes> filter{};
  put32(filter, os::dbt::kSize, os::dbt::kInterfaceFilterBytes);
  put32(filter, os::dbt::kDeviceType, os::dbt::kDevTypDeviceInterface);
  put32(filter, os::dbt::kClassGuid, interfaceClass.data1);
  put16(filter, os::dbt::kClassGuid + 4, interfaceClass.data2);
  put16(filter, os::dbt::kClassGuid + 6, interfaceClass.data3);
  for (int i = 0; i < 8; ++i) filter[os::dbt::kClassGuid + 8 + i] = interfaceClass.data4[i];
  list->KeepNotification(os::RegisterDeviceNotificationA(window, filter, os::dbt::kNotifyWindowHandle));
}
