#pragma once
// The GPT part of the clone plan: reading and checking a disk's GPT into a layout's table
// buffer (layout in gpt_entry_layout.h), and rebuilding that buffer for another disk.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "disk/disk_sector.h"

using DiskGuid = std::array<std::uint8_t, 16>;

struct clGptExtent {
  std::uint64_t firstLba = 0;
  std::uint64_t lastLba = 0;  // inclusive
};

// Why one copy of a GPT (a header with its entry array) was not used.
enum class GptCopyFault : std::uint8_t {
  kNone = 0,
  kPastEnd,          // its header would lie past the disk's end
  kUnreadable,       // its header sector cannot be read
  kNoHeader,         // no "EFI PART" signature there
  kBadHeader,        // header size, reserved field or header CRC wrong
  kMisplaced,        // the header does not describe itself at the LBA it was read from
  kBadShape,         // entry size or entry array size unusable
  kInconsistent,     // usable range, array place and the other header's place do not fit
  kArrayUnreadable,  // its entry array cannot be read
  kArrayCrc,         // the entry array's CRC is not the header's
  kOutsideRange,     // a partition lies outside the usable range
};

// How ReadGptTable came by its table. The primary is used whenever it is usable; the
// backup is looked for where the primary names it (when the primary has a header to name
// it) and else, or when nothing usable is there, at the disk's last sector.
struct clGptReadReport {
  GptCopyFault primary = GptCopyFault::kNone;  // why the primary was not used
  GptCopyFault backup = GptCopyFault::kNone;   // why no backup was usable
  std::uint64_t backupLba = 0;                 // where the backup was found, else first looked for
  bool copiesDiffer = false;                   // both usable, but not one table: the primary is used
};

// Reads the GPT of a disk whose sector 0 holds a protective entry. A copy is usable when
// its header is valid and describes itself where it was read (the primary at LBA 1, the
// backup naming LBA 1), its array (entries of at least 128 bytes, a multiple of 8; at most
// 1 MiB in whole 512-byte units) lies between its header and the usable range without
// overlapping either, inside the disk (a primary naming a backup past the disk's end only
// in the tools' own layout, the backup array filling the space before that header), the
// array's CRC is the header's, and every used entry lies in the usable range. The table is made from the
// primary when it is usable, else from the backup, with both headers in the buffer
// describing the disk the copy describes; the report (when given) says which and why.
// False, table unchanged, when neither copy is usable or memory runs out.
bool ReadGptTable(clSectorDisk& disk, std::uint32_t bytesPerSector, std::uint64_t totalSectors,
                  std::vector<std::uint8_t>& table, clGptReadReport* report = nullptr);

// Entry array bytes the buffer's primary header declares, when the buffer holds them and
// the entry size is sound; 0 otherwise.
std::uint64_t GptTableArrayBytes(std::span<const std::uint8_t> table);
// The array's size in sectors of bytesPerSector, rounded up; 0 for a malformed buffer.
std::uint64_t GptTableArraySectors(std::span<const std::uint8_t> table, std::uint32_t bytesPerSector);

// The extents of the used entries (first LBA not 0) in array order; reads only inside the
// buffer. False (out empty) when memory runs out.
bool GptTableExtents(std::span<const std::uint8_t> table, std::vector<clGptExtent>& out);

// Moves the backup structures of a GPT buffer to the end of a disk of totalSectors: backup
// header at the last sector, its array just before it, the usable range to match, both
// headers with one disk GUID (diskGuid when given, else the primary's), all CRCs new.
// False, with table unchanged, when the buffer is malformed or a used entry would leave
// the new usable range.
bool RebuildGptTable(std::vector<std::uint8_t>& table, std::uint32_t bytesPerSector, std::uint64_t totalSectors,
                     const std::optional<DiskGuid>& diskGuid);

// Writes a rebuilt buffer to its places: both entry arrays, then the backup and last the
// primary header, so a header is on the disk only once what it describes is.
bool WriteGptTable(clSectorDisk& disk, std::span<const std::uint8_t> table, std::uint32_t bytesPerSector);

// The disk GUID of a disk whose sector 0 is a protective MBR and sector 1 a valid GPT
// header; false otherwise.
bool ReadGptDiskGuid(clSectorDisk& disk, DiskGuid& guid);
