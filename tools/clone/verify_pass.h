#pragma once
// The cloner's --verify: the wrappers the run writes through, and the pass after it
// that reads the destination back, with its progress line and its verdict.
#include <cstdint>
#include <memory>

#include "disk/disk_sector.h"
#include "engine/copy/direct_copier.h"
#include "tools/clone/verifying_disk.h"
#include "tools/clone/written_record.h"

class clVerifyPass {
public:
  // destination and lookup are the run's; dockCopier is null without a dock.
  clVerifyPass(clSectorDisk& destination, clDiskLookup& lookup, clDirectCopier* dockCopier);

  clDiskLookup& Lookup() { return lookup_; }
  // Null when the run has no dock to copy with.
  clDirectCopier* Copier() { return hasDock_ ? &copier_ : nullptr; }

  // Reads the destination back, showing its progress as the clone's (one line rewritten
  // on a terminal, a line every few seconds otherwise), and prints every range that
  // differs. True when everything reads back as written.
  bool Run(clSectorDisk& source, bool terminal);

private:
  clWrittenRecord record_;
  clVerifyingDisk disk_;
  clVerifyingLookup lookup_;
  clVerifyingCopier copier_;
  bool hasDock_;
};
