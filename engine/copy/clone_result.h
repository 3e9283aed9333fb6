#pragma once
#include <cstdint>

// Result codes of every clone-engine operation.
enum CloneResult : std::uint32_t {
  CLONE_OK = 0,
  CLONE_BAD_ARGUMENT = 1001,  // a channel, process or geometry is missing, or the layout cannot be built
  CLONE_NO_MEMORY = 1002,
  CLONE_CANCELLED = 1003,
  CLONE_READ_ERROR = 1004,    // a source read failed or a source structure is invalid
  CLONE_WRITE_ERROR = 1005,
  CLONE_FORMAT_ERROR = 1006,  // a source structure is inconsistent
};

// Message numbers the clone page shows for a run's outcome.
inline constexpr std::uint32_t kMsgAllocFailed = 20011;  // "Allocated memory failed !"
inline constexpr std::uint32_t kMsgCancel = 20005;       // "Cancel"
inline constexpr std::uint32_t kMsgReadFailed = 20051;   // "Read HD failed !"
inline constexpr std::uint32_t kMsgWriteFailed = 20052;  // "Write HD failed !"
inline constexpr std::uint32_t kMsgInitFailed = 20010;   // "Initialization failed !"

// The message number for a result code; 0 for success.
std::uint32_t MapCloneResult(std::uint32_t code);
