#include "engine/copy/scaled_sector_disk.h"

#include <limits>

std::uint32_t clScaledSectorDisk::GetSectorSize() {
  const std::uint64_t bytes = std::uint64_t{disk_.GetSectorSize()} * scale_;
  return bytes > std::numeric_limits<std::uint32_t>::max() ? 0 : static_cast<std::uint32_t>(bytes);
}

bool clScaledSectorDisk::Map(std::uint32_t lbaLow, std::uint32_t lbaHigh, std::uint32_t count, std::uint64_t& lba,
                             std::uint32_t& sectors) const {
  const std::uint64_t at = (std::uint64_t{lbaHigh} << 32) | lbaLow;
  if (at > std::numeric_limits<std::uint64_t>::max() / scale_) return false;
  if (std::uint64_t{count} * scale_ > std::numeric_limits<std::uint32_t>::max()) return false;
  lba = at * scale_;
  sectors = count * scale_;
  return true;
}

bool clScaledSectorDisk::ReadSectors(std::uint32_t lbaLow, std::uint32_t lbaHigh, void* buffer, std::uint32_t count) {
  std::uint64_t lba = 0;
  std::uint32_t sectors = 0;
  return Map(lbaLow, lbaHigh, count, lba, sectors) && disk_.Read(lba, buffer, sectors);
}

bool clScaledSectorDisk::WriteSectors(std::uint32_t lbaLow, std::uint32_t lbaHigh, const void* buffer,
                                      std::uint32_t count) {
  std::uint64_t lba = 0;
  std::uint32_t sectors = 0;
  return Map(lbaLow, lbaHigh, count, lba, sectors) && disk_.Write(lba, buffer, sectors);
}
