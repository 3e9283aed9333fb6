#pragma once
// A destination layout that fits the destination's size instead of copying the source's
// table: rebuilt volumes take their share of the destination in proportion to its size,
// every other partition keeps its length, and every start lies on a 1 MiB boundary.
#include <cstdint>
#include <limits>
#include <span>

#include "engine/plan/disk_layout.h"

// Partition starts (and extended boot records) lie on multiples of this many bytes.
inline constexpr std::uint64_t kFitAlignBytes = std::uint64_t{1} << 20;

// What the fitted layout may do with one source partition. A partition not listed, or
// listed without `resized`, keeps its length (it is copied sector by sector).
struct FitPartition {
  std::uint32_t partitionIndex = 0;  // the source entry's
  bool resized = false;              // rebuilt from its used data, so its length may change
  // resized: the least it can have (its used data with metadata and cluster rounding)
  // and the most its file system can span; minSectors <= maxSectors.
  std::uint64_t minSectors = 0;
  std::uint64_t maxSectors = std::numeric_limits<std::uint64_t>::max();
};

enum class FitRefusal : std::uint8_t {
  kNone,
  kTooSmall,  // some partition would get less than it needs; neededSectors says how much would do
  kNoLayout,  // no destination size gives a layout (a table the fitted layout cannot rewrite)
};

struct FitPlan {
  FitRefusal refusal = FitRefusal::kNone;
  // kTooSmall: a destination size (sectors) on which the fitted layout holds everything.
  std::uint64_t neededSectors = 0;
  // kNone: the layout to write, in the source's style, for the destination's size. For a
  // GPT its headers are already rebuilt for that size.
  DiskLayout layout;
};

// source is the source's layout as read (MBR or GPT; a tableless source has no fitted
// layout). partitions describes the source's partitions by partitionIndex, counted as the
// segments count them. Extended boot records go one alignment unit before their logical
// partition, and logical partitions stay in their chain's order.
FitPlan PlanFitLayout(const DiskLayout& source, std::span<const FitPartition> partitions,
                      std::uint64_t destinationSectors);
