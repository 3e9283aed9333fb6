#pragma once
// The entries of one disk row: the disk's layout and one entry per shown partition or
// unused area, in segment order. The engine side of a disk list item; the run works from
// a source and a planned destination list.
#include <cstdint>
#include <memory>
#include <vector>

#include "disk/disk_sector.h"
#include "engine/plan/disk_layout.h"
#include "engine/plan/partition_entry.h"
#include "engine/plan/segments.h"

// Unused areas shorter than this are not shown. Partitions are shown whatever their size:
// a hidden partition would be neither copied nor counted when the destination is sized.
inline constexpr std::uint64_t kMinShownSectors = 64;

// Copies a segment into the layout part of an entry.
void AssignSegment(PartitionEntry& entry, const Segment& segment);

class clPartitionEntryList {
public:
  DiskLayout layout;
  // Owned; addresses stay put while an entry survives a reload, since other entries,
  // channels and the user interface point at them.
  std::vector<std::unique_ptr<PartitionEntry>> entries;

  // Takes the layout and rebuilds the entries from its segments: small gaps and short
  // unused areas are left out; an entry with the same start and length as a new segment
  // is kept (unused with unused, partition with partition, the latter taking the new
  // segment), with its drive letter, label and flags; the rest are new or destroyed.
  // False, leaving the list as it was, when memory runs out.
  bool Load(DiskLayout newLayout);
  // IdentifyEntry on every entry with one sector buffer, then closes the disk.
  void IdentifyAll(clSectorDisk& disk);
  // Re-reads the layout; when it differs, loads and identifies it and answers true.
  bool Refresh(clSectorDisk& disk);

  bool HasPartition() const;
};

// The plan for a destination row: planned.layout arrives holding the destination's disk
// number, sector size and total sectors. On success the planned list holds the planned
// layout and its entries, each partition taking the label and kind of the source entry
// with the same partitionIndex and pointing at it. False, planned unchanged, when there
// is no plan (PlanDestinationLayout) or memory runs out.
bool LoadPlan(clPartitionEntryList& planned, clPartitionEntryList& source);
// The second half of LoadPlan, for a layout planned elsewhere: planned takes `layout`
// (which names the destination's disk, sector size and size) and its partitions are
// linked to the source's by partitionIndex. False, planned unchanged, when memory runs out.
bool LoadPlannedLayout(clPartitionEntryList& planned, clPartitionEntryList& source, DiskLayout layout);
