/*
 * Turns the first unusable field of a boot sector into a message for the user, an empty string
 * meaning none was found; the length test comes first because the later tests read fixed offsets.
 */
#include "engine/volume/boot_fault.h"

#include <bit>

#include "base/byte_order.h"
#include "engine/fat/fat_geometry.h"
#include "engine/volume/boot_sector_layout.h"

std::string ImpossibleBootField(const char* name, std::uint64_t value) {
  return std::string("impossible boot sector: ") + name + " is " + std::to_string(value);
}

std::string DescribeBootSectorFault(std::span<const std::uint8_t> boot, std::uint32_t bytesPerSector) {
  if (boot.size() < bootsec::kMinBytes) return "the boot sector is too short";
  const std::uint32_t bps = le16(boot, bootsec::kBytesPerSector);
  // A single set bit means a power of two, so 0 and 513 fail while 1024 goes on to the comparison
  // with bytesPerSector.
  if (bps < bootsec::kMinBytes || !std::has_single_bit(bps)) return ImpossibleBootField("bytes per sector", bps);
  if (bps != bytesPerSector) {
    return "the volume counts in " + std::to_string(bps) + "-byte sectors, the disk is read in " +
           std::to_string(bytesPerSector) + "-byte ones";
  }
  const std::uint32_t perCluster = boot[bootsec::kSectorsPerCluster];
  if (!std::has_single_bit(perCluster) || perCluster > kMaxSectorsPerCluster) {
    return ImpossibleBootField("sectors per cluster", perCluster);
  }
  return {};
}
