#pragma once
// A whole disk held in memory, for clones of small volume images.
#include <cstdint>
#include <cstring>
#include <vector>

#include "tests/support/test_disk.h"

namespace kvtest {

// A disk held in memory, its bytes open to the test. Writes outside [writeFirst, writeEnd)
// or past the disk are refused and counted.
class VectorDisk : public clTestDisk {
public:
  explicit VectorDisk(std::vector<std::uint8_t> bytes)
      : clTestDisk(bytes.size() / 512, 512, 1), data(std::move(bytes)) {
    data.resize(sectorCount * 512);
  }

  std::vector<std::uint8_t> data;  // sectorCount sectors; its size stays
  std::uint64_t writeFirst = 0, writeEnd = 0;
  std::uint64_t strayWrites = 0;

protected:
  bool ReadAt(std::uint64_t lba, void* buffer, std::uint32_t count) override {
    if (!OnDisk(lba, count)) return false;
    std::memcpy(buffer, data.data() + lba * 512, std::size_t{count} * 512);
    return true;
  }
  bool WriteAt(std::uint64_t lba, const void* buffer, std::uint32_t count) override {
    if (lba < writeFirst || lba > writeEnd || count > writeEnd - lba || !OnDisk(lba, count)) {
      ++strayWrites;
      return false;
    }
    std::memcpy(data.data() + lba * 512, buffer, std::size_t{count} * 512);
    return true;
  }
};

}  // namespace kvtest
