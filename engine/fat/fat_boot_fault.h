#pragma once
// The first boot-sector field of a FAT volume that no layout can come from, in the
// user's words ("sectors per cluster is 0"); empty when every field checked is possible.
#include <cstdint>
#include <span>
#include <string>

// bytesPerSector is the sector size the volume is read in; sectors the partition's length.
std::string DescribeFatBootFault(std::span<const std::uint8_t> boot, std::uint32_t bytesPerSector,
                                 std::uint64_t sectors);
