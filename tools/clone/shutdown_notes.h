#pragma once
// The warnings the cloner gives before its confirmation for a source NTFS volume whose
// Windows is hibernated, used Fast Startup or was not shut down cleanly.
#include "disk/disk_sector.h"
#include "engine/plan/partition_entry_list.h"

// Prints one warning line per such state and partition, by the number the system's tools give it;
// reads the source only.
void PrintShutdownWarnings(clSectorDisk& source, const clPartitionEntryList& list);
