// What optical drives and volumes answer, as arbitrary bytes: MODE SENSE and GET
// CONFIGURATION answers, mount-manager names and disk extents. None may read outside
// what arrived or trip the sanitizers.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "devices/nt/optical_answers.h"
#include "devices/nt/volume_answers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A copy, so each parser sees a heap block of exactly the answer's size.
  const std::vector<std::uint8_t> bytes(data, data + size);
  const std::span<const std::uint8_t> all(bytes);

  for (int cdbSize : {6, 10}) {
    const std::vector<std::uint8_t> page = FindCapabilitiesPage(all, cdbSize);
    if (page.size() > size || (!page.empty() && page[0] % 64 != kCapabilitiesPageCode)) __builtin_trap();
  }
  clProfileList list;
  if (ReadProfileList(all, list) && (list.descriptors.size() + 12 > size || list.count * 4 > list.descriptors.size()))
    __builtin_trap();
  if (auto name = ReadMountdevName(all); name && name->size() * 2 + 2 > size) __builtin_trap();
  const std::vector<clDiskExtent> extents = ReadDiskExtents(all);
  if (extents.size() > kMaxDiskExtents || (!extents.empty() && 8 + extents.size() * 24 > size)) __builtin_trap();
  return 0;
}
