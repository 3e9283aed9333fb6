#pragma once
// The clone plan: the destination's layout planned from the source's, the test whether a
// source fits a destination, and writing the planned layout to the destination.
#include <cstdint>
#include <string>
#include <optional>

#include "disk/disk_sector.h"
#include "engine/plan/disk_layout.h"
#include "disk/gpt_table.h"
#include "engine/plan/partition_entry_list.h"

// Where the single partition of a disk planned from a tableless source starts.
inline constexpr std::uint32_t kTablelessPartitionStart = 63;
// The MBR type byte of an exFAT partition (its kind code is no partition type).
inline constexpr std::uint8_t kTypeExFat = 0x07;

// destination arrives holding the destination's diskNumber, bytesPerSector and
// totalSectors. An MBR or GPT source gives its table unchanged; a tableless volume gives
// a one-partition MBR at LBA 63 typed by the volume's kind, cut to the destination's end.
// False, destination unchanged, for a tableless source without a volume, one of 2^32
// sectors or more (the MBR cannot hold its length), a destination of 63 sectors or fewer,
// or when memory runs out.
bool PlanDestinationLayout(const DiskLayout& source, DiskLayout& destination);

// Why a source cannot be cloned onto a destination, the first reason in this order.
enum class CloneRefusal : std::uint8_t {
  kNone,
  kSourceLayoutFault,    // the source's table does not describe its disk (the layout's fault)
  kDynamicDisk,          // a source partition belongs to a dynamic disk
  kNoPartition,          // the source has no partition
  kSectorSizesDiffer,    // the two disks' sector sizes differ
  kDestinationTooSmall,  // the destination ends before the source's last partition does
  kNoRoomForGptBackup,   // a GPT's backup array and header do not fit after it
  kNoPlan,               // no plan for this source on this destination
  kPlanNotMade,          // the pair passed the check, but memory ran out while planning
};

// The verdict on a source and a destination, with the sizes it was reached on.
struct CloneCheck {
  CloneRefusal refusal = CloneRefusal::kNone;
  std::string sourceFault;  // the layout's fault, for kSourceLayoutFault
  // Where the source's last partition ends, among the partitions whose end is a number.
  std::uint64_t partitionsEnd = 0;
  std::uint64_t destinationSectors = 0;
};

// kNone when the source's layout has no fault, the source list has a partition, none of them of a dynamic disk, the two
// sector sizes are equal, a plan can be made, and the destination reaches the end of the
// source's last partition; for a GPT source also past that the backup array and header.
CloneCheck CheckClone(const clPartitionEntryList& source, std::uint32_t destinationBytesPerSector,
                      std::uint64_t destinationSectors);
// CheckClone's verdict is kNone.
bool CanClone(const clPartitionEntryList& source, std::uint32_t destinationBytesPerSector,
              std::uint64_t destinationSectors);
bool CanClone(const clPartitionEntryList& source, clSectorDisk& destination);

// MBR: the set-layout request with the planned entries. GPT: the table rebuilt for the
// destination's size (with previousDiskGuid when given) and written, then the set-layout
// request with a protective MBR. No table: nothing. False when a write or the request
// fails, or the planned GPT does not fit the destination.
bool WriteDiskLayout(clSectorDisk& destination, const DiskLayout& planned, std::uint32_t signature,
                     const std::optional<DiskGuid>& previousDiskGuid = std::nullopt);
