#include "engine/fat/fat_size_range.h"

#include "engine/fat/fat_geometry.h"

namespace {

bool Plans(std::uint32_t fatBits, VolumeGeometry g, std::uint64_t sectors) {
  g.totalSectors = sectors;
  switch (fatBits) {
    case 12: return PlanFat12Geometry(g);
    case 16: return PlanFat16Geometry(g);
    case 32: return PlanFat32Geometry(g);
    default: return false;
  }
}

}  // namespace

bool FatPlanSizeRange(std::uint32_t fatBits, const VolumeGeometry& plan, FatSizeRange& range) {
  const std::uint64_t at = plan.totalSectors;
  if (at == 0 || at > kMaxFatVolumeSectors || !Plans(fatBits, plan, at)) return false;
  // Each plan doubles or halves its clusters as the length demands, so the lengths it
  // accepts form one run: searched for both ends from a length inside it.
  std::uint64_t low = 0, high = at;  // low fails (0 sectors always does), high plans
  while (high - low > 1) {
    const std::uint64_t mid = low + (high - low) / 2;
    (Plans(fatBits, plan, mid) ? high : low) = mid;
  }
  range.minSectors = high;
  low = at;
  high = kMaxFatVolumeSectors + 1;  // past what the FAT fields hold
  if (Plans(fatBits, plan, kMaxFatVolumeSectors)) {
    range.maxSectors = kMaxFatVolumeSectors;
    return true;
  }
  while (high - low > 1) {
    const std::uint64_t mid = low + (high - low) / 2;
    (Plans(fatBits, plan, mid) ? low : high) = mid;
  }
  range.maxSectors = low;
  return true;
}
