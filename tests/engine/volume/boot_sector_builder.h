#pragma once
// Boot sectors with chosen layout fields, for the geometry tests.
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/byte_order.h"

namespace kvtest {

struct FatBootFields {
  std::uint16_t bytesPerSector = 512;
  std::uint8_t sectorsPerCluster = 4;
  std::uint16_t reservedSectors = 4;
  std::uint8_t fatCount = 2;
  std::uint16_t rootEntries = 512;
  std::uint32_t fatSectors = 128;  // 16-bit field for FAT12/16, 32-bit for FAT32
  std::uint32_t rootCluster = 2;   // FAT32
};

// A FAT12/16 boot sector (name "FAT12   " or "FAT16   ") or, with fat32, a FAT32 one.
inline std::vector<std::uint8_t> FatBoot(const FatBootFields& f, const char* typeName, bool fat32 = false,
                                         std::size_t size = 512) {
  std::vector<std::uint8_t> s(size, 0);
  std::memcpy(s.data() + 3, "MSWIN4.1", 8);
  put16(s, 11, f.bytesPerSector);
  s[13] = f.sectorsPerCluster;
  put16(s, 14, f.reservedSectors);
  s[16] = f.fatCount;
  if (fat32) {
    put32(s, 36, f.fatSectors);
    put32(s, 44, f.rootCluster);
    std::memcpy(s.data() + 82, typeName, 8);
  } else {
    put16(s, 17, f.rootEntries);
    put16(s, 22, static_cast<std::uint16_t>(f.fatSectors));
    std::memcpy(s.data() + 54, typeName, 8);
  }
  s[510] = 0x55;
  s[511] = 0xAA;
  return s;
}

struct NtfsBootFields {
  std::uint16_t bytesPerSector = 512;
  std::uint8_t sectorsPerCluster = 8;
  std::uint8_t mftRecord = 0xF6;    // -10: 1024 bytes
  std::uint8_t indexRecord = 1;     // one cluster
  std::uint64_t mftCluster = 4;
};

inline std::vector<std::uint8_t> NtfsBoot(const NtfsBootFields& f) {
  std::vector<std::uint8_t> s(512, 0);
  std::memcpy(s.data() + 3, "NTFS    ", 8);
  put16(s, 11, f.bytesPerSector);
  s[13] = f.sectorsPerCluster;
  put64(s, 48, f.mftCluster);
  s[64] = f.mftRecord;
  s[68] = f.indexRecord;
  s[510] = 0x55;
  s[511] = 0xAA;
  return s;
}

}  // namespace kvtest
