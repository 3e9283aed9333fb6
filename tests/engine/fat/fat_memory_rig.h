/*
 * Clones a built FAT volume in memory and then decodes the result with its own arithmetic, so a
 * test can compare chains, entries and file bytes with what it laid out. Clone() wires the disks
 * into the process, then prepares and runs the strategy; the readers describe the destination, so
 * they need a finished clone. A lookup goes from RootOf() through Find() to FileData(), which
 * follows the FAT by Chain(). Positions come from the cloned boot sector, but the FAT width comes
 * from the source layout.
 */
#pragma once
// A FAT folders clone between two disks in memory: the source volume laid out by
// FatVolumeBuilder (its disk refuses every write), the destination partition at LBA 4096
// (its disk refuses writes outside the partition). The destination is read back with
// plain byte arithmetic on its boot sector, FAT and directories.
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "base/byte_order.h"
#include "engine/copy/clone_result.h"
#include "engine/copy/kestovar_process.h"
#include "tests/engine/fat/fat_strategy.h"
#include "tests/engine/fat/fat_volume_builder.h"
#include "tests/support/memory_disk.h"

namespace kvtest {

class MemoryFatRig {
public:
  static constexpr std::uint64_t kSourceStart = 63;
  static constexpr std::uint64_t kDestinationStart = 4096;
  static constexpr std::uint32_t kSector = 512;

  // A destinationLength of 0 means a partition as long as the source volume; another value tests a
  // smaller or larger one.
  explicit MemoryFatRig(const FatLayout& layout, std::uint64_t destinationLength = 0)
      : length(destinationLength != 0 ? destinationLength : layout.totalSectors),
        source(kSourceStart + layout.totalSectors + 64),
        destination(kDestinationStart + length + 64),
        volume(source, kSourceStart, layout) {
    source.writeEnd = 0;  // the source takes no write
    destination.writeFirst = kDestinationStart;
    destination.writeEnd = kDestinationStart + length;
  }

  // Binds the channels as the run does, then Prepare and Run.
  std::uint32_t Clone() {
    process.source = std::make_unique<clCloneDiskDriveRead>();
    process.source->Bind(&source, kSourceStart, volume.layout.totalSectors);
    process.source->BindSourceEntry(&entry);
    process.destination = std::make_unique<clFixedDiskDriveWrite>();
    process.destination->Bind(&destination, kDestinationStart, length);
    step.parent = &root;
    process.step = &step;
    if (!process.source->Open()) return 0xFFFFFFFF;
    clone = FatStrategy(volume.layout.bits, &process);
    // Kept apart from the return value, so a test can tell a failure of Prepare from one of Run.
    prepared = clone->Prepare();
    if (prepared != CLONE_OK) return prepared;
    return clone->Run();
  }

  // The destination volume as its boot sector describes it.
  std::vector<std::uint8_t> Sector(std::uint64_t s) const { return destination.Get(kDestinationStart + s); }
  std::uint32_t Field16(std::size_t at) const { return le16(Sector(0), at); }
  std::uint32_t Field32(std::size_t at) const { return le32(Sector(0), at); }
  int Bits() const { return volume.layout.bits; }
  // FAT32 keeps its FAT size in the 32-bit field at 36, the other widths in the 16-bit field at
  // 22.
  std::uint32_t FatSectors() const { return Bits() == 32 ? Field32(36) : Field16(22); }
  std::uint32_t ClusterBytes() const { return Sector(0)[13] * kSector; }
  std::uint64_t RootSector() const { return Field16(14) + std::uint64_t{Sector(0)[16]} * FatSectors(); }
  // The root's bytes round up to whole sectors: 512 entries take 32. FAT32 has no fixed root, so a
  // count of 0 adds nothing and the data starts at RootSector().
  std::uint64_t DataSector() const { return RootSector() + (Field16(17) * 32 + kSector - 1) / kSector; }
  // The clusters the destination's boot record gives its data area.
  std::uint32_t DataClusters() const {
    // A zero 16-bit total means that the count is in the 32-bit field.
    const std::uint64_t total = Field16(19) != 0 ? Field16(19) : Field32(32);
    return static_cast<std::uint32_t>((total - DataSector()) / Sector(0)[13]);
  }
  // Reads the first FAT only. A 12-bit entry starts at byte k * 3 / 2: entry 2 is the low 12 bits
  // of the word at byte 3, entry 3 the high 12 bits of the word at byte 4.
  std::uint32_t Fat(std::uint32_t k) const {
    const std::uint64_t fat = (kDestinationStart + Field16(14)) * kSector;
    if (Bits() == 12) {
      const auto b = destination.Bytes(fat + k * 3 / 2, 2);
      const std::uint32_t word = b[0] | (b[1] << 8);
      return (k & 1) != 0 ? word >> 4 : word & 0xFFF;
    }
    const std::size_t width = Bits() / 8;
    const auto b = destination.Bytes(fat + std::uint64_t{k} * width, width);
    std::uint32_t v = 0;
    for (std::size_t i = width; i-- > 0;) v = (v << 8) | b[i];
    // The top four bits of a FAT32 entry are reserved and not part of the cluster number.
    return Bits() == 32 ? v & 0x0FFFFFFF : v;
  }
  std::vector<std::uint32_t> Chain(std::uint32_t first) const {
    std::vector<std::uint32_t> out;
    const std::uint32_t end = Bits() == 12 ? 0xFF8 : Bits() == 16 ? 0xFFF8 : 0x0FFFFFF8;
    // The size limit ends a cyclic chain; a first cluster of 0, as an empty file has, gives an
    // empty chain.
    for (std::uint32_t c = first; c >= 2 && c < end && out.size() < 100000; c = Fat(c)) out.push_back(c);
    return out;
  }
  // Cluster numbers start at 2, hence c - 2. The cut to bytes drops the slack of the last cluster,
  // while a chain that is too short gives fewer bytes than asked for.
  std::vector<std::uint8_t> ClusterData(std::uint32_t first, std::size_t bytes) const {
    std::vector<std::uint8_t> out;
    for (const std::uint32_t c : Chain(first)) {
      const auto part = destination.Bytes((kDestinationStart + DataSector()) * kSector +
                                              std::uint64_t{c - 2} * ClusterBytes(),
                                          ClusterBytes());
      out.insert(out.end(), part.begin(), part.end());
    }
    if (out.size() > bytes) out.resize(bytes);
    return out;
  }
  // A directory's 32-byte entries up to its end mark (cluster 0: the fixed root).
  std::vector<std::vector<std::uint8_t>> Entries(std::uint32_t directory) const {
    std::vector<std::uint8_t> raw;
    if (directory == 0) {
      raw = destination.Bytes((kDestinationStart + RootSector()) * kSector, Field16(17) * 32);
    } else {
      // A directory's entry records no size, so the whole chain is read.
      raw = ClusterData(directory, ~std::size_t{0});
    }
    std::vector<std::vector<std::uint8_t>> out;
    for (std::size_t at = 0; at + 32 <= raw.size() && raw[at] != 0; at += 32) out.emplace_back(raw.begin() + at, raw.begin() + at + 32);
    return out;
  }
  std::uint32_t RootOf() const { return Bits() == 32 ? Field32(44) : 0; }
  // name11 is the raw on-disk name: 11 bytes padded with spaces and without a dot, such as "README
  // TXT".
  std::optional<std::vector<std::uint8_t>> Find(std::uint32_t directory, const char* name11) const {
    for (const auto& e : Entries(directory)) {
      if (std::memcmp(e.data(), name11, 11) == 0) return e;
    }
    return std::nullopt;
  }
  std::uint32_t ClusterOf(const std::vector<std::uint8_t>& entry) const {
    return (Bits() == 32 ? std::uint32_t{le16(entry, 20)} << 16 : 0) | le16(entry, 26);
  }
  std::vector<std::uint8_t> FileData(const std::vector<std::uint8_t>& entry) const {
    return ClusterData(ClusterOf(entry), le32(entry, 28));
  }

  // Declared before the disks because members initialise in declaration order and the
  // destination's size uses it.
  std::uint64_t length;
  MemoryDisk source, destination;
  FatVolumeBuilder volume;
  PartitionEntry entry;
  clKestovarProcess process;
  clStep root;
  clDriveCopyStep step;
  std::unique_ptr<clCustomFatDriveFoldersClone> clone;
  std::uint32_t prepared = 0;
};

}  // namespace kvtest
