/*
 * Computes cell positions and widths from byte counts alone, without touching a control. A caller
 * takes RowScale of each row, joins the two with CommonScale and gives the result to PlaceCells,
 * which falls back to SpreadCells when the row gets too wide.
 */
#include "app/row_layout.h"

#include <cmath>

float RowScale(std::uint64_t totalBytes, const std::vector<std::uint64_t>& cellBytes, int available) {
  if (totalBytes == 0) return 0;
  int n = available - kRowMargin;
  const float naive = static_cast<float>(n) / static_cast<float>(totalBytes);
  if (cellBytes.empty() || naive <= 0) return naive > 0 ? naive : 0;
  // The byte count that would fill the minimum width. With 4000 bytes on 400 pixels it is about
  // 320, so a 100 byte cell takes 32 pixels and a 3900 byte cell sets the scale at 368 / 3900.
  const auto threshold = static_cast<std::uint64_t>(std::trunc(static_cast<float>(kMinCellWidth) / naive));
  std::uint64_t large = 0;
  for (std::uint64_t bytes : cellBytes) {
    if (bytes >= threshold)
      large += bytes;
    else
      n -= kMinCellWidth;
  }
  if (n <= 0 || large == 0) return naive;
  return static_cast<float>(n) / static_cast<float>(large);
}

float CommonScale(float first, float second) {
  if (first != 0 && (second == 0 || first <= second)) return first;
  return second;
}

CellPlacement SpreadCells(std::size_t count, int rowWidth) {
  CellPlacement p;
  p.rowWidth = rowWidth;
  p.spread = true;
  if (count == 0) return p;
  const int w = (rowWidth - kRowLabelColumn) / static_cast<int>(count);
  for (std::size_t i = 0; i < count; ++i) {
    p.lefts.push_back(kRowLabelColumn + static_cast<int>(i) * w + 2);
    p.widths.push_back(w - 4);
  }
  return p;
}

CellPlacement PlaceCells(const std::vector<std::uint64_t>& cellBytes, float scale, int available) {
  CellPlacement p;
  int x = kRowLabelColumn;
  for (std::uint64_t bytes : cellBytes) {
    // Truncated as a float: a 2 TB partition times a small scale stays in range.
    const double share = std::trunc(static_cast<double>(bytes) * static_cast<double>(scale));
    int w = share > 100000 ? 100000 : static_cast<int>(share);
    if (w < kMinCellWidth) w = kMinCellWidth;
    p.lefts.push_back(x + 2);
    p.widths.push_back(w - 4);
    x += w;
  }
  // At scale 0.1, cells of 100 and 3000 bytes take 32 and 300 pixels, a row of 400.
  const int total = kRowMargin + (x - kRowLabelColumn);
  if (total > available) return SpreadCells(cellBytes.size(), available);
  p.rowWidth = total;
  return p;
}
