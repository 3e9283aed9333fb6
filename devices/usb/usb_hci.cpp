#include "devices/usb/usb_hci.h"

#include <vector>

namespace {
// A chain deeper than USB allows (7 tiers) is a broken tree, not a location.
constexpr int kMaxTiers = 16;
}  // namespace

clUsbHub* clUsbHci::GetRootHub() const {
  for (clTavkObject* o = FirstChild(); o; o = o->next)
    if (auto* hub = dynamic_cast<clUsbHub*>(o); hub && hub->root) return hub;
  return nullptr;
}

bool clUsbHci::SetRootHub(clUsbHub* hub) {
  if (!hub || GetRootHub()) return false;
  hub->root = true;
  AppendChild(hub);
  hub->owner = this;
  hub->SetRemoved(false);
  return true;
}

clDevice* clUsbHci::FindByPath(const char* path) {
  if (clDevice* self = clDevice::FindByPath(path)) return self;
  clUsbHub* hub = GetRootHub();
  return hub ? hub->FindByPath(path) : nullptr;
}

clDevice* clUsbHci::FindByDevInst(os::DevInst node) {
  if (clDevice* self = clDevice::FindByDevInst(node)) return self;
  clUsbHub* hub = GetRootHub();
  return hub ? hub->FindByDevInst(node) : nullptr;
}

void clUsbHci::SetRemoved(bool isRemoved) {
  clDevice::SetRemoved(isRemoved);
  if (!isRemoved) return;
  if (clUsbHub* hub = GetRootHub(); hub && !hub->removed) MarkRemovedBelow(hub);
}

clUsbHci* UsbController(const clUsbHub* hub) {
  for (int tier = 0; hub && tier < kMaxTiers; ++tier) {
    if (hub->root) return dynamic_cast<clUsbHci*>(hub->owner);
    const clUsbPort* port = hub->GetPort();
    hub = port ? port->GetHub() : nullptr;
  }
  return nullptr;
}

std::string UsbLocation(const clUsbPort* port) {
  std::vector<std::uint32_t> numbers;
  const clUsbHub* hub = nullptr;
  for (int tier = 0; port && tier < kMaxTiers; ++tier) {
    numbers.push_back(port->portNumber);
    hub = port->GetHub();
    if (!hub || hub->root) break;
    port = hub->GetPort();
  }
  const clUsbHci* controller = hub && hub->root ? dynamic_cast<const clUsbHci*>(hub->owner) : nullptr;
  if (!controller) return {};
  std::string text = std::to_string(controller->deviceNumber);
  for (auto it = numbers.rbegin(); it != numbers.rend(); ++it) {
    text += '-';
    text += std::to_string(*it);
  }
  return text;
}
