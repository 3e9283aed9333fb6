#pragma once
// What the volume level of the device map does with the unit masks of volume broadcasts.
#include <cstdint>

#include "devices/model/device.h"

// Bit 0 = A ... bit 25 = Z; each operation answers the last drive it touched (none when
// it touched none).
class clDriveMaskActions {
public:
  virtual ~clDriveMaskActions() = default;
  virtual clDevice* AddByMask(std::uint32_t mask) = 0;
  virtual clDevice* MarkRemovedByMask(std::uint32_t mask) = 0;
  virtual clDevice* CloseByMask(std::uint32_t mask) = 0;
  virtual clDevice* MediaArrivedByMask(std::uint32_t mask) = 0;
  virtual clDevice* MediaRemovedByMask(std::uint32_t mask) = 0;
};
