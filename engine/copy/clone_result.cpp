/*
 * Maps result codes to message numbers; CLONE_BAD_ARGUMENT and unknown codes both fall through to
 * kMsgInitFailed.
 */
#include "engine/copy/clone_result.h"

std::uint32_t MapCloneResult(std::uint32_t code) {
  switch (code) {
    case CLONE_OK: return 0;
    case CLONE_NO_MEMORY: return kMsgAllocFailed;
    case CLONE_CANCELLED: return kMsgCancel;
    case CLONE_READ_ERROR:
    case CLONE_FORMAT_ERROR: return kMsgReadFailed;
    case CLONE_WRITE_ERROR: return kMsgWriteFailed;
    default: return kMsgInitFailed;
  }
}
