/*
 * Frames the rebuild that a derived strategy supplies as Walk: RunWalk runs it on the real
 * destination, DryWalk on a disk that discards writes. Both prepare the process's working buffer
 * first and, once the walk is over, empty the source's path buffer, free the strategy's tables and
 * release the working buffer whatever the result. The base Prepare, Run and Walk only refuse, so a
 * strategy overrides those it uses. During a walk, StartPath sets the root and PlacePathName
 * extends it.
 */
#include "engine/copy/custom_drive_clone.h"

#include <new>
#include <string>

#include "engine/copy/clone_result.h"
#include "engine/copy/discarding_disk.h"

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
  std::uint32_t result = Walk();
  // Writes still held count as part of the walk: it succeeds only once they are flushed.
  if (result == CLONE_OK && !process->FlushWrites()) result = Failed(CLONE_WRITE_ERROR);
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

std::uint32_t clCustomDriveClone::DryWalk() {
  if (process == nullptr || !process->source || !process->destination) return CLONE_BAD_ARGUMENT;
  clFixedDiskDriveWrite& destination = *process->destination;
  if (destination.disk == nullptr) return CLONE_BAD_ARGUMENT;
  // Kept so that the channel can be given its disk back before discard, a local object, goes out
  // of scope.
  clSectorDisk* const real = destination.disk;
  clDiscardingDisk discard(*real);
  destination.disk = &discard;
  // The walk's counts would be the real walk's a second time.
  clDriveCopyStep* const step = process->step;
  process->step = nullptr;
  process->dryRun = true;
  std::uint32_t result = CLONE_NO_MEMORY;
  process->PrepareBuffer();
  if (process->buffer) {
    result = Walk();
    if (result == CLONE_OK && !process->FlushWrites()) result = CLONE_WRITE_ERROR;
  }
  if (result != CLONE_OK) {
    switch (result) {
      case CLONE_NO_MEMORY: process->NoteFault("the rebuild needs more memory than there is"); break;
      case CLONE_WRITE_ERROR:
        process->NoteFault("the rebuild of " + process->PathText() + " does not fit the volume");
        break;
      default: process->NoteFault("the structure is inconsistent at " + process->PathText()); break;
    }
  }
  process->source->pathBuffer.clear();
  FreeTables();
  process->ReleaseBuffer();
  process->dryRun = false;
  process->step = step;
  destination.disk = real;
  // process->step was null during the walk, so Failed had no step to ask; the saved step is asked
  // here, and a cancel outranks even success.
  return IsCancelled(step) ? CLONE_CANCELLED : result;
}

std::uint32_t clCustomDriveClone::Failed(std::uint32_t code) const {
  return process != nullptr && IsCancelled(process->step) ? CLONE_CANCELLED : code;
}

std::uint32_t clCustomDriveClone::StartPath(std::size_t pathChars) {
  clCloneDiskDriveRead& source = *process->source;
  std::u16string& path = source.pathBuffer;
  try {
    path.clear();
    path.reserve(pathChars);
  } catch (const std::bad_alloc&) {
    return CLONE_NO_MEMORY;
  }
  if (const std::uint8_t letter = source.DriveLetter(); letter != 0) {
    path.push_back(static_cast<char16_t>(letter));
    path.push_back(u':');
  }
  path.push_back(u'\\');
  return CLONE_OK;
}

std::uint32_t clCustomDriveClone::PlacePathName(std::size_t pathEnd, std::u16string_view name, bool directory,
                                                std::size_t pathChars, std::size_t& end) {
  std::u16string& path = process->source->pathBuffer;
  // For pathEnd 3 (after "C:\") and a directory "DIR" the length is 3 + 3 + 1 = 7, so pathChars
  // must be at least 8.
  const std::size_t length = pathEnd + name.size() + (directory ? 1 : 0);
  // The path keeps the room it was given; a longer one means a corrupt or cyclic tree.
  if (pathEnd > path.size() || length + 1 > pathChars) return CLONE_FORMAT_ERROR;
  // Cutting back to pathEnd drops the sibling placed before, so one buffer serves the whole tree.
  // With the same pathChars that StartPath reserved, the append needs no new memory.
  path.resize(pathEnd);
  path.append(name);
  if (directory) path.push_back(u'\\');
  end = path.size();
  return CLONE_OK;
}

bool clCustomDriveClone::AssignZeros(std::vector<std::uint8_t>& out, std::uint64_t bytes, std::uint64_t limit) {
  out.clear();
  // Zero bytes succeed with out empty, so callers must go by the return value, not by out's size.
  if (bytes > limit) return false;
  try {
    out.assign(static_cast<std::size_t>(bytes), 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}
