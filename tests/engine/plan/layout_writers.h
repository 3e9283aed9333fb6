#pragma once
// Writers of MBR, extended boot records and GPTs onto the shared memory disk, for the
// clone-plan tests. They use plain byte arithmetic, not the code under test.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <vector>

#include "base/crc32.h"
#include "tests/support/memory_disk.h"

namespace kvtest {

inline void Put32At(std::uint8_t* at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline void Put64At(std::uint8_t* at, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) at[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline std::uint32_t Get32At(const std::uint8_t* at) {
  return std::uint32_t{at[0]} | std::uint32_t{at[1]} << 8 | std::uint32_t{at[2]} << 16 | std::uint32_t{at[3]} << 24;
}
inline std::uint64_t Get64At(const std::uint8_t* at) { return Get32At(at) | std::uint64_t{Get32At(at + 4)} << 32; }

struct Slot {
  std::uint8_t boot = 0, type = 0;
  std::uint32_t start = 0, count = 0;  // as stored: relative, the way the record holds it
};

inline void PutSlots(std::uint8_t* table, const std::vector<Slot>& slots) {
  for (std::size_t i = 0; i < slots.size() && i < 4; ++i) {
    std::uint8_t* e = table + 16 * i;
    std::memset(e, 0, 16);
    e[0] = slots[i].boot;
    e[4] = slots[i].type;
    Put32At(e + 8, slots[i].start);
    Put32At(e + 12, slots[i].count);
  }
}

// An MBR or extended boot record at lba.
inline void PutRecord(MemoryDisk& disk, std::uint64_t lba, const std::vector<Slot>& slots) {
  std::uint8_t* s = disk.Sector(lba);
  PutSlots(s + 446, slots);
  s[510] = 0x55;
  s[511] = 0xAA;
}

// A volume boot sector of the given kind at lba: type names where the kinds keep them and
// a zero table area, as formatting tools leave it.
inline void PutBootSector(MemoryDisk& disk, std::uint64_t lba, const char* oem, std::size_t nameAt, const char* name) {
  std::uint8_t* s = disk.Sector(lba);
  s[0] = 0xEB;
  s[1] = 0x3C;
  s[2] = 0x90;
  std::memcpy(s + 3, oem, 8);
  if (name != nullptr) std::memcpy(s + nameAt, name, 8);
  s[510] = 0x55;
  s[511] = 0xAA;
}

// A GPT laid out as the partitioning tools lay it out, with hooks to damage it.
struct GptImage {
  std::uint32_t sectorSize = 512;
  std::uint64_t totalSectors = 0;
  std::uint32_t entryCount = 128, entrySize = 128;
  std::array<std::uint8_t, 16> diskGuid{0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88,
                                        0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xF0, 0x01};
  std::vector<std::uint8_t> primary = std::vector<std::uint8_t>(512, 0), backup = std::vector<std::uint8_t>(512, 0);
  std::vector<std::uint8_t> array, backupArray;
  std::uint64_t backupLba = 0, backupArrayLba = 0;
  std::uint32_t protectiveCount = 0;  // 0: what the tools write, sectors - 1 (at most 32 bits)

  std::uint64_t ArraySectors() const {
    const std::uint64_t bytes = std::uint64_t{entryCount} * entrySize;
    return (bytes + sectorSize - 1) / sectorSize;
  }

  // Headers and arrays for a disk of totalSectors with these partitions (first, last).
  void Lay(const std::vector<std::pair<std::uint64_t, std::uint64_t>>& parts) {
    array.assign(static_cast<std::size_t>(std::uint64_t{entryCount} * entrySize), 0);
    for (std::size_t i = 0; i < parts.size(); ++i) {
      std::uint8_t* e = array.data() + i * entrySize;
      e[0] = static_cast<std::uint8_t>(0xA0 + i);  // type GUID, any non-zero value
      e[16] = static_cast<std::uint8_t>(0x50 + i);  // unique GUID
      Put64At(e + 32, parts[i].first);
      Put64At(e + 40, parts[i].second);
    }
    backupArray = array;
    backupLba = totalSectors - 1;
    backupArrayLba = backupLba - ArraySectors();
    Header(primary, 1, backupLba, 2);
    Header(backup, backupLba, 1, backupArrayLba);
    Seal();
  }
  void Header(std::vector<std::uint8_t>& h, std::uint64_t my, std::uint64_t alternate, std::uint64_t arrayLba) {
    std::fill(h.begin(), h.end(), 0);
    std::memcpy(h.data(), "EFI PART", 8);
    Put32At(&h[8], 0x00010000);
    Put32At(&h[12], 92);
    Put64At(&h[24], my);
    Put64At(&h[32], alternate);
    Put64At(&h[40], 2 + ArraySectors());
    Put64At(&h[48], totalSectors - 1 - ArraySectors() - 1);
    std::memcpy(&h[56], diskGuid.data(), 16);
    Put64At(&h[72], arrayLba);
    Put32At(&h[80], entryCount);
    Put32At(&h[84], entrySize);
  }
  // Array CRCs from the arrays, then header CRCs: call after changing a field.
  void Seal() {
    Put32At(&primary[88], Crc32(array.data(), array.size()));
    Put32At(&backup[88], Crc32(backupArray.data(), backupArray.size()));
    SealHeader(primary);
    SealHeader(backup);
  }
  static void SealHeader(std::vector<std::uint8_t>& h) {
    Put32At(&h[16], 0);
    const std::uint32_t size = Get32At(&h[12]);
    Put32At(&h[16], Crc32(h.data(), size <= h.size() ? size : h.size()));
  }
  void Store(MemoryDisk& disk) const {
    const std::uint32_t count =
        protectiveCount != 0 ? protectiveCount
                             : static_cast<std::uint32_t>(std::min<std::uint64_t>(totalSectors - 1, 0xFFFFFFFF));
    PutRecord(disk, 0, {{0, 0xEE, 1, count}});
    StoreBytes(disk, 1, primary);
    StoreBytes(disk, 2, array);
    StoreBytes(disk, backupArrayLba, backupArray);
    StoreBytes(disk, backupLba, backup);
  }
  void StoreBytes(MemoryDisk& disk, std::uint64_t lba, const std::vector<std::uint8_t>& bytes) const {
    for (std::size_t at = 0; at < bytes.size(); at += sectorSize, ++lba) {
      std::uint8_t* s = disk.Sector(lba);
      std::memset(s, 0, sectorSize);
      std::memcpy(s, bytes.data() + at, std::min<std::size_t>(sectorSize, bytes.size() - at));
    }
  }
};

}  // namespace kvtest
