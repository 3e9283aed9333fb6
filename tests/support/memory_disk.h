#pragma once
// The in-memory disk of the tests and the fuzzers. Only the sectors written or put take
// memory; the others read from `backing` (a fuzzer's input) where it reaches and as
// `blank` bytes beyond it, so a disk of any claimed size costs what it holds. It records
// its calls, fails the sectors it is told to, keeps reads and writes to windows (failing
// or ending the program outside them, as a test or a fuzzer wants), and answers the
// layout requests.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <span>
#include <vector>

#include "tests/support/test_disk.h"

namespace kvtest {

struct DiskCall {
  std::uint64_t lba;
  std::uint32_t count;
  bool operator==(const DiskCall&) const = default;
};

struct LayoutCall {
  std::uint32_t signature;
  std::vector<std::uint8_t> entries;
  std::uint32_t entryCount;
  std::uint32_t bytesPerSector;
};

class MemoryDisk : public clTestDisk {
public:
  static constexpr std::uint64_t kEverywhere = std::numeric_limits<std::uint64_t>::max();
  // What a failing read leaves in the buffer: real drivers leave whatever they got.
  static constexpr std::uint8_t kFailedReadByte = 0xEE;

  explicit MemoryDisk(std::uint64_t sectors, std::uint32_t sectorSize = 512, std::int32_t number = 1)
      : clTestDisk(sectors, sectorSize, number) {}

  bool GetGeometry(std::uint32_t& tracksPerCylinder, std::uint32_t& sectorsPerTrack) override {
    if (!geometryOk) return false;
    tracksPerCylinder = heads;
    sectorsPerTrack = 63;
    return true;
  }

  bool ReadAt(std::uint64_t lba, void* buffer, std::uint32_t count) override {
    if (keepCalls) reads.push_back({lba, count});
    if (onRead) onRead();
    const bool inWindow = Within(lba, count, readFirst, readEnd);
    if (!inWindow && abortOnStrayRead) std::abort();
    auto* out = static_cast<std::uint8_t*>(buffer);
    if (removed || !inWindow || !OnDisk(lba, count) || Touches(badReads, lba, count)) {
      std::memset(out, kFailedReadByte, std::size_t{count} * sectorBytes);
      return false;
    }
    for (std::uint32_t i = 0; i < count; ++i) ReadOne(lba + i, out + std::size_t{i} * sectorBytes);
    return true;
  }
  bool WriteAt(std::uint64_t lba, const void* buffer, std::uint32_t count) override {
    if (keepCalls) writes.push_back({lba, count});
    if (!Within(lba, count, writeFirst, writeEnd)) {
      if (abortOnStrayWrite) std::abort();
      ++strayWrites;
      return false;
    }
    if (removed || !OnDisk(lba, count) || Touches(badWrites, lba, count)) return false;
    if (keepWrites) {
      Put(lba, buffer, count);
    } else if (count != 0) {
      // Touch the ends, so a buffer shorter than the request shows under the sanitizers.
      const auto* in = static_cast<const volatile std::uint8_t*>(buffer);
      (void)in[0];
      (void)in[std::size_t{count} * sectorBytes - 1];
    }
    return true;
  }
  void CloseDevice() override {
    ++closeCalls;
    if (onClose) onClose();
  }
  bool IsRemoved() const override { return removed; }
  bool ClearDriveLayout(std::uint32_t) override { return layoutResult; }
  bool WriteDriveLayout(std::uint32_t signature, const std::uint8_t* entries, std::uint32_t entryCount,
                        std::uint32_t bytesPerSector) override {
    layoutCalls.push_back({signature, std::vector<std::uint8_t>(entries, entries + std::size_t{entryCount} * 16),
                           entryCount, bytesPerSector});
    if (!layoutResult) return false;
    if (applyLayout && entryCount <= 4) {
      // Enough of what the OS does for a table without logical partitions.
      std::uint8_t* s = Sector(0);
      std::memset(s + 446, 0, 64);
      std::memcpy(s + 446, entries, std::size_t{entryCount} * 16);
      for (int i = 0; i < 4; ++i) s[440 + i] = static_cast<std::uint8_t>(signature >> (8 * i));
      s[510] = 0x55;
      s[511] = 0xAA;
    }
    return true;
  }

  // --- What the disk holds, without any check: how a test lays out its disk ------------
  // One sector, made from what it reads as on first use.
  std::uint8_t* Sector(std::uint64_t lba) {
    auto [it, made] = data_.try_emplace(lba);
    if (made) {
      it->second.resize(sectorBytes);
      ReadOne(lba, it->second.data());
    }
    return it->second.data();
  }
  void Put(std::uint64_t lba, const void* bytes, std::uint32_t count) {
    const auto* in = static_cast<const std::uint8_t*>(bytes);
    for (std::uint32_t i = 0; i < count; ++i)
      data_[lba + i].assign(in + std::size_t{i} * sectorBytes, in + std::size_t{i + 1} * sectorBytes);
  }
  std::vector<std::uint8_t> Get(std::uint64_t lba, std::uint32_t count = 1) const {
    std::vector<std::uint8_t> out(std::size_t{count} * sectorBytes);
    for (std::uint32_t i = 0; i < count; ++i) ReadOne(lba + i, out.data() + std::size_t{i} * sectorBytes);
    return out;
  }
  // Bytes at an absolute byte offset, across sectors.
  std::vector<std::uint8_t> Bytes(std::uint64_t at, std::size_t count) const {
    const std::uint64_t first = at / sectorBytes;
    const std::uint64_t last = (at + count + sectorBytes - 1) / sectorBytes;
    const std::vector<std::uint8_t> all = Get(first, static_cast<std::uint32_t>(last - first));
    const auto skip = static_cast<std::ptrdiff_t>(at - first * sectorBytes);
    return {all.begin() + skip, all.begin() + skip + static_cast<std::ptrdiff_t>(count)};
  }
  void PutBytes(std::uint64_t at, const std::vector<std::uint8_t>& bytes) {
    const std::uint64_t first = at / sectorBytes;
    const std::uint64_t last = (at + bytes.size() + sectorBytes - 1) / sectorBytes;
    std::vector<std::uint8_t> all = Get(first, static_cast<std::uint32_t>(last - first));
    std::copy(bytes.begin(), bytes.end(), all.begin() + static_cast<std::ptrdiff_t>(at - first * sectorBytes));
    Put(first, all.data(), static_cast<std::uint32_t>(last - first));
  }
  // Every byte of sector lba set to a value derived from lba, so misplaced data shows.
  void FillPattern() {
    for (std::uint64_t lba = 0; lba < sectorCount; ++lba) std::memset(Sector(lba), PatternByte(lba), sectorBytes);
  }
  static std::uint8_t PatternByte(std::uint64_t lba) { return static_cast<std::uint8_t>(lba * 7 + 1); }
  // The sectors written or put, in LBA order.
  std::vector<std::uint64_t> HeldSectors() const {
    std::vector<std::uint64_t> out;
    for (const auto& [lba, bytes] : data_) out.push_back(lba);
    return out;
  }

  std::span<const std::uint8_t> backing;  // not owned
  std::uint8_t blank = 0;

  // --- Faults and bounds ---------------------------------------------------------------
  std::set<std::uint64_t> badReads, badWrites;
  bool removed = false;
  bool geometryOk = true;
  std::uint32_t heads = 16;
  // Reads outside [readFirst, readEnd) fail, or end the program with abortOnStrayRead.
  std::uint64_t readFirst = 0, readEnd = kEverywhere;
  bool abortOnStrayRead = false;
  // Writes outside [writeFirst, writeEnd) fail and are counted, or end the program with
  // abortOnStrayWrite.
  std::uint64_t writeFirst = 0, writeEnd = kEverywhere;
  bool abortOnStrayWrite = false;
  bool layoutResult = true;
  bool applyLayout = true;  // a set-layout request of at most four entries lands in sector 0

  // --- What happened -------------------------------------------------------------------
  // A fuzzer's long runs keep no calls, and a destination it only checks keeps no data.
  bool keepCalls = true;
  bool keepWrites = true;
  std::vector<DiskCall> reads, writes;
  std::vector<LayoutCall> layoutCalls;
  std::uint64_t strayWrites = 0;
  std::uint32_t closeCalls = 0;
  std::function<void()> onClose;
  std::function<void()> onRead;

private:
  static bool Within(std::uint64_t lba, std::uint32_t count, std::uint64_t first, std::uint64_t end) {
    return lba >= first && lba <= end && count <= end - lba;
  }
  static bool Touches(const std::set<std::uint64_t>& set, std::uint64_t lba, std::uint32_t count) {
    const auto it = set.lower_bound(lba);
    return it != set.end() && *it - lba < count;
  }
  void ReadOne(std::uint64_t lba, std::uint8_t* out) const {
    if (const auto it = data_.find(lba); it != data_.end()) {
      std::memcpy(out, it->second.data(), sectorBytes);
      return;
    }
    std::memset(out, blank, sectorBytes);
    const std::uint64_t at = lba * sectorBytes;
    if (at / sectorBytes == lba && at < backing.size())
      std::memcpy(out, backing.data() + at, static_cast<std::size_t>(std::min<std::uint64_t>(sectorBytes, backing.size() - at)));
  }

  std::map<std::uint64_t, std::vector<std::uint8_t>> data_;
};

}  // namespace kvtest
