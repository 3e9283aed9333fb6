#include "devices/model/disk.h"

#include <cstdio>

#include "base/scratch.h"

namespace {
// The scratch size the model is formatted in; longer models are cut there.
constexpr std::size_t kModelScratchBytes = 2048;
}  // namespace

clDisk::clDisk() { kind = DeviceKind::Disk; }
clDisk::~clDisk() = default;

const char* clDisk::GetModel() {
  const char* vendor = GetVendor();
  const char* product = GetProduct();
  if (!vendor && !product) return nullptr;
  char* out = ScratchText(kModelScratchBytes);
  if (!out) return nullptr;
  if (vendor && product)
    std::snprintf(out, kModelScratchBytes, "%s %s", vendor, product);
  else
    std::snprintf(out, kModelScratchBytes, "%s", vendor ? vendor : product);
  return out;
}

bool clDisk::GetGeometry(std::uint32_t& tracksPerCylinderOut, std::uint32_t& sectorsPerTrackOut) {
  if (tracksPerCylinder == 0 || sectorsPerTrack == 0) return false;
  tracksPerCylinderOut = tracksPerCylinder;
  sectorsPerTrackOut = sectorsPerTrack;
  return true;
}

bool clDisk::FillSectors(std::uint64_t lba, std::uint32_t count, std::uint8_t value) { return Fill(lba, count, value); }
