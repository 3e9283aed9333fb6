#include "devices/usb/win_usb_hci.h"

#include "devices/nt/nt_disk.h"
#include "devices/usb/usb_requests.h"

clWinUsbHci::~clWinUsbHci() {
  if (handle_ != os::kInvalidHandle) os::CloseHandle(handle_);
}

os::Handle clWinUsbHci::OpenHandle() {
  if (handle_ == os::kInvalidHandle) handle_ = OpenUsbNode(GetDevicePath());
  return handle_;
}

void clWinUsbHci::CloseDevice() {
  if (clUsbHub* hub = GetRootHub()) hub->CloseDevice();
  if (handle_ != os::kInvalidHandle) os::CloseHandle(handle_);
  handle_ = os::kInvalidHandle;
}

void clWinUsbHci::CheckPresent() {
  if (!PassesOpenTest(GetDevicePath())) SetRemoved(true);
}

std::optional<std::string> clWinUsbHci::ReadDriverKey() {
  std::optional<std::string> key = ControllerDriverKey(OpenHandle());
  if (handle_ != os::kInvalidHandle) os::CloseHandle(handle_);
  handle_ = os::kInvalidHandle;
  return key;
}

std::optional<std::string> clWinUsbHci::ReadRootHubName() {
  std::optional<std::string> name = RootHubName(OpenHandle());
  if (handle_ != os::kInvalidHandle) os::CloseHandle(handle_);
  handle_ = os::kInvalidHandle;
  return name;
}
