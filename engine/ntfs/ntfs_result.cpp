/*
 * Translates NTFS results into the clone's codes, with a coarser mapping for the prepare stage.
 */
#include "engine/ntfs/ntfs_result.h"

#include "engine/copy/clone_result.h"

std::uint32_t MapNtfsResult(std::uint32_t result) {
  switch (result) {
    case NTFS_OK: return CLONE_OK;
    case NTFS_NO_MEMORY: return CLONE_NO_MEMORY;
    case NTFS_READ_FAILED: return CLONE_READ_ERROR;
    case NTFS_INVALID:
    case NTFS_NOT_FOUND: return CLONE_FORMAT_ERROR;
    // Every NtfsResult value has a case above, so this takes only values outside the enum.
    default: return CLONE_BAD_ARGUMENT;
  }
}

std::uint32_t MapNtfsPrepareResult(std::uint32_t result) {
  switch (result) {
    case NTFS_OK: return CLONE_OK;
    case NTFS_NO_MEMORY: return CLONE_NO_MEMORY;
    default: return CLONE_READ_ERROR;
  }
}
