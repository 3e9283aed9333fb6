#pragma once
// The first boot-sector field of an NTFS volume that no layout can come from, in the
// user's words; empty when every field checked is possible.
#include <cstdint>
#include <span>
#include <string>

// bytesPerSector is the sector size the volume is read in; sectors the partition's length.
std::string DescribeNtfsBootFault(std::span<const std::uint8_t> boot, std::uint32_t bytesPerSector,
                                  std::uint64_t sectors);
