#pragma once
// A disk in memory that stores only the sectors written to it (the rest read as zeros),
// so volumes of tens of megabytes cost what they hold. Writes outside the window it
// allows are refused and counted.
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <set>
#include <vector>

#include "tests/support/test_disk.h"

namespace kvtest {

class SparseDisk : public clTestDisk {
public:
  static constexpr std::uint32_t kSector = 512;

  explicit SparseDisk(std::uint64_t sectors) : clTestDisk(sectors, kSector, 1) {}

  bool ReadAt(std::uint64_t lba, void* buffer, std::uint32_t count) override {
    if (!OnDisk(lba, count)) return false;
    auto* out = static_cast<std::uint8_t*>(buffer);
    bool ok = true;
    for (std::uint32_t i = 0; i < count; ++i) {
      std::uint8_t* at = out + std::size_t{i} * kSector;
      if (badReads.count(lba + i) != 0) {
        std::memset(at, 0xEE, kSector);  // what a failing driver may leave behind
        ok = false;
        continue;
      }
      const auto it = data_.find(lba + i);
      if (it == data_.end()) std::memset(at, 0, kSector); else std::memcpy(at, it->second.data(), kSector);
    }
    return ok;
  }
  bool WriteAt(std::uint64_t lba, const void* buffer, std::uint32_t count) override {
    if (lba < writeFirst || lba > writeEnd || count > writeEnd - lba) {
      ++strayWrites;
      return false;
    }
    Put(lba, buffer, count);
    ++writes;
    return true;
  }

  // Stores sectors without any check: how a test lays out its volume.
  void Put(std::uint64_t lba, const void* bytes, std::uint32_t count) {
    const auto* in = static_cast<const std::uint8_t*>(bytes);
    for (std::uint32_t i = 0; i < count; ++i) {
      std::vector<std::uint8_t>& s = data_[lba + i];
      s.assign(in + std::size_t{i} * kSector, in + std::size_t{i + 1} * kSector);
    }
  }
  std::vector<std::uint8_t> Get(std::uint64_t lba, std::uint32_t count = 1) const {
    std::vector<std::uint8_t> out(std::size_t{count} * kSector, 0);
    for (std::uint32_t i = 0; i < count; ++i) {
      const auto it = data_.find(lba + i);
      if (it != data_.end()) std::memcpy(out.data() + std::size_t{i} * kSector, it->second.data(), kSector);
    }
    return out;
  }
  // Bytes at an absolute byte offset, across sectors.
  std::vector<std::uint8_t> Bytes(std::uint64_t at, std::size_t count) const {
    const std::uint64_t first = at / kSector;
    const std::uint64_t last = (at + count + kSector - 1) / kSector;
    const std::vector<std::uint8_t> all = Get(first, static_cast<std::uint32_t>(last - first));
    const std::size_t skip = static_cast<std::size_t>(at - first * kSector);
    return {all.begin() + static_cast<std::ptrdiff_t>(skip), all.begin() + static_cast<std::ptrdiff_t>(skip + count)};
  }
  void PutBytes(std::uint64_t at, const std::vector<std::uint8_t>& bytes) {
    const std::uint64_t first = at / kSector;
    const std::uint64_t last = (at + bytes.size() + kSector - 1) / kSector;
    std::vector<std::uint8_t> all = Get(first, static_cast<std::uint32_t>(last - first));
    std::memcpy(all.data() + (at - first * kSector), bytes.data(), bytes.size());
    Put(first, all.data(), static_cast<std::uint32_t>(last - first));
  }

  std::set<std::uint64_t> badReads;
  // Writes are allowed in [writeFirst, writeEnd); none by default.
  std::uint64_t writeFirst = 0, writeEnd = 0;
  std::uint64_t strayWrites = 0;
  std::uint64_t writes = 0;

private:
  std::map<std::uint64_t, std::vector<std::uint8_t>> data_;
};

}  // namespace kvtest
