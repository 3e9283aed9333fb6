#include "devices/usb/win_usb_device.h"

#include "devices/usb/usb_hci.h"
#include "devices/usb/win_usb_hub.h"

std::span<const std::uint8_t> clWinUsbDevice::GetDescriptor() {
  clUsbPort* port = GetPort();
  clUsbHub* hub = port ? port->GetHub() : nullptr;
  const clUsbHci* controller = hub ? hub->GetController() : nullptr;
  if (!controller || controller->removed) return {};
  if (port->connectionInfo.empty()) hub->ReadPortConnection(port);
  return port->Descriptor();
}

const char* clWinUsbDevice::GetManufacturer() {
  if (const char* text = clUsbDevice::GetManufacturer()) return text;
  return clUsbDevice::GetManufacturer();
}

const char* clWinUsbDevice::GetProduct() {
  if (const char* text = clUsbDevice::GetProduct()) return text;
  return clUsbDevice::GetProduct();
}

void clWinUsbDevice::Probe() { GetDescriptor(); }

bool clWinUsbDevice::RequestStringDescriptor(std::uint8_t index, std::vector<std::uint8_t>& answer) {
  clUsbPort* port = GetPort();
  auto* hub = port ? dynamic_cast<clWinUsbHub*>(port->GetHub()) : nullptr;
  return hub && hub->RequestString(port->portNumber, index, answer);
}
