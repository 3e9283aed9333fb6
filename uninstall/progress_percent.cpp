/*
 * Turns units done into a whole percentage, settling empty and complete work before dividing.
 */
#include "uninstall/progress_percent.h"

int ProgressPercent(std::int64_t done, std::int64_t total) {
  if (total <= 0 || done <= 0) return 0;
  if (done >= total) return 100;
  const float percent = static_cast<float>(static_cast<double>(done) * 100.0 / static_cast<double>(total));
  return static_cast<int>(percent);
}
