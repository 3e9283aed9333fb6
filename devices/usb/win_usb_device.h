#pragma once
// A USB device of Windows: its descriptor and strings come through the hub it is plugged into.
#include "devices/usb/usb_device.h"

class clWinUsbDevice : public clUsbDevice {
public:
  clWinUsbDevice() = default;

  // Reads the port's connection information first when none is stored; none when the
  // port or the controller is gone.
  std::span<const std::uint8_t> GetDescriptor() override;
  // A string that did not come is asked for once more.
  const char* GetManufacturer() override;
  const char* GetProduct() override;
  // Reads the descriptor.
  void Probe() override;

protected:
  bool RequestStringDescriptor(std::uint8_t index, std::vector<std::uint8_t>& answer) override;
};
