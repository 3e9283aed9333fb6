/*
 * Fills a buffer from the host's /dev/urandom; a failed open or short read gives false.
 */
#include "os/random.h"

#include <cstdio>

namespace os {
bool RandomBytes(void* out, std::size_t count) {
  std::FILE* file = std::fopen("/dev/urandom", "rb");
  if (file == nullptr) return false;
  const std::size_t read = std::fread(out, 1, count, file);
  std::fclose(file);
  return read == count;
}
}  // namespace os
