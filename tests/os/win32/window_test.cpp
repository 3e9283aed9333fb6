// The hidden window on Windows itself: its procedure answers sent messages, the loop
// delivers posted ones in order and ends at WM_QUIT, its timer ticks, device
// notifications register, and a broadcast record is seen by its own size.
#include "os/window.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "base/byte_order.h"
#include "os/device_broadcast.h"
#include "os/device_side.h"
#include "os/ticks.h"

namespace {
class clRecordingWindow : public os::clWindowProcedure {
public:
  void HandleWindowMessage(os::WindowMessage& message) override {
    // Creating and destroying a window sends it system messages below WM_USER. Dropping them keeps
    // the exact counts in the tests meaningful. The timer and device change messages also lie
    // below WM_USER, so they are let through by name.
    if (message.message < os::kWmUser && message.message != os::kWmTimer && message.message != os::kWmDeviceChange)
      return;
    seen.push_back(message);
    // This is the one message answered here. The others are recorded with handled left as it came,
    // so the default answer goes back to the sender.
    if (message.message == os::kWmUser + 5) {
      message.result = 77;
      message.handled = true;
    }
    // Measured during the call, while the sender's record exists. The copy in seen keeps only the
    // address, which may be stale by the time a test looks.
    if (message.message == os::kWmDeviceChange) record = os::DeviceBroadcastBytes(message.lParam).size();
  }
  std::vector<os::WindowMessage> seen;
  std::size_t record = 0;
};

TEST(Win32Window, SentAndPostedMessagesReachTheProcedure) {
  clRecordingWindow procedure;
  const os::Handle window = os::CreateHiddenWindow(&procedure);
  ASSERT_NE(window, 0u);
  // A sent message runs the procedure before the call returns, so its result comes straight back
  // and no message loop is needed.
  EXPECT_EQ(os::SendWindowMessage(window, os::kWmUser + 5, 1, 2), 77);
  EXPECT_EQ(os::SendWindowMessage(window, os::kWmUser + 6, 0, 0), 0);  // the default answer
  ASSERT_EQ(procedure.seen.size(), 2u);
  EXPECT_EQ(procedure.seen[0].window, window);
  EXPECT_EQ(procedure.seen[0].wParam, 1u);
  EXPECT_EQ(procedure.seen[0].lParam, 2);

  procedure.seen.clear();
  ASSERT_TRUE(os::PostWindowMessage(window, os::kWmUser + 1, 10, 0));
  ASSERT_TRUE(os::PostWindowMessage(window, os::kWmUser + 2, 20, 0));
  // Windows hands out WM_QUIT only once the posted messages are gone, so both user messages still
  // arrive first.
  os::PostQuitMessage(3);
  os::WindowMessage m;
  int dispatched = 0;
  // The call returns false at WM_QUIT but still fills m, whose exit code is checked below. The
  // limit of 100 ends the loop if the quit message fails to come.
  while (os::GetQueuedMessage(m) && dispatched < 100) {
    os::DispatchWindowMessage(m);
    ++dispatched;
  }
  EXPECT_EQ(m.message, os::kWmQuit);
  EXPECT_EQ(m.wParam, 3u);
  ASSERT_EQ(procedure.seen.size(), 2u);
  EXPECT_EQ(procedure.seen[0].message, os::kWmUser + 1);
  EXPECT_EQ(procedure.seen[1].wParam, 20u);

  // A record sent with WM_DEVICECHANGE is seen by its size field.
  std::array<std::uint8_t, 24> record{};
  // The procedure receives only an address and cannot know that the array has 24 bytes, so this
  // field is its sole measure of the record.
  put32(record, os::dbt::kSize, os::dbt::kVolumeBytes);
  put32(record, os::dbt::kDeviceType, os::dbt::kDevTypVolume);
  os::SendWindowMessage(window, os::kWmDeviceChange, os::kDbtDeviceArrival, reinterpret_cast<os::LParam>(record.data()));
  EXPECT_EQ(procedure.record, os::dbt::kVolumeBytes);
  EXPECT_TRUE(os::DeviceBroadcastBytes(0).empty());
  EXPECT_TRUE(os::DestroyWindow(window));
  EXPECT_FALSE(os::PostWindowMessage(window, os::kWmUser, 0, 0));
}

TEST(Win32Window, TheTimerTicksAndNotificationsRegister) {
  clRecordingWindow procedure;
  const os::Handle window = os::CreateHiddenWindow(&procedure);
  ASSERT_NE(window, 0u);
  ASSERT_TRUE(os::SetTimer(window, 4, 20));
  const std::uint32_t start = os::TickCount();
  std::size_t ticks = 0;
  // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32 ms.
  // After five seconds the loop gives up and the count below fails.
  while (ticks < 3 && os::TickCount() - start < 5000) {
    os::WindowMessage m;
    // Peeking does not wait, so the time limit is still checked when no message comes. At most one
    // message is dispatched in a pass, which is why the loop can stop at exactly three ticks.
    if (os::PeekQueuedMessage(m))
      os::DispatchWindowMessage(m);
    else
      os::Sleep(5);
    // The whole record is counted afresh in each pass; without the reset, earlier ticks would be
    // added again.
    ticks = 0;
    for (const os::WindowMessage& s : procedure.seen) ticks += s.message == os::kWmTimer && s.wParam == 4;
  }
  EXPECT_EQ(ticks, 3u);
  EXPECT_TRUE(os::KillTimer(window, 4));
  // The first call removed the timer, so a second one finds nothing to stop.
  EXPECT_FALSE(os::KillTimer(window, 4));

  std::array<std::uint8_t, os::dbt::kInterfaceFilterBytes> filter{};
  put32(filter, os::dbt::kSize, os::dbt::kInterfaceFilterBytes);
  put32(filter, os::dbt::kDeviceType, os::dbt::kDevTypDeviceInterface);
  put32(filter, os::dbt::kClassGuid, 0x53F56307);  // the disk class
  // A GUID is stored as a 32-bit value, two 16-bit values at offsets 4 and 6, and eight plain
  // bytes from offset 8, which need no byte ordering.
  put16(filter, os::dbt::kClassGuid + 4, 0xB6BF);
  put16(filter, os::dbt::kClassGuid + 6, 0x11D0);
  const std::uint8_t tail[8] = {0x94, 0xF2, 0x00, 0xA0, 0xC9, 0x1E, 0xFB, 0x8B};
  for (int i = 0; i < 8; ++i) filter[os::dbt::kClassGuid + 8 + i] = tail[i];
  const os::Handle notification = os::RegisterDeviceNotificationA(window, filter, os::dbt::kNotifyWindowHandle);
  EXPECT_NE(notification, 0u);
  if (notification) {
    EXPECT_TRUE(os::UnregisterDeviceNotification(notification));
  }
  // The filter is cut to 8 bytes while its size field still claims the full length, so
  // registration must be refused.
  EXPECT_EQ(os::RegisterDeviceNotificationA(window, std::span<const std::uint8_t>(filter).first(8), 0), 0u);
  EXPECT_TRUE(os::DestroyWindow(window));
}

// The device side's announcements reach the windows as the system's own broadcasts do:
// an interface record only the windows registered for its class, a volume record every
// top-level window, and neither after the registration was taken back.
TEST(Win32Window, AnnouncedDeviceChangesReachTheRegisteredWindows) {
  // Only the first 32 bits of the class differ between the filters, which is enough to tell them
  // apart. The disk record below starts from the same bytes.
  auto filterOf = [](std::uint32_t data1) {
    std::vector<std::uint8_t> f(os::dbt::kInterfaceFilterBytes, 0);
    put32(f, os::dbt::kSize, os::dbt::kInterfaceFilterBytes);
    put32(f, os::dbt::kDeviceType, os::dbt::kDevTypDeviceInterface);
    put32(f, os::dbt::kClassGuid, data1);
    return f;
  };
  clRecordingWindow disks, usb;
  const os::Handle diskWindow = os::CreateHiddenWindow(&disks);
  const os::Handle usbWindow = os::CreateHiddenWindow(&usb);
  ASSERT_TRUE(diskWindow && usbWindow);
  const os::Handle diskNotification =
      os::RegisterDeviceNotificationA(diskWindow, filterOf(0x53F56307), os::dbt::kNotifyWindowHandle);
  const os::Handle usbNotification =
      os::RegisterDeviceNotificationA(usbWindow, filterOf(0xA5DCBF10), os::dbt::kNotifyWindowHandle);
  ASSERT_TRUE(diskNotification && usbNotification);

  std::vector<std::uint8_t> disk = filterOf(0x53F56307);
  const char name[] = "\\\\?\\usbstor#disk#1";
  // The name is 18 characters, and sizeof adds the terminator, making 19 bytes. Inserting pushes
  // the filter's old tail behind the name, and the resize cuts it off. The size field has to be
  // written after that, or it would keep the filter's length.
  disk.insert(disk.begin() + os::dbt::kName, name, name + sizeof name);
  disk.resize(os::dbt::kName + sizeof name);
  put32(disk, os::dbt::kSize, static_cast<std::uint32_t>(disk.size()));
  std::vector<std::uint8_t> volume(20, 0);
  put32(volume, os::dbt::kSize, os::dbt::kVolumeBytes);
  put32(volume, os::dbt::kDeviceType, os::dbt::kDevTypVolume);

  os::AnnounceDeviceChange(os::kDbtDeviceArrival, disk);
  // No message loop runs here, so the announcement must have reached the window before the call
  // returned.
  ASSERT_EQ(disks.seen.size(), 1u);
  EXPECT_EQ(disks.seen[0].wParam, os::kDbtDeviceArrival);
  EXPECT_EQ(disks.record, disk.size());
  EXPECT_TRUE(usb.seen.empty());

  os::AnnounceDeviceChange(os::kDbtDeviceRemoveComplete, volume);
  // The disk window has now seen the interface record and the volume record, the USB window only
  // the volume record.
  EXPECT_EQ(disks.seen.size(), 2u);
  ASSERT_EQ(usb.seen.size(), 1u);
  EXPECT_EQ(usb.seen[0].wParam, os::kDbtDeviceRemoveComplete);
  EXPECT_EQ(usb.record, os::dbt::kVolumeBytes);

  EXPECT_TRUE(os::UnregisterDeviceNotification(diskNotification));
  os::AnnounceDeviceChange(os::kDbtDeviceArrival, disk);
  // Still two: without its registration the disk window no longer gets the interface record.
  EXPECT_EQ(disks.seen.size(), 2u);
  EXPECT_TRUE(os::UnregisterDeviceNotification(usbNotification));
  EXPECT_TRUE(os::DestroyWindow(diskWindow));
  EXPECT_TRUE(os::DestroyWindow(usbWindow));
}
}  // namespace
