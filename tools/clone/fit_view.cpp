/*
 * Reports a fitted clone's plan to the user: a table pairing source partitions with their planned
 * counterparts, or the reason the fit was refused. The partition index links the source list, the
 * planned list and the fit setup. Nothing here changes a plan.
 */
#include "tools/clone/fit_view.h"

#include <cinttypes>

#include "base/format.h"
#include "base/utf8_text.h"
#include "engine/plan/partition_number.h"
#include "engine/volume/volume_kind.h"

namespace {

// Matches by partition index and not by position, and passes over entries that are not partitions.
// The result still belongs to planned; null means the plan has no such partition, and its row is
// left out.
const PartitionEntry* PlannedFor(const clPartitionEntryList& planned, const PartitionEntry& source) {
  for (const auto& e : planned.entries) {
    if (e->entryKind == EntryKind::Partition && e->partitionIndex == source.partitionIndex) return e.get();
  }
  return nullptr;
}

// An index the setup does not hold counts as not resized, so its row reads as kept.
bool Resized(const FitSetup& fit, std::uint32_t partitionIndex) {
  for (const FitPartition& p : fit.partitions) {
    if (p.partitionIndex == partitionIndex) return p.resized;
  }
  return false;
}

// A size as bytes and in the program's own size format.
std::string SizeText(std::uint64_t sectors, std::uint32_t bytesPerSector) {
  const std::uint64_t bytes = sectors * bytesPerSector;
  return std::to_string(bytes) + " bytes (" + FormatSize(bytes) + ")";
}

}  // namespace

void PrintFitLayout(std::FILE* out, const clPartitionEntryList& source, const clPartitionEntryList& planned,
                    const FitSetup& fit) {
  std::fprintf(out, "fitted layout (--fit), old and new:\n");
  std::fprintf(out, "  %-6s %-13s %12s %12s  %12s %12s\n", "number", "kind", "old start", "old length", "new start",
               "new length");
  for (const auto& s : source.entries) {
    if (s->entryKind != EntryKind::Partition) continue;
    const PartitionEntry* d = PlannedFor(planned, *s);
    if (d == nullptr) continue;
    const std::string kind = Utf16ToUtf8(KindName(s->fsKind));
    // The flag is tested before the lengths. A resized partition going from 1000 to 800 sectors
    // reads as shrunk, but without the flag it reads as kept whatever the lengths.
    const char* change = !Resized(fit, s->partitionIndex) ? "kept (copied sector by sector)"
                         : d->length > s->length          ? "grown"
                         : d->length < s->length          ? "shrunk"
                                                          : "same size";
    std::fprintf(out, "  %-6u %-13s %12" PRIu64 " %12" PRIu64 "  %12" PRIu64 " %12" PRIu64 "  %s\n",
                 SystemPartitionNumber(source.layout, s->partitionIndex), kind.c_str(), s->start, s->length, d->start,
                 d->length, change);
  }
}

// Empty means no refusal, and a value not handled here gives the same.
std::string FitRefusalReason(const FitSetup& fit, std::uint32_t bytesPerSector) {
  switch (fit.fit.refusal) {
    case FitRefusal::kTooSmall:
      return "the destination is too small for the used data of the source's volumes: " +
             SizeText(fit.setup.check.destinationSectors, bytesPerSector) + "; a fitted clone needs at least " +
             std::to_string(fit.fit.neededSectors) + " sectors, " + SizeText(fit.fit.neededSectors, bytesPerSector);
    case FitRefusal::kNoLayout:
      return "no fitted layout can be made for this source (--fit needs an MBR or GPT partition table)";
    case FitRefusal::kNone:
    default: return {};
  }
}
