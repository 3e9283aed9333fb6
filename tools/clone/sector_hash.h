#pragma once
// What the verifier keeps of a written sector instead of its bytes: a 64-bit value tied
// to the sector's LBA, so that a range's value is the sum of its sectors' values and a
// range can be split or joined without its data.
#include <cstddef>
#include <cstdint>

// bytes must be a multiple of 32 (every supported sector size is).
std::uint64_t SectorValue(std::uint64_t lba, const std::uint8_t* sector, std::size_t bytes);
// The sum of SectorValue over count sectors at lba, laid out one after the other.
std::uint64_t SectorsValue(std::uint64_t lba, const std::uint8_t* sectors, std::uint64_t count, std::size_t sectorBytes);
