#pragma once
// The MBR and its chain of extended boot records, read into 16-byte entries with absolute
// starts, with what was wrong with them said on the way: a damaged chain loses no logical
// partition without a word.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "disk/disk_sector.h"

struct clMbrChain {
  std::vector<std::uint8_t> table;  // every record's four entries, in chain order
  std::vector<std::string> notes;   // what was read around; the entries stand
  std::string fault;                // why the entries do not describe the disk; empty when they do
};

// sector0: the disk's sector 0 as read. An MBR that is not valid gives no entries and no
// word (the sector may hold a volume). Entries of no sectors that carry a type are read as
// empty. The chain ends, with a note, at a record without a signature or with an entry not
// valid, and at a link that leaves the extended partition, loops back or is one too many;
// such a link is cleared in the table, so that a destination's chain ends there too. An
// extended boot record that cannot be read is a fault: what lies behind it is unknown.
// Throws std::bad_alloc.
clMbrChain ReadMbrChain(clSectorDisk& disk, std::span<const std::uint8_t> sector0, std::uint64_t totalSectors);

// Why a sector 0 with the boot signature holds no valid MBR, naming the first entry that
// is not valid; empty when the sector has no signature (a blank disk) or is a valid MBR.
std::string WhyNotAnMbr(std::span<const std::uint8_t> sector0);
