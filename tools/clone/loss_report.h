#pragma once
// What the unreadable source sectors of a run hit: the files and structures the engine
// was reading when they failed, per partition, as the cloner shows it at the end of a run.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/plan/partition_entry_list.h"
#include "tools/clone/loss_collector.h"
#include "tools/recording_disk.h"

// One owner's lost sectors that follow each other on the disk.
struct LossEntry {
  std::string kind;  // the JSON kind: file, folder, boot-sector, fat, mft-record, folder-index,
                     // volume-bitmap, metadata, raw, unknown
  std::string path;  // on the volume, '\' separated; empty when the owner has none
  std::uint64_t number = 0;  // fat: the copy; mft-record: the record
  std::uint64_t firstLba = 0;
  std::uint64_t sectors = 0;
  std::uint64_t bytesLost = 0;
};

struct PartitionLoss {
  std::uint32_t number = 0;  // as the system's tools count; 0 for sectors outside every partition
  std::string fileSystem;    // FAT12, FAT16, FAT32, NTFS, raw
  std::string copy;          // rebuilt, raw, sector-by-sector
  std::string fault;         // why a rebuild was given up; empty otherwise
  std::vector<LossEntry> lost;       // every unreadable sector once, by its owner
  std::vector<LossEntry> structure;  // sector-by-sector copies: the structures whose loss made them so
};

struct LossReport {
  std::uint32_t sectorBytes = 0;
  std::uint64_t unreadableSectors = 0;
  std::vector<PartitionLoss> partitions;  // only those that lost sectors, in disk order
};

LossReport BuildLossReport(const clLossCollector& collector, const std::vector<clUnreadableRange>& unreadable,
                           const clPartitionEntryList& source, std::uint32_t sectorBytes);
void PrintLossReport(std::FILE* out, const LossReport& report);
