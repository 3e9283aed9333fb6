#pragma once
// Pure checks over MBR, extended boot record and GPT header images. Every function
// reads only inside the span it is given; a span too short for the structure fails.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

struct clMbrEntry {
  std::uint8_t bootIndicator = 0;
  std::uint8_t type = 0;
  std::uint32_t startLba = 0;
  std::uint32_t sectorCount = 0;
};

// Entry `index` of a run of 16-byte entries; all zero when it lies outside the span.
clMbrEntry MbrEntryAt(std::span<const std::uint8_t> entries, std::size_t index);
// Writes the boot indicator, type, start and count of `index`; CHS bytes are left alone.
// False (nothing written) when the entry lies outside the span.
bool PutMbrEntry(std::span<std::uint8_t> entries, std::size_t index, const clMbrEntry& entry);

// One 16-byte entry: empty, or plausible as a partition.
bool IsValidMbrEntry(std::span<const std::uint8_t> entry);
// 0x55 0xAA at 510 and four valid entries at 446.
bool IsValidMbr(std::span<const std::uint8_t> sector);
// Entry 0 is type 0xEE from LBA 1 with count 0xFFFFFFFF; entries 1 to 3 are type 0.
// Given the disk's size, the count may also be the disk's sectors - 1 (clamped to 32
// bits), which is what GPT tools write on disks below 2 TiB.
bool IsProtectiveMbr(std::span<const std::uint8_t> sector, std::uint64_t diskSectors = 0);
bool IsExtendedType(std::uint8_t type);

// Makes the four entries (64 bytes, as copied from an MBR or EBR) absolute: a used
// extended entry is relative to the first extended partition, any other used entry to
// the record's own sector. False, leaving the entries unchanged, when the span is short
// or an absolute start would not fit the 32-bit field.
bool RebaseMbrEntries(std::span<std::uint8_t> fourEntries, std::uint64_t sectorLba, std::uint64_t extendedBase);
// Index of the first used extended entry among four, or -1: where the chain goes on.
int FindExtendedLink(std::span<const std::uint8_t> fourEntries);
// Appends the four entries of the record read at sectorLba to table, rebased. False,
// leaving table unchanged, when the sector is short or rebasing fails.
bool CollectMbrEntries(std::vector<std::uint8_t>& table, std::span<const std::uint8_t> sector,
                       std::uint64_t sectorLba, std::uint64_t extendedBase);

// Signature, zero reserved field, header size 92..512 within the span, and a matching CRC.
bool IsValidGptHeader(std::span<const std::uint8_t> header);
// The backup header describes the same disk as the primary, seen from the disk's end,
// with its array past the usable range.
bool GptHeadersAgree(std::span<const std::uint8_t> primary, std::span<const std::uint8_t> backup);
// Entry count x entry size, in 64 bits (both fields come from disk); 0 for a short header.
std::uint64_t GptEntryArrayBytes(std::span<const std::uint8_t> header);
// Sectors the entry array occupies, rounded up; 0 when sectorSize is 0.
std::uint64_t GptEntryArraySectors(std::span<const std::uint8_t> header, std::uint32_t sectorSize);
// The array holds at least the header's array bytes and their CRC-32 is the header's.
bool GptEntryArrayCrcMatches(std::span<const std::uint8_t> header, std::span<const std::uint8_t> array);
