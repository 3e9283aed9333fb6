#pragma once
// The boot-sector faults FAT and NTFS volumes share, in the user's words: the fields both
// lay out alike and the layout of the message that names an impossible one.
#include <cstdint>
#include <span>
#include <string>

// "impossible boot sector: <name> is <value>".
std::string ImpossibleBootField(const char* name, std::uint64_t value);

// The first fault of a boot sector too short, or of its bytes per sector (impossible, or
// not the bytesPerSector the volume is read in) or sectors per cluster; empty when none.
std::string DescribeBootSectorFault(std::span<const std::uint8_t> boot, std::uint32_t bytesPerSector);
