#pragma once
// A source disk that remembers which sectors could not be read, so the cloner can tell
// the user where the data was lost. The run retries a failed block sector by sector, so
// a failed one-sector read is a sector that arrived as zeros.
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <map>
#include <vector>

#include "disk/disk_sector.h"

struct clUnreadableRange {
  std::uint64_t first = 0;
  std::uint64_t last = 0;  // inclusive
};

class clRecordingDisk : public clSectorDisk {
public:
  explicit clRecordingDisk(clSectorDisk& inner) : inner_(inner) {}

  bool GetGeometry(std::uint32_t& tracksPerCylinder, std::uint32_t& sectorsPerTrack) override {
    return inner_.GetGeometry(tracksPerCylinder, sectorsPerTrack);
  }
  std::uint32_t GetSectorSize() override { return inner_.GetSectorSize(); }
  std::uint64_t GetSectorCount() override { return inner_.GetSectorCount(); }
  bool ReadSectors(std::uint32_t lbaLow, std::uint32_t lbaHigh, void* buffer, std::uint32_t count) override {
    const bool ok = inner_.ReadSectors(lbaLow, lbaHigh, buffer, count);
    const std::uint64_t lba = (static_cast<std::uint64_t>(lbaHigh) << 32) | lbaLow;
    if (ok) AddArea(read_, lba, count);
    if (!ok && count == 1) AddArea(failed_, lba, 1);
    return ok;
  }
  // The source is never written: a write reaching it is refused.
  bool WriteSectors(std::uint32_t, std::uint32_t, const void*, std::uint32_t) override { return false; }
  bool FillSectors(std::uint64_t, std::uint32_t, std::uint8_t) override { return false; }
  void CloseDevice() override { inner_.CloseDevice(); }
  bool Flush() override { return inner_.Flush(); }
  bool ClearDriveLayout(std::uint32_t) override { return false; }
  bool WriteDriveLayout(std::uint32_t, const std::uint8_t*, std::uint32_t, std::uint32_t) override { return false; }
  std::int32_t DiskNumber() const override { return inner_.DiskNumber(); }
  bool IsRemoved() const override { return inner_.IsRemoved(); }

  // The failed sectors, sorted, each sector once, neighbours merged into one range.
  std::vector<clUnreadableRange> UnreadableRanges() const {
    std::vector<clUnreadableRange> ranges;
    for (const auto& [first, end] : failed_) ranges.push_back({first, end - 1});
    return ranges;
  }

  // What was read whole, as [first, end) sector ranges, sorted and merged.
  std::vector<std::pair<std::uint64_t, std::uint64_t>> ReadAreas() const { return {read_.begin(), read_.end()}; }

private:
  // Out of memory here only loses the report line, never the clone.
  static void AddArea(std::map<std::uint64_t, std::uint64_t>& areas, std::uint64_t first, std::uint32_t count) {
    if (count == 0 || first > UINT64_MAX - count) return;
    std::uint64_t end = first + count;
    try {
      // Merge with every area it touches, so the map stays as small as the read pattern:
      // a dying disk fails millions of sectors one by one.
      auto at = areas.upper_bound(first);
      if (at != areas.begin() && std::prev(at)->second >= first) --at;
      while (at != areas.end() && at->first <= end) {
        first = std::min(first, at->first);
        end = std::max(end, at->second);
        at = areas.erase(at);
      }
      areas.emplace(first, end);
    } catch (...) {
    }
  }

  clSectorDisk& inner_;
  // first -> end sectors; disjoint, not touching.
  std::map<std::uint64_t, std::uint64_t> failed_;
  std::map<std::uint64_t, std::uint64_t> read_;
};

// The run's disk lookup with the source answered by its recording wrapper.
class clRecordingLookup : public clDiskLookup {
public:
  clRecordingLookup(clDiskLookup& inner, clRecordingDisk& source) : inner_(inner), source_(source) {}
  clSectorDisk* FindDiskByNumber(std::int32_t number) override {
    clSectorDisk* disk = inner_.FindDiskByNumber(number);
    if (disk != nullptr && number == source_.DiskNumber()) return &source_;
    return disk;
  }

private:
  clDiskLookup& inner_;
  clRecordingDisk& source_;
};
