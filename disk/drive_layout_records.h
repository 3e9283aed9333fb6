#pragma once
// What an operating system writes for a set-layout request on an MBR disk: the MBR and,
// for logical partitions, the chain of extended boot records.
#include <cstdint>
#include <span>
#include <vector>

struct clRecordImage {
  std::uint64_t lba = 0;
  std::vector<std::uint8_t> bytes;  // one sector
};

// entries: groups of four 16-byte entries with absolute starts, the MBR's first and then
// one group per extended boot record in chain order (a short last group counts as padded
// with unused entries). Each group after the first goes to the start of the previous
// group's first used extended entry. sector0 is the disk's current sector 0, whose boot
// code and bytes past the table are kept.
//
// Fills records with the EBRs in chain order and the MBR last (so a failure part-way
// leaves the old table readable), and answers true; answers false, records empty, when
// the layout cannot be written inside the disk: no entries, sector0 shorter than a
// sector, a group with no extended entry before it, a record outside the disk or its
// extended container, two records on one sector, or a logical partition not after its
// record.
bool BuildDriveLayoutRecords(std::uint32_t signature, std::span<const std::uint8_t> entries, std::uint32_t sectorSize,
                             std::uint64_t sectorCount, std::span<const std::uint8_t> sector0,
                             std::vector<clRecordImage>& records);
