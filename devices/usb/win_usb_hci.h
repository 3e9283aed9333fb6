#pragma once
// A USB host controller of Windows, reached as "\\.\HCDn" or through its interface path.
#include <optional>
#include <string>

#include "devices/usb/usb_hci.h"
#include "os/handle.h"

class clRetryWait;

class clWinUsbHci : public clUsbHci {
public:
  clWinUsbHci() = default;
  ~clWinUsbHci() override;

  // The cached handle, opened by the controller's path first when there is none.
  os::Handle OpenHandle();
  // Closes the root hub's handle and the controller's own.
  void CloseDevice() override;
  // The open test of the controller's path; a controller that fails it is removed.
  void CheckPresent() override;
  // IOCTL_GET_HCD_DRIVERKEY_NAME and IOCTL_USB_GET_ROOT_HUB_NAME; the handle is closed
  // afterwards.
  std::optional<std::string> ReadDriverKey();
  std::optional<std::string> ReadRootHubName();

  clRetryWait* retryWait = nullptr;  // how the tree below pauses between retries; not owned

private:
  os::Handle handle_ = os::kInvalidHandle;
};
