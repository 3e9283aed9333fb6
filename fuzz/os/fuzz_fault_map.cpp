// The fault map's text parser over arbitrary text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "os/sim/devices/fault_map.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  clFaultMap map;
  std::string error;
  const bool ok = map.Parse(std::string(reinterpret_cast<const char*>(data), size), &error);
  // A success leaves well-formed ranges; a failure names its line and adds nothing.
  for (const clLbaRange& r : map.unreadable) {
    if (r.first > r.last) __builtin_trap();
  }
  if (!ok && (!map.unreadable.empty() || error.rfind("line ", 0) != 0)) __builtin_trap();
  return 0;
}
