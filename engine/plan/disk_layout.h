#pragma once
// A disk's partition table as read: what the clone plan works from.
#include <cstdint>
#include <string>
#include <vector>

#include "disk/disk_sector.h"

inline constexpr std::uint32_t kNoDiskNumber = ~std::uint32_t{0};

// partitionStyle values.
inline constexpr std::uint8_t kStyleNone = 0;  // no partition table (perhaps a volume at LBA 0)
inline constexpr std::uint8_t kStyleMbr = 1;
inline constexpr std::uint8_t kStyleGpt = 2;

// The chain of extended boot records is followed no further than this.
inline constexpr std::uint32_t kMaxExtendedRecords = 128;

struct DiskLayout {
  std::uint32_t diskNumber = kNoDiskNumber;
  std::uint32_t bytesPerSector = 0;
  std::uint64_t totalSectors = 0;
  std::uint8_t partitionStyle = kStyleNone;
  // MBR: 16-byte entries held (table.size() / 16); GPT: 4; no table: 1 or 0.
  std::uint32_t entryCount = 0;
  // MBR: the entries of the MBR and of every extended boot record in chain order, starts
  // absolute. GPT: primary header (0-511), backup header (512-1023), entry array (1024 on).
  // No table: one 16-byte entry for a volume at LBA 0, or nothing.
  std::vector<std::uint8_t> table;
  // What reading found wrong with the table and read around, in the user's words, for
  // whoever shows the disk: the table above stands as read.
  std::vector<std::string> notes;
  // Why the table does not describe the disk (no usable GPT behind a protective entry,
  // sector 0 or an extended boot record unreadable, a partition past the disk's end);
  // empty when it does. Such a disk is shown as read but never cloned.
  std::string fault;

  std::uint32_t TableBytes() const { return static_cast<std::uint32_t>(table.size()); }
  // A row rebuilds its entries only when this differs from the layout it shows.
  bool operator==(const DiskLayout&) const = default;
};

// Never fails as a whole: a damaged table is read as far as it can be trusted and says so
// in notes and fault. A GPT is read from its backup when the primary is damaged; with no
// usable copy the disk stays an MBR disk with a fault. Memory running out leaves no table.
DiskLayout ReadDiskLayout(clSectorDisk& disk);
