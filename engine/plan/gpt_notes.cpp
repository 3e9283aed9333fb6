/*
 * Turns the outcome of reading a GPT into sentences for the user. When no table came of it, one
 * fault names what is wrong with both copies and no note is added. Otherwise at most one note
 * tells which copy was used and why, and a second may say that the backup is not at the disk's
 * last sector.
 */
#include "engine/plan/gpt_notes.h"

#include <cinttypes>

#include "engine/plan/layout_note.h"

namespace {
// Each text is a predicate that reads on from "the primary GPT at LBA 1" or "the backup GPT at LBA
// n", so a new one must fit there too. The switch has no default; a value outside the list gets
// the last return.
const char* FaultText(GptCopyFault fault) {
  switch (fault) {
    case GptCopyFault::kNone: return "is usable";
    case GptCopyFault::kPastEnd: return "lies past the disk's end";
    case GptCopyFault::kUnreadable: return "cannot be read";
    case GptCopyFault::kNoHeader: return "holds no GPT header";
    case GptCopyFault::kBadHeader: return "has a damaged header (its CRC, size or reserved field is wrong)";
    case GptCopyFault::kMisplaced: return "holds a header that names another place as its own";
    case GptCopyFault::kBadShape: return "declares an entry array of a size that cannot be used";
    case GptCopyFault::kInconsistent: return "has a header whose usable range and array places do not fit together";
    case GptCopyFault::kArrayUnreadable: return "has an entry array that cannot be read";
    case GptCopyFault::kArrayCrc: return "has an entry array whose CRC does not match its header";
    case GptCopyFault::kOutsideRange: return "lists a partition outside its usable range";
  }
  return "is damaged";
}
}  // namespace

void NoteGptRead(const clGptReadReport& report, bool read, std::uint64_t totalSectors, std::vector<std::string>& notes,
                 std::string& fault) {
  const bool primary = report.primary == GptCopyFault::kNone;
  const bool backup = report.backup == GptCopyFault::kNone;
  const std::uint64_t lastLba = totalSectors != 0 ? totalSectors - 1 : 0;
  if (!read) {
    fault = LayoutNote("sector 0 holds a protective entry (a GPT disk), but neither GPT copy can be used: the primary "
                       "at LBA 1 %s, and the backup at LBA %" PRIu64 " %s",
                       FaultText(report.primary), report.backupLba, FaultText(report.backup));
    return;
  }
  // These three cases exclude each other: copiesDiffer is looked at only when both copies are
  // usable.
  if (!primary) {
    notes.push_back(LayoutNote("the primary GPT at LBA 1 %s; the backup GPT at LBA %" PRIu64 " is used instead",
                               FaultText(report.primary), report.backupLba));
  } else if (!backup) {
    notes.push_back(LayoutNote("the backup GPT at LBA %" PRIu64 " %s; the primary GPT is used, and the destination "
                               "gets a new backup",
                               report.backupLba, FaultText(report.backup)));
  } else if (report.copiesDiffer) {
    notes.push_back(LayoutNote("the backup GPT at LBA %" PRIu64 " differs from the primary; the primary GPT is used",
                               report.backupLba));
  }
  // Stands apart from the cases above, so it can add a second note. A disk of 2000 sectors whose
  // usable backup sits at LBA 999 gets one, since its last sector is 1999.
  if (backup && report.backupLba != lastLba) {
    notes.push_back(LayoutNote("the backup GPT lies at LBA %" PRIu64 ", not at the disk's last sector (LBA %" PRIu64
                               "): the disk holds a copy of a smaller one; the destination gets its backup at its "
                               "own end",
                               report.backupLba, lastLba));
  }
}
