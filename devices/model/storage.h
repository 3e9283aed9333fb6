#pragma once
// The base of disks, volumes and optical drives: media state and whole-sector access.
#include <cstdint>

#include "devices/model/device.h"

class clScsi;

// Pieces a fill writes at most in one request.
inline constexpr std::uint32_t kFillChunkSectors = 64;

class clStorage : public clDevice {
public:
  clStorage() = default;

  virtual clDevice* GetUsbDevice() { return nullptr; }
  virtual clScsi* GetScsi() { return nullptr; }
  virtual bool IsMediaPresent() { return true; }
  virtual void OnMediaArrived() {}
  virtual void OnMediaRemoved() {}
  virtual std::uint32_t GetSectorSize() { return 0; }
  virtual std::uint64_t GetSectorCount() { return 0; }
  virtual bool ReadSectors(std::uint32_t lbaLow, std::uint32_t lbaHigh, void* buffer, std::uint32_t count) {
    return false;
  }
  virtual bool WriteSectors(std::uint32_t lbaLow, std::uint32_t lbaHigh, const void* buffer, std::uint32_t count) {
    return false;
  }

  // count sectors of value from lba on, in pieces of at most kFillChunkSectors (fewer when
  // memory is short) through WriteSectors; false at the first failed write, for count 0,
  // for a sector size of 0 and for a range that would wrap past the last LBA.
  bool Fill(std::uint64_t lba, std::uint32_t count, std::uint8_t value);
};
