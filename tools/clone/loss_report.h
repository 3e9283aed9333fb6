#pragma once
// What the unreadable source sectors of a run hit: the files and structures the engine
// was reading when they failed, per partition, shown at the end of the run, written as
// JSON for scripts and as a rescue mapfile for the tools that go on from one.
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/copy/read_loss.h"
#include "engine/plan/partition_entry_list.h"
#include "tools/recording_disk.h"

// The run's observer: keeps every loss the channels told of, in the disk's sectors.
class clLossCollector : public clReadLossObserver {
public:
  struct Event {
    std::uint32_t partitionIndex = 0;
    std::uint64_t lba = 0;    // disk sectors
    std::uint64_t count = 0;  // disk sectors
    clReadOwner owner;
    std::string path;  // UTF-8, as the engine walks it ("\folder\file", folders ending in '\')
  };

  explicit clLossCollector(std::uint32_t diskSectorBytes) : diskSectorBytes_(diskSectorBytes) {}

  void OnUnreadable(const clReadLoss& loss) override;
  void OnRecordNamed(std::uint32_t partitionIndex, std::uint64_t record, std::u16string_view path) override;
  void OnFallback(std::uint32_t partitionIndex, const std::string& why) override;

  const std::vector<Event>& Events() const { return events_; }
  // The path the walk gave an unusable record; empty when it never said.
  std::string RecordPath(std::uint32_t partitionIndex, std::uint64_t record) const;
  // Why the partition's rebuild was given up; empty when it was not.
  std::string Fallback(std::uint32_t partitionIndex) const;

private:
  std::uint32_t diskSectorBytes_;
  std::vector<Event> events_;
  // Paths only of the records that lost sectors: the walk names every record it meets.
  std::map<std::pair<std::uint32_t, std::uint64_t>, std::string> recordPaths_;
  std::map<std::uint32_t, std::string> fallbacks_;
};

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
// false with why when the file cannot be written whole.
bool WriteLossJson(const std::string& path, const LossReport& report, std::string& why);
// The source disk as a rescue mapfile in bytes: what was read '+', unreadable '-', never
// read '?'.
bool WriteRescueMapfile(const std::string& path, const std::vector<std::pair<std::uint64_t, std::uint64_t>>& readAreas,
                        const std::vector<clUnreadableRange>& unreadable, std::uint64_t diskSectors,
                        std::uint32_t sectorBytes, std::string& why);
