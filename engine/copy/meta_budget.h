#pragma once
// The memory the metadata caches of one run share. A run prepares every partition before
// it copies any, so a cache per volume with a size of its own would hold that size once
// per volume; shared, a later volume's cache gets what the earlier ones left or gave back.
#include <algorithm>
#include <cstdint>

// What the metadata caches of a run hold together, at most.
inline constexpr std::uint64_t kMetaCacheBytes = 0x2000000;

class clMetaBudget {
public:
  explicit clMetaBudget(std::uint64_t total = kMetaCacheBytes) : total_(total) {}
  clMetaBudget(const clMetaBudget&) = delete;
  clMetaBudget& operator=(const clMetaBudget&) = delete;

  std::uint64_t Free() const { return total_ - held_; }
  // Nothing is taken when fewer bytes are free.
  bool Take(std::uint64_t bytes) {
    if (bytes > Free()) return false;
    held_ += bytes;
    peak_ = std::max(peak_, held_);
    return true;
  }
  void Give(std::uint64_t bytes) { held_ -= std::min(bytes, held_); }
  // A new total, for a budget nothing holds yet; false otherwise.
  bool SetTotal(std::uint64_t total) {
    if (held_ != 0) return false;
    total_ = total;
    return true;
  }

  std::uint64_t TotalBytes() const { return total_; }
  std::uint64_t HeldBytes() const { return held_; }
  // The most held at once since the budget was made.
  std::uint64_t PeakBytes() const { return peak_; }

private:
  std::uint64_t total_;
  std::uint64_t held_ = 0;
  std::uint64_t peak_ = 0;
};
