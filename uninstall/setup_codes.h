#pragma once
// Results of the removal actions besides 0 and the Windows error numbers.
#include <cstdint>

inline constexpr std::uint32_t kSetupCannotAct = 20001;
inline constexpr std::uint32_t kSetupOutOfMemory = 20002;
inline constexpr std::uint32_t kSetupCancelled = 20003;
inline constexpr std::uint32_t kSetupAppStillRunning = 20004;

// Action kinds.
inline constexpr std::uint32_t kSetupKindStopApp = 1;
inline constexpr std::uint32_t kSetupKindDeleteFile = 2;
inline constexpr std::uint32_t kSetupKindRemoveFolder = 3;
inline constexpr std::uint32_t kSetupKindUnregStartrun = 7;
inline constexpr std::uint32_t kSetupKindService = 11;
