#pragma once
// Faults of a source table that no copy can mend: a partition that starts or ends past
// the disk, or two that share sectors (rebuilding one would destroy the other). Found
// before the run writes anything, so that it can refuse naming the partitions.
#include <cstdint>
#include <string>

#include "engine/plan/partition_entry_list.h"

// "partition 3 overlaps partition 2 (sectors 4096-8191)", ...; empty when the table is
// sound. diskSectors is the source disk's size; 0 leaves the end unchecked.
std::string FindLayoutFault(const clPartitionEntryList& source, std::uint64_t diskSectors);
