/*
 * Has CheckNtfsShutdown look at each NTFS partition of the list and prints what it found as
 * warnings on standard output. Nothing is returned, so a warning by itself does not stop a run.
 */
#include "tools/clone/shutdown_notes.h"

#include <cstdio>

#include "engine/ntfs/hibernation_check.h"
#include "engine/plan/partition_number.h"
#include "engine/volume/volume_kind.h"

void PrintShutdownWarnings(clSectorDisk& source, const clPartitionEntryList& list) {
  for (const auto& entry : list.entries) {
    if (entry->entryKind != EntryKind::Partition || entry->fsKind != FS_NTFS) continue;
    NtfsShutdownState state;
    // A volume that cannot be checked is passed over without a message, and the loop goes on to
    // the next.
    if (CheckNtfsShutdown(source, entry->start, entry->length, state) != 0) continue;
    const unsigned number = SystemPartitionNumber(list.layout, entry->partitionIndex);
    // The two states are tested independently, so one partition can get both warnings.
    if (state.hibernated)
      std::printf("warning: partition %u (NTFS): Windows on it is hibernated or was shut down with Fast Startup "
                  "(hiberfil.sys begins \"%s\"): the volume is not as Windows will see it when it resumes, and the "
                  "copy leaves the hibernation file out, so Windows started from the copy starts afresh and what "
                  "that session kept in memory is lost. Start and shut down that Windows fully first to avoid this.\n",
                  number, state.signature.c_str());
    if (state.dirty)
      std::printf("warning: partition %u (NTFS): the volume is marked dirty (it was not cleanly unmounted); the "
                  "clone keeps the mark, and Windows checks the copy at its next start.\n",
                  number);
  }
  // Pushes the warnings out even when standard output is buffered, before the caller goes on.
  std::fflush(stdout);
}
