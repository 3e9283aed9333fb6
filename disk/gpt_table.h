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

// Reads the GPT of a disk whose sector 0 is a protective MBR and checks it: the primary
// header describes itself at LBA 1 with its array at LBA 2, both headers are valid and
// agree, the array (entries of at least 128 bytes, a multiple of 8; at most 1 MiB in
// whole 512-byte units) fills exactly the space between the usable range and each header,
// both copies are equal with the headers' CRC, and every used entry lies in the usable
// range. On success table holds the buffer; on any failure it is left unchanged.
bool ReadGptTable(clSectorDisk& disk, std::uint32_t bytesPerSector, std::uint64_t totalSectors,
                  std::vector<std::uint8_t>& table);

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
