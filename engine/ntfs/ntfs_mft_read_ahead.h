#pragma once
// MFT records are read one at a time, and mostly in record order (a directory's entries
// were created together): reading the MFT ahead in one larger piece saves a read, and on
// the dock a USB transfer, for nearly every record.
#include <cstdint>
#include <span>

#include "base/alloc.h"

class clNtfsVolume;

// How far ahead one read of the MFT goes.
inline constexpr std::uint32_t kMftReadAheadBytes = 0x40000;

// Data-area sectors of the volume last read ahead; the source is never written, so they
// stay valid for the volume's life.
struct MftReadAhead {
  BlockPtr<std::uint8_t> block;
  std::uint64_t start = 0;
  std::uint32_t sectors = 0;
  bool off = false;  // a read ahead failed: the records are read one by one from then on
};

// count sectors of the MFT from its sector `offset` (sparse pieces as zeros), through the
// volume's read-ahead. Reads ahead only over sectors holding the records the volume counts
// (the snapshot holds those); a failed read-ahead falls back to the sectors asked for and
// ends reading ahead.
bool ReadMftSectors(clNtfsVolume& volume, std::span<std::uint8_t> buffer, std::uint64_t offset, std::uint32_t count);
