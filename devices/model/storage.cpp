#include "devices/model/storage.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "base/alloc.h"

bool clStorage::Fill(std::uint64_t lba, std::uint32_t count, std::uint8_t value) {
  const std::uint32_t sectorSize = GetSectorSize();
  if (count == 0 || sectorSize == 0 || count > std::numeric_limits<std::uint64_t>::max() - lba) return false;
  std::uint32_t chunk = std::min(count, kFillChunkSectors);
  BlockPtr<std::uint8_t> buffer;
  // A fill must not fail for want of a big buffer: smaller pieces do as well.
  while (chunk > 0 && !(buffer = AllocBlock<std::uint8_t>(std::uint64_t{chunk} * sectorSize))) --chunk;
  if (chunk == 0) return false;
  std::memset(buffer.get(), value, std::size_t{chunk} * sectorSize);
  for (std::uint32_t done = 0; done < count;) {
    const std::uint32_t piece = std::min(chunk, count - done);
    const std::uint64_t at = lba + done;
    if (!WriteSectors(static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(at >> 32), buffer.get(), piece))
      return false;
    done += piece;
  }
  return true;
}
