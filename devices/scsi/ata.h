#pragma once
// The ATA command object of an internal disk: reads and checks its IDENTIFY DEVICE block.
#include <cstdint>
#include <span>
#include <vector>

#include "base/object_list.h"

class clDisk;

inline constexpr std::uint32_t kIdentifyAttempts = 3;

// Serial number, firmware revision and model hold only 0 and bytes 32 to 122, and a block
// that carries the checksum signature (0xA5 at 510) sums to 0 modulo 256. A block of any
// other size fails.
bool IsValidIdentifyBlock(std::span<const std::uint8_t> block);

class clAta : public clTavkObject {
public:
  clAta() = default;

  // One IDENTIFY DEVICE into 512 bytes of buffer.
  virtual bool Identify(std::uint8_t* buffer) { return false; }
  // Up to kIdentifyAttempts reads of a zeroed block; the first that passes the check is
  // kept and answers true.
  bool IdentifyDrive();

  clDisk* disk = nullptr;             // not owned
  std::vector<std::uint8_t> identify; // the last valid block; empty until one arrived
};
