/*
 * Keeps a disk's sectors in one byte vector and serves reads and writes from it by LBA. Each
 * transfer is logged first and then checked against the removed flag, the disk's bounds and the
 * set of bad sectors for its direction. A transfer that fails any check fails as a whole, so the
 * log also holds calls that moved nothing. Tests steer it through its public fields, and the hooks
 * let them act in the middle of a read or a close.
 */
#pragma once
// A disk held in memory for channel tests: records every call and fails chosen sectors.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <set>
#include <vector>

#include "tests/support/test_disk.h"

namespace kvtest {

struct DiskCall {
  std::uint64_t lba;
  std::uint32_t count;
  bool operator==(const DiskCall&) const = default;
};

class MemoryDisk : public clTestDisk {
public:
  explicit MemoryDisk(std::uint64_t sectors, std::uint32_t sectorSize = 512)
      : clTestDisk(sectors, sectorSize, 1), data(static_cast<std::size_t>(sectors * sectorSize), 0) {}

  // On failure both outputs are left as the caller had them.
  bool GetGeometry(std::uint32_t& tracksPerCylinder, std::uint32_t& sectorsPerTrack) override {
    if (!geometryOk) return false;
    tracksPerCylinder = heads;
    sectorsPerTrack = 63;
    return true;
  }
  bool ReadAt(std::uint64_t lba, void* buffer, std::uint32_t count) override {
    reads.push_back({lba, count});
    // Runs after logging but before the checks, so a hook that sets removed or adds a bad sector
    // already affects this read.
    if (onRead) onRead();
    if (removed || !OnDisk(lba, count) || Touches(badReads, lba, count)) {
      // Real drivers leave whatever they got in the buffer; make that visible.
      std::memset(buffer, 0xEE, static_cast<std::size_t>(count) * sectorBytes);
      return false;
    }
    std::memcpy(buffer, Sector(lba), static_cast<std::size_t>(count) * sectorBytes);
    return true;
  }
  bool WriteAt(std::uint64_t lba, const void* buffer, std::uint32_t count) override {
    writes.push_back({lba, count});
    // One bad sector refuses the whole request, and the good sectors in it keep their old data
    // too.
    if (removed || !OnDisk(lba, count) || Touches(badWrites, lba, count)) return false;
    std::memcpy(Sector(lba), buffer, static_cast<std::size_t>(count) * sectorBytes);
    return true;
  }
  void CloseDevice() override {
    ++closeCalls;
    if (onClose) onClose();
  }
  bool IsRemoved() const override { return removed; }

  // Does no range check of its own; the transfers call it only once OnDisk has passed.
  std::uint8_t* Sector(std::uint64_t lba) { return data.data() + static_cast<std::size_t>(lba * sectorBytes); }
  // Every byte of sector lba set to a value derived from lba, so misplaced data shows.
  void FillPattern() {
    for (std::uint64_t lba = 0; lba < sectorCount; ++lba) std::memset(Sector(lba), PatternByte(lba), sectorBytes);
  }
  // Values repeat every 256 sectors, so data misplaced by a multiple of 256 looks right.
  static std::uint8_t PatternByte(std::uint64_t lba) { return static_cast<std::uint8_t>(lba * 7 + 1); }

  std::vector<DiskCall> reads, writes;
  std::uint32_t closeCalls = 0;
  std::set<std::uint64_t> badReads, badWrites;
  bool removed = false;
  bool geometryOk = true;
  std::uint32_t heads = 16;
  std::function<void()> onClose;
  std::function<void()> onRead;

private:
  static bool Touches(const std::set<std::uint64_t>& set, std::uint64_t lba, std::uint32_t count) {
    // The first bad sector at or after lba decides: with 10 in the set, a request for 8 to 11
    // touches it and one starting at 11 does not.
    auto it = set.lower_bound(lba);
    return it != set.end() && *it < lba + count;
  }

public:
  std::vector<std::uint8_t> data;
};

}  // namespace kvtest
