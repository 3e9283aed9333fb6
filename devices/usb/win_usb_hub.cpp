#include "devices/usb/win_usb_hub.h"

#include "common/system/config_manager.h"
#include "devices/model/retry_wait.h"
#include "devices/usb/usb_ioctl_layout.h"
#include "devices/usb/usb_layout.h"
#include "devices/usb/usb_requests.h"
#include "devices/usb/win_usb_hci.h"

bool clUsbGenHub::KeepsDescriptor(std::span<const std::uint8_t> descriptor) const {
  if (descriptor.size() <= usbnode::kDescriptorType) return false;
  const std::uint8_t type = descriptor[usbnode::kDescriptorType];
  return type == usbnode::kHubType || type == usbnode::kSuperSpeedHubType;
}

clWinUsbHub::~clWinUsbHub() { CloseDevice(); }

os::Handle clWinUsbHub::OpenHandle() {
  if (handle_ == os::kInvalidHandle) handle_ = OpenUsbNode(GetDevicePath());
  return handle_;
}

void clWinUsbHub::CloseDevice() {
  if (handle_ != os::kInvalidHandle) os::CloseHandle(handle_);
  handle_ = os::kInvalidHandle;
}

bool clWinUsbHub::ReadHubDescriptor() {
  clUsbHubHandleScope scope(*this);
  std::optional<std::vector<std::uint8_t>> descriptor = HubDescriptor(OpenHandle());
  if (!descriptor || !KeepsDescriptor(*descriptor)) return false;
  hubDescriptor = std::move(*descriptor);
  return true;
}

void clWinUsbHub::Probe() {
  if (!ReadHubDescriptor()) return;
  if (ChildCount() == 0) AddPorts(hubDescriptor[usbnode::kNumberOfPorts]);
}

bool clWinUsbHub::RequestConnectionInfo(std::uint32_t portNumber, std::vector<std::uint8_t>& answer) {
  clUsbHubHandleScope scope(*this);
  return ConnectionInformation(OpenHandle(), portNumber, answer);
}

std::optional<std::string> clWinUsbHub::PortDriverKey(std::uint32_t portNumber) {
  clUsbHubHandleScope scope(*this);
  return ConnectionDriverKey(OpenHandle(), portNumber);
}

std::optional<std::string> clWinUsbHub::PortName(std::uint32_t portNumber) {
  clUsbHubHandleScope scope(*this);
  return ConnectionName(OpenHandle(), portNumber);
}

clRetryWait* clWinUsbHub::RetryWait() const {
  const auto* controller = dynamic_cast<const clWinUsbHci*>(GetController());
  return controller ? controller->retryWait : nullptr;
}

bool clWinUsbHub::RequestString(std::uint32_t portNumber, std::uint8_t index, std::vector<std::uint8_t>& answer) {
  clUsbHubHandleScope scope(*this);
  for (int round = 0; round < kStringRounds; ++round) {
    bool came = false;
    for (int call = 0; call < kStringCalls && !came; ++call) {
      if (call > 0) {
        // A device busy with its enumeration refuses; a fresh handle after a pause gets through.
        CloseDevice();
        RetrySleep(RetryWait(), kStringPauseMs);
      }
      came = StringDescriptorRequest(OpenHandle(), portNumber, index, answer);
    }
    std::string text;
    if (came && ParseStringDescriptor(answer, text)) return true;
  }
  answer.clear();
  return false;
}

void clWinUsbVirtualRootHub::RefreshPorts() {
  for (clTavkObject* o = FirstChild(); o; o = o->next)
    if (auto* port = dynamic_cast<clUsbPort*>(o)) ReadPortConnection(port);
  clWinUsbRootHub::RefreshPorts();
}

os::DevInst clWinUsbVirtualRootHub::FindChildByDriverKey(const char* key) {
  if (os::DevInst own = clUsbHub::FindChildByDriverKey(key)) return own;
  const clUsbHci* controller = GetController();
  return controller ? ::FindChildByDriverKey(controller->devInst, key) : kNoDevInst;
}
