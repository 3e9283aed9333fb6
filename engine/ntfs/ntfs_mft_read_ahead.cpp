/*
 * Serves sector reads of the MFT from one larger buffered read kept on the volume. ReadMftSectors
 * maps the range extent by extent, zeroes sparse pieces, and copies the rest from the buffer,
 * refilling it through Fill when Holds finds a piece is not inside it. The buffer is keyed by the
 * mapped location, not by the MFT offset. One failed refill read turns refilling off for that
 * volume.
 */
#include "engine/ntfs/ntfs_mft_read_ahead.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "engine/copy/extent_list.h"
#include "engine/ntfs/ntfs_volume.h"

namespace {
bool Holds(const MftReadAhead& ahead, std::uint64_t location, std::uint32_t count) {
  // The second test keeps the subtraction in the last one from wrapping.
  return ahead.sectors != 0 && location >= ahead.start && location - ahead.start <= ahead.sectors &&
         count <= ahead.sectors - (location - ahead.start);
}

// Reads `sectors` from location into the read-ahead; false leaves it empty.
bool Fill(clNtfsVolume& volume, std::uint64_t location, std::uint32_t sectors) {
  MftReadAhead& ahead = volume.mftReadAhead;
  const std::uint32_t bps = volume.geometry().bytesPerSector;
  // Emptied before the read, since a failed read may leave the block partly overwritten.
  ahead.sectors = 0;
  if (!ahead.block) ahead.block = AllocBlock<std::uint8_t>(kMftReadAheadBytes);
  if (!ahead.block || std::uint64_t{sectors} * bps > kMftReadAheadBytes) return false;
  if (!volume.Read(location, std::span<std::uint8_t>(ahead.block.get(), std::size_t{sectors} * bps), sectors)) {
    ahead.off = true;
    return false;
  }
  ahead.start = location;
  ahead.sectors = sectors;
  return true;
}
}  // namespace

bool ReadMftSectors(clNtfsVolume& volume, std::span<std::uint8_t> buffer, std::uint64_t offset, std::uint32_t count) {
  const VolumeGeometry& g = volume.geometry();
  const std::uint32_t bps = g.bytesPerSector;
  if (bps == 0 || std::uint64_t{count} * bps > buffer.size()) return false;
  const std::uint64_t records = volume.source.mftRecordCount;
  const std::uint64_t recordSectors =
      g.mftRecordBytes == 0 || records > UINT64_MAX / 2 / g.mftRecordBytes ? 0 : (records * g.mftRecordBytes + bps - 1) / bps;
  const std::uint64_t window = kMftReadAheadBytes / bps;
  MftReadAhead& ahead = volume.mftReadAhead;
  std::uint32_t done = 0;
  while (done < count) {
    const std::uint64_t at = offset + done;
    if (at < offset) return false;
    const ExtentMapping m = MapSectorInExtents(g, volume.source.mftExtents, at);
    if (m.sectors == 0) return false;
    const auto piece = static_cast<std::uint32_t>(std::min<std::uint64_t>(count - done, m.sectors));
    const std::span<std::uint8_t> out = buffer.subspan(std::size_t{done} * bps, std::size_t{piece} * bps);
    if (m.location == kNoSector) {
      std::fill(out.begin(), out.end(), std::uint8_t{0});
    } else {
      // Zero past the counted records, which sends a piece that is not held to the direct read
      // below. With 512-byte sectors the window is 512 sectors, so a miss early in a long extent
      // fetches 256 KiB.
      const std::uint64_t reach = std::min({m.sectors, window, recordSectors > at ? recordSectors - at : 0});
      if (!Holds(ahead, m.location, piece) &&
          (ahead.off || reach <= piece || !Fill(volume, m.location, static_cast<std::uint32_t>(reach)))) {
        if (!volume.Read(m.location, out, piece)) return false;
      } else {
        std::memcpy(out.data(), ahead.block.get() + (m.location - ahead.start) * bps, out.size());
      }
    }
    done += piece;
  }
  return true;
}
