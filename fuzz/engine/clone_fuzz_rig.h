#pragma once
// What the folder-clone fuzzers share: the input (a partition length, an unreadable sector
// and the sectors of the volume that are given), a source disk that must never be written
// (the sectors not given read as `blank` bytes) and a destination where a write outside
// the partition ends the program, bound to a copy process.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "base/byte_order.h"
#include "engine/copy/kestovar_process.h"
#include "tests/support/memory_disk.h"

namespace kvfuzz {

inline constexpr std::uint32_t kSector = 512;
inline constexpr std::size_t kHeader = 8;           // u32 partition sectors, u32 unreadable sector
inline constexpr std::size_t kChunk = 4 + kSector;  // u32 sector number, then the sector
inline constexpr std::uint64_t kMinSectors = 64;
inline constexpr std::uint64_t kSourceStart = 63;
inline constexpr std::uint64_t kDestinationStart = 4096;

// The disks made from the input and a process bound to them; `opened` tells whether the
// source channel opened (and so identified the volume).
class CloneFuzzRig {
public:
  CloneFuzzRig(const std::uint8_t* data, std::size_t size, std::uint64_t maxSectors, std::uint8_t blank)
      : length_(Length(data, size, maxSectors)), source_(kSourceStart + length_, kSector, 1),
        destination_(kDestinationStart + length_ + 64, kSector, 2) {
    source_.blank = blank;
    source_.abortOnStrayWrite = true;
    source_.writeEnd = 0;
    source_.keepCalls = false;
    // Writes are checked and kept nothing of: the clone never reads the destination back.
    destination_.abortOnStrayWrite = true;
    destination_.writeFirst = kDestinationStart;
    destination_.writeEnd = kDestinationStart + length_;
    destination_.readEnd = 0;
    destination_.keepCalls = false;
    destination_.keepWrites = false;
    if (size < kHeader + kChunk) return;
    const std::uint32_t bad = le32(std::span<const std::uint8_t>(data, kHeader), 4);
    if (bad != 0xFFFFFFFF) source_.badReads.insert(kSourceStart + 1 + bad % (length_ - 1));  // never the boot sector
    for (std::size_t at = kHeader; at + kChunk <= size; at += kChunk) {
      const std::uint64_t sector = le32({data + at, 4}, 0) % length_;
      source_.Put(kSourceStart + sector, data + at + 4, 1);
    }
    process.source = std::make_unique<clCloneDiskDriveRead>();
    process.source->Bind(&source_, kSourceStart, length_);
    process.source->BindSourceEntry(&entry_);
    process.destination = std::make_unique<clFixedDiskDriveWrite>();
    process.destination->Bind(&destination_, kDestinationStart, length_);
    step_.parent = &root_;
    process.step = &step_;
    opened = process.source->Open();
  }

  clKestovarProcess process;
  bool opened = false;

private:
  static std::uint64_t Length(const std::uint8_t* data, std::size_t size, std::uint64_t maxSectors) {
    std::uint64_t length = size < kHeader ? 0 : le32(std::span<const std::uint8_t>(data, kHeader), 0);
    if (length < kMinSectors) length = kMinSectors;
    return length > maxSectors ? maxSectors : length;
  }

  std::uint64_t length_;
  kvtest::MemoryDisk source_;
  kvtest::MemoryDisk destination_;
  PartitionEntry entry_;
  clStep root_;
  clDriveCopyStep step_;
};

}  // namespace kvfuzz
