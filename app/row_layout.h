#pragma once
// The widths of the disk rows' cells: both rows drawn on one scale of pixels per byte, so
// that equal partitions look equal in both, every cell at least 32 pixels wide, and a row
// that would not fit spread evenly instead.
#include <cstdint>
#include <vector>

inline constexpr int kRowLabelColumn = 64;  // the disk number, capacity and style column
inline constexpr int kRowMargin = 68;       // label column and the frame's margins
inline constexpr int kMinCellWidth = 32;

// Pixels per byte for a row of totalBytes whose cells hold cellBytes, for available
// pixels: small cells take their 32 pixels first and the rest share what is left. 0 for
// a row of no size.
float RowScale(std::uint64_t totalBytes, const std::vector<std::uint64_t>& cellBytes, int available);
// The scale both rows use: the smaller one that is not 0.
float CommonScale(float first, float second);

struct CellPlacement {
  std::vector<int> lefts;   // relative to the row's left
  std::vector<int> widths;  // visible widths (4 pixels less than each share)
  int rowWidth = 0;
  bool spread = false;      // the proportional widths did not fit: equal shares
};
// The cells placed on the scale, or spread evenly over available when they do not fit.
CellPlacement PlaceCells(const std::vector<std::uint64_t>& cellBytes, float scale, int available);
// Equal shares of a row of that width.
CellPlacement SpreadCells(std::size_t count, int rowWidth);
