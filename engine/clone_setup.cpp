#include "engine/clone_setup.h"

CloneSetup SetUpClone(clSectorDisk& sourceDisk, clSectorDisk& destinationDisk, clPartitionEntryList& source,
                      clPartitionEntryList& planned) {
  CloneSetup setup;
  if (!source.Load(ReadDiskLayout(sourceDisk))) return setup;
  source.IdentifyAll(sourceDisk);
  const std::uint32_t bytesPerSector = destinationDisk.GetSectorSize();
  setup.check = CheckClone(source, bytesPerSector, destinationDisk.GetSectorCount());
  setup.status = CloneSetupStatus::kRefused;
  if (setup.check.refusal != CloneRefusal::kNone) return setup;
  planned.layout.diskNumber = static_cast<std::uint32_t>(destinationDisk.DiskNumber());
  planned.layout.bytesPerSector = bytesPerSector;
  planned.layout.totalSectors = setup.check.destinationSectors;
  if (!LoadPlan(planned, source)) {
    setup.check.refusal = CloneRefusal::kPlanNotMade;
    return setup;
  }
  setup.status = CloneSetupStatus::kPlanned;
  return setup;
}
