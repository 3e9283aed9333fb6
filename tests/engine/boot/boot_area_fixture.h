#pragma once
// Image disks for the boot-area tests: a source MBR disk whose boot track, partitions and
// boot code are all recognisable, and a destination as the run leaves it before the boot
// area is copied (empty table, its own signature, partitions already copied).
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "base/byte_order.h"
#include "disk/mbr_layout.h"
#include "disk/partition_table.h"
#include "os/sim/devices/image_disk.h"
#include "os/sim/resources.h"
#include "resources/boot/first_boot_loader_resources.h"
#include "tests/support/temp_dir.h"

namespace kvtest {

using Sector = std::vector<std::uint8_t>;

inline constexpr std::uint32_t kSourceSignature = 0x5005CE11;
inline constexpr std::uint32_t kDestinationSignature = 0xDE57DE57;

// Byte i of the source's boot code; the code area ends where the signature begins.
inline std::uint8_t CodeByte(std::size_t i) { return static_cast<std::uint8_t>(0x30 + i * 13); }
// Every byte of a sector that is not boot code, per disk and LBA.
inline std::uint8_t FillByte(std::uint8_t disk, std::uint64_t lba) { return static_cast<std::uint8_t>(disk ^ (lba * 7 + 1)); }
inline constexpr std::uint8_t kSourceDisk = 0x50;
inline constexpr std::uint8_t kDestinationDisk = 0xD0;

inline Sector ReadSector(clSectorDisk& disk, std::uint64_t lba) {
  Sector s(disk.GetSectorSize());
  EXPECT_TRUE(disk.Read(lba, s.data(), 1)) << "LBA " << lba;
  return s;
}
inline void WriteSector(clSectorDisk& disk, std::uint64_t lba, const Sector& s) {
  ASSERT_TRUE(disk.Write(lba, s.data(), 1)) << "LBA " << lba;
}
inline Sector Filled(std::uint32_t size, std::uint8_t value) { return Sector(size, value); }

// A sector 0 with the given code (empty: the recognisable source code), signature and
// entries; type 0 entries stay empty.
inline Sector MbrSector(std::uint32_t size, std::uint32_t signature, const std::vector<clMbrEntry>& entries,
                        const Sector& code = {}) {
  Sector s(size, 0);
  for (std::size_t i = 0; i < mbr::kBootCodeBytes; ++i) s[i] = code.empty() ? CodeByte(i) : (i < code.size() ? code[i] : 0);
  put32(s, mbr::kDiskSignature, signature);
  for (std::size_t i = 0; i < entries.size() && i < mbr::kEntryCount; ++i)
    PutMbrEntry(std::span(s).subspan(mbr::kFirstEntry, mbr::kTableBytes), i, entries[i]);
  s[mbr::kSignature0] = 0x55;
  s[mbr::kSignature1] = 0xAA;
  return s;
}

inline std::span<const std::uint8_t> Table(const Sector& s) {
  return std::span(s).subspan(mbr::kFirstEntry, mbr::kTableBytes);
}
inline std::span<const std::uint8_t> Bytes(const Sector& s, std::size_t at, std::size_t count) {
  return std::span(s).subspan(at, count);
}
inline bool Same(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

// The loader image the simulated program carries while the object lives.
class LoaderResources {
public:
  LoaderResources() { os::sim::SetProgramResources(FirstBootLoaderResources()); }
  ~LoaderResources() { os::sim::SetProgramResources({}); }
  static std::span<const std::uint8_t> Image() { return {FirstBootLoaderResources()[0].data, FirstBootLoaderResources()[0].size}; }
};

// Writes every sector of a disk in [first, first + count) with FillByte(disk, lba).
inline void FillSectors(clSectorDisk& disk, std::uint8_t tag, std::uint64_t first, std::uint64_t count) {
  for (std::uint64_t lba = first; lba < first + count; ++lba) WriteSector(disk, lba, Filled(disk.GetSectorSize(), FillByte(tag, lba)));
}
inline bool HoldsFill(clSectorDisk& disk, std::uint8_t tag, std::uint64_t lba) {
  return ReadSector(disk, lba) == Filled(disk.GetSectorSize(), FillByte(tag, lba));
}

}  // namespace kvtest
