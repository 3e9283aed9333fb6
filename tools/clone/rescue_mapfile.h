#pragma once
// The source disk as a rescue mapfile, for the tools that go on from one: positions and
// sizes in bytes, what was read '+', unreadable '-', never read '?'.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/recording_disk.h"

// readAreas: [first, end) sectors read whole, sorted and disjoint; unreadable sorted.
// false with why when the file cannot be written whole.
bool WriteRescueMapfile(const std::string& path, const std::vector<std::pair<std::uint64_t, std::uint64_t>>& readAreas,
                        const std::vector<clUnreadableRange>& unreadable, std::uint64_t diskSectors,
                        std::uint32_t sectorBytes, std::string& why);
