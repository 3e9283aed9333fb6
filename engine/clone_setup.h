#pragma once
// What every clone starts from: the source's layout read and its volumes identified, and
// the destination planned from it, or the plan's reason to refuse the pair. The
// command-line cloner, the main program's Start button, the tests and the fuzzers all
// set a clone up through this one door, so they refuse and plan alike.
#include <cstdint>

#include "disk/disk_sector.h"
#include "engine/plan/clone_plan.h"
#include "engine/plan/partition_entry_list.h"

enum class CloneSetupStatus : std::uint8_t {
  kPlanned,   // planned holds the destination's layout and entries
  kRefused,   // check.refusal says why; nothing was planned
  kNoMemory,  // the source's layout could not be taken into its list
};

struct CloneSetup {
  CloneSetupStatus status = CloneSetupStatus::kNoMemory;
  CloneCheck check;  // the plan's verdict, once the source is loaded
};

// Loads the source's layout into `source` and identifies its entries (which closes the
// source disk), then checks the pair and plans `planned` for the destination's number,
// sector size and size. Reads the source only and writes neither disk. Unless planned,
// the planned list keeps its entries.
CloneSetup SetUpClone(clSectorDisk& sourceDisk, clSectorDisk& destinationDisk, clPartitionEntryList& source,
                      clPartitionEntryList& planned);
