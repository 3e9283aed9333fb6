#pragma once
// The hubs of Windows: external hubs and the two kinds of root hub, and their ports. A hub
// is reached by its name (the root-hub name or the connection name of its port); its
// handle is opened per operation and closed at the operation's end.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "devices/usb/usb_device.h"
#include "os/handle.h"

class clRetryWait;

// A hub with its hub descriptor.
class clUsbGenHub : public clUsbHub {
public:
  clUsbGenHub() = default;

  std::vector<std::uint8_t> hubDescriptor;  // the 71-byte hub descriptor; empty = none

protected:
  // Other hubs keep only a descriptor of the hub types (0x29, 0x2A).
  virtual bool KeepsDescriptor(std::span<const std::uint8_t> descriptor) const;
};

class clWinUsbPort : public clUsbPort {
public:
  explicit clWinUsbPort(std::uint32_t number) : clUsbPort(number) {}
};

class clWinUsbHub : public clUsbGenHub {
public:
  clWinUsbHub() = default;
  ~clWinUsbHub() override;

  clTavkObject* CreateChild() override { return new clWinUsbPort(ChildCount() + 1); }
  // The cached handle, opened by the hub's path first when there is none.
  os::Handle OpenHandle();
  void CloseDevice() override;
  // IOCTL_USB_GET_NODE_INFORMATION; the descriptor is kept when KeepsDescriptor says so.
  bool ReadHubDescriptor() override;
  // Reads the hub descriptor and, the first time, makes one port per downstream port.
  void Probe() override;
  bool RequestConnectionInfo(std::uint32_t portNumber, std::vector<std::uint8_t>& answer) override;
  // The driver key and the (external hub's) name of what is on the port; none when the
  // port reports none.
  std::optional<std::string> PortDriverKey(std::uint32_t portNumber);
  std::optional<std::string> PortName(std::uint32_t portNumber);
  // A string descriptor of the device on the port, as the device answered it: up to
  // kStringCalls calls while the hub refuses (closing the handle and pausing between
  // them), the whole request repeated up to kStringRounds times while the answer is not
  // a string descriptor. false when none came.
  bool RequestString(std::uint32_t portNumber, std::uint8_t index, std::vector<std::uint8_t>& answer);

  static constexpr int kStringCalls = 5;
  static constexpr int kStringRounds = 4;
  static constexpr std::uint32_t kStringPauseMs = 100;

private:
  clRetryWait* RetryWait() const;
  os::Handle handle_ = os::kInvalidHandle;

  friend class clUsbHubHandleScope;
};

// The root hub of a controller whose root-hub name begins with "PCI#VEN_".
class clWinUsbRootHub : public clWinUsbHub {
public:
  clWinUsbRootHub() { root = true; }

protected:
  // A root hub keeps whatever its controller's driver answered.
  bool KeepsDescriptor(std::span<const std::uint8_t>) const override { return true; }
};

// The root hub of any other controller.
class clWinUsbVirtualRootHub : public clWinUsbRootHub {
public:
  clWinUsbVirtualRootHub() = default;

  // Reads the connection information of every port before comparing keys.
  void RefreshPorts() override;
  // Its own node's child with the key, else the controller node's child with the key:
  // such controllers may hang what is on their ports under themselves.
  os::DevInst FindChildByDriverKey(const char* key) override;
};

// Keeps a hub's handle open for one operation: the handle is closed at the end unless it
// was already open when the operation began.
class clUsbHubHandleScope {
public:
  explicit clUsbHubHandleScope(clWinUsbHub& hub) : hub_(hub), wasOpen_(hub.handle_ != os::kInvalidHandle) {}
  ~clUsbHubHandleScope() {
    if (!wasOpen_) hub_.CloseDevice();
  }
  clUsbHubHandleScope(const clUsbHubHandleScope&) = delete;
  clUsbHubHandleScope& operator=(const clUsbHubHandleScope&) = delete;

private:
  clWinUsbHub& hub_;
  bool wasOpen_;
};
