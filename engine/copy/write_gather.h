#pragma once
// Destination writes that continue each other are held and sent as one, up to a chunk: a
// volume of small files otherwise costs a disk write (on the dock a USB transfer) per
// file, where the rebuilt volume lays them side by side anyway. Writes reach the disk in
// the order they were made, so whatever is written last (the boot sector) still lands last.
#include <cstdint>
#include <span>

#include "base/alloc.h"
#include "disk/disk_sector.h"

class clWriteGather {
public:
  // count sectors of bytesPerSector at lba: held when they continue what is held and fit,
  // else what is held goes first. A write of a chunk or more goes straight to the disk.
  bool Write(clSectorDisk& disk, std::uint64_t lba, std::span<const std::uint8_t> data, std::uint32_t count,
             std::uint32_t bytesPerSector);
  // Sends what is held; false when that write failed (it is dropped either way).
  bool Flush();
  // Forgets what is held, unwritten (a copy that ends without Flush has failed), and
  // frees the chunk.
  void Release();

private:
  BlockPtr<std::uint8_t> block_;
  clSectorDisk* disk_ = nullptr;
  std::uint64_t lba_ = 0;
  std::uint32_t sectors_ = 0;
  std::uint32_t bytesPerSector_ = 0;
};
