#include "engine/custom_drive_clone.h"

#include "engine/clone_result.h"

std::uint32_t clCustomDriveClone::Prepare() { return CLONE_BAD_ARGUMENT; }

std::uint32_t clCustomDriveClone::Run() { return CLONE_BAD_ARGUMENT; }

std::uint32_t clCustomDriveClone::Walk() { return CLONE_BAD_ARGUMENT; }

std::uint32_t clCustomDriveClone::RunWalk() {
  if (process == nullptr || !process->source || !process->destination) return CLONE_BAD_ARGUMENT;
  process->PrepareBuffer();
  if (!process->buffer) {
    process->ReleaseBuffer();
    return CLONE_NO_MEMORY;
  }
  const std::uint32_t result = Walk();
  if (result != CLONE_OK) {
    RefreshStep(process->step);
  } else {
    FinishStep(process->step);
  }
  process->source->pathBuffer.clear();
  process->source->pathBuffer.shrink_to_fit();
  FreeTables();
  process->ReleaseBuffer();
  return result;
}
