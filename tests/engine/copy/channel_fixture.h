/*
 * Builds in-memory boot sectors with an eight-byte name at a given offset, through wrappers that
 * fix name and offset for a file system, and checks that a run of bytes holds one value.
 */
#pragma once
// Boot sectors and buffers shared by the channel tests.
#include <cstdint>
#include <cstring>
#include <vector>

namespace kvtest {

// Needs a size of at least 512 for the two signature bytes, and at + 8 within it.
inline std::vector<std::uint8_t> BootSectorWithName(std::size_t at, const char* name, std::uint32_t size = 512) {
  std::vector<std::uint8_t> s(size, 0);
  std::memcpy(s.data() + at, name, 8);
  s[510] = 0x55;
  s[511] = 0xAA;
  return s;
}

inline std::vector<std::uint8_t> Fat16BootSector() { return BootSectorWithName(54, "FAT16   "); }
inline std::vector<std::uint8_t> Fat12BootSector() { return BootSectorWithName(54, "FAT12   "); }
inline std::vector<std::uint8_t> Fat32BootSector() { return BootSectorWithName(82, "FAT32   "); }
inline std::vector<std::uint8_t> NtfsBootSector() { return BootSectorWithName(3, "NTFS    "); }

// An empty run counts as matching.
inline bool AllBytes(const std::uint8_t* p, std::size_t n, std::uint8_t value) {
  for (std::size_t i = 0; i < n; ++i)
    if (p[i] != value) return false;
  return true;
}

}  // namespace kvtest
