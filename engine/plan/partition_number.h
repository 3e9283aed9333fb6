#pragma once
// The number the system's partitioning tools give a partition of a layout (sfdisk, the
// Linux device names /dev/sdX1, /dev/sdX5): on an MBR disk the MBR's own entries by
// their slot, 1 to 4, and the logical partitions from 5 on in chain order; on a GPT disk
// and a disk without a table, the partitions in table order from 1. The clone plan's
// partitionIndex counts every partition in table order, so a logical partition after two
// primaries is index 2 but the tools' number 5.
#include <cstdint>

#include "engine/plan/disk_layout.h"
#include "engine/plan/partition_entry.h"

// 0 for kNoPartitionIndex and for an index the MBR holds no partition for.
std::uint32_t SystemPartitionNumber(const DiskLayout& layout, std::uint32_t partitionIndex);
