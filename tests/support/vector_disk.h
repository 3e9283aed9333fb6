#pragma once
// A whole disk held in memory, for clones of small volume images.
#include <cstdint>
#include <cstring>
#include <vector>

#include "disk/disk_sector.h"

namespace kvtest {

// A disk held in memory. Writes outside [writeFirst, writeEnd) are refused and counted.
class VectorDisk : public clSectorDisk {
public:
  explicit VectorDisk(std::vector<std::uint8_t> bytes) : data(std::move(bytes)) { data.resize(data.size() / 512 * 512); }
  bool GetGeometry(std::uint32_t& heads, std::uint32_t& perTrack) override {
    heads = 255;
    perTrack = 63;
    return true;
  }
  std::uint32_t GetSectorSize() override { return 512; }
  std::uint64_t GetSectorCount() override { return data.size() / 512; }
  bool ReadSectors(std::uint32_t low, std::uint32_t high, void* buffer, std::uint32_t count) override {
    const std::uint64_t lba = (std::uint64_t{high} << 32) | low;
    if (lba > GetSectorCount() || count > GetSectorCount() - lba) return false;
    std::memcpy(buffer, data.data() + lba * 512, std::size_t{count} * 512);
    return true;
  }
  bool WriteSectors(std::uint32_t low, std::uint32_t high, const void* buffer, std::uint32_t count) override {
    const std::uint64_t lba = (std::uint64_t{high} << 32) | low;
    if (lba < writeFirst || lba > writeEnd || count > writeEnd - lba) {
      ++strayWrites;
      return false;
    }
    std::memcpy(data.data() + lba * 512, buffer, std::size_t{count} * 512);
    return true;
  }
  void CloseDevice() override {}
  bool ClearDriveLayout(std::uint32_t) override { return false; }
  bool WriteDriveLayout(std::uint32_t, const std::uint8_t*, std::uint32_t, std::uint32_t) override { return false; }
  std::int32_t DiskNumber() const override { return 1; }
  bool IsRemoved() const override { return false; }

  std::vector<std::uint8_t> data;
  std::uint64_t writeFirst = 0, writeEnd = 0;
  std::uint64_t strayWrites = 0;
};

}  // namespace kvtest
