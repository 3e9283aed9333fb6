#pragma once
// The run's observer of unreadable source sectors: keeps every loss the channels told of,
// in the disk's sectors, with the paths the walk later gave the records that lost them.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/copy/read_loss.h"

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
  // Each owner's latest event, so its next sectors extend it even when other owners' reads
  // came between: a dying disk loses millions of sectors, and they stay a few ranges.
  using OwnerKey = std::tuple<std::uint32_t, ReadOwnerKind, std::uint64_t, std::string>;
  std::map<OwnerKey, std::size_t> latest_;
  // Paths only of the records that lost sectors: the walk names every record it meets.
  std::map<std::pair<std::uint32_t, std::uint64_t>, std::string> recordPaths_;
  std::map<std::uint32_t, std::string> fallbacks_;
};
