#pragma once
// One entry of the clone plan: a partition or an unused area of a disk as shown in its
// disk row. The engine reads and flags entries; the user interface draws them.
#include <cstdint>
#include <string>

enum class EntryKind : std::uint8_t {
  SmallGap = 1,
  Partition = 2,
  Unused = 3,
};

inline constexpr std::uint32_t kNoPartitionIndex = ~std::uint32_t{0};

struct PartitionEntry {
  EntryKind entryKind = EntryKind::Unused;
  std::uint8_t typeByte = 0;                          // MBR type; 0 for GPT partitions and unused areas
  std::uint32_t partitionIndex = kNoPartitionIndex;   // order met in the table; none for gaps
  std::uint64_t start = 0;                            // first LBA on the disk
  std::uint64_t length = 0;                           // sectors
  std::uint64_t previousLength = 0;                   // length before the segment's last split
  std::uint32_t bytesPerSector = 512;
  std::u16string label;                               // volume label shown; planned entries take the source's
  std::uint8_t fsKind = 0;                            // FsKind code
  bool badSectors = false;                            // raised by the source read channel
  std::uint8_t driveLetter = 0;                       // source entries; 0 when not mounted
  // Planned entries: the source entry this one is copied from; not owned, and valid only
  // while the source list keeps that entry.
  PartitionEntry* linkedSource = nullptr;

  // Set by whoever draws the entry; the engine calls it after changing what is shown,
  // so the engine never needs to know the user interface.
  void (*repaint)(void* context, PartitionEntry& entry) = nullptr;
  void* repaintContext = nullptr;

  void Repaint() {
    if (repaint != nullptr) repaint(repaintContext, *this);
  }
};
