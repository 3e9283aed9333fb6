#pragma once
// A clone that fits the destination instead of keeping the source's table: the source's
// rebuilt volumes are measured (what their used data needs, what their file system can
// span), then the fitted layout is planned for the destination's size. Never the dock
// program's way; the command-line cloner asks for it.
#include <cstdint>
#include <vector>

#include "disk/disk_sector.h"
#include "engine/clone_setup.h"
#include "engine/copy/kestovar_process.h"
#include "engine/plan/fit_layout.h"
#include "engine/plan/partition_entry_list.h"

struct FitSetup {
  // As SetUpClone answers, but the destination's size is no reason to refuse: kPlanned
  // with `planned` holding the fitted layout, or kRefused with check.refusal saying why,
  // or (check.refusal kNone) fit.refusal.
  CloneSetup setup;
  FitPlan fit;
  std::vector<FitPartition> partitions;  // what the measurement allowed each partition
};

// Reads the source only (every rebuild is prepared against a destination that keeps
// nothing) and writes neither disk. addExclusions is the run's own, so that what the
// run leaves out is not counted; null leaves nothing out.
FitSetup SetUpFitClone(clSectorDisk& sourceDisk, clSectorDisk& destinationDisk, clPartitionEntryList& source,
                       clPartitionEntryList& planned, void (*addExclusions)(clKestovarProcess& process));
