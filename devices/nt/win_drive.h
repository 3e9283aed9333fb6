#pragma once
// A logical drive of Windows: its type, DOS device target, free space and label by letter.
#include <cstdint>
#include <string>

#include "devices/model/drive.h"

// Buffers of the letter queries: the DOS device target and the volume label.
inline constexpr std::uint32_t kDosTargetChars = 260;
inline constexpr std::uint32_t kVolumeLabelBytes = 261;

class clWinDrive : public clDrive {
public:
  clWinDrive() = default;

  // The DOS device target and the drive type; a fixed drive has its media.
  void Probe() override;
  // A drive whose type changed is removed (the letters A and B are never asked again).
  void UpdateType() override;
  // Free bytes of "X:\"; failure reads as no media. A new total size makes the parent
  // disk measure its media again.
  std::uint64_t GetFreeBytes() override;
  // The label of "X:\"; empty when there is none or it cannot be read.
  std::string GetLabel();

  // What QueryDosDeviceA answers for "X:" (an NT device name); empty = none.
  std::string dosTarget;

protected:
  // "X:\" of the letter; false without letter.
  bool RootPath(char (&root)[4]) const;
};
