#pragma once
// What the folder-clone fuzzers share: the input (a partition length, an unreadable sector
// and the sectors of the volume that are given), a source disk that must never be written
// and a destination that checks every write against the partition, bound to a copy process.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <span>
#include <vector>

#include "base/byte_order.h"
#include "engine/copy/kestovar_process.h"
#include "tests/support/test_disk.h"

namespace kvfuzz {

inline constexpr std::uint32_t kSector = 512;
inline constexpr std::size_t kHeader = 8;           // u32 partition sectors, u32 unreadable sector
inline constexpr std::size_t kChunk = 4 + kSector;  // u32 sector number, then the sector
inline constexpr std::uint64_t kMinSectors = 64;
inline constexpr std::uint64_t kSourceStart = 63;
inline constexpr std::uint64_t kDestinationStart = 4096;

// Sectors kept only where the input gave them; the others read as `blank` bytes. Any
// write is fatal: the source is never written.
class SourceDisk : public clTestDisk {
public:
  SourceDisk(std::uint64_t sectors, std::uint8_t blank) : clTestDisk(sectors, kSector, 1), blank_(blank) {}
  bool ReadAt(std::uint64_t lba, void* buffer, std::uint32_t count) override {
    if (!OnDisk(lba, count)) return false;
    auto* out = static_cast<std::uint8_t*>(buffer);
    for (std::uint32_t i = 0; i < count; ++i) {
      if (lba + i == unreadable) return false;
      const auto it = sectors.find(lba + i);
      if (it == sectors.end()) std::memset(out + std::size_t{i} * kSector, blank_, kSector);
      else std::memcpy(out + std::size_t{i} * kSector, it->second.data(), kSector);
    }
    return true;
  }
  bool WriteAt(std::uint64_t, const void*, std::uint32_t) override { std::abort(); }

  std::map<std::uint64_t, std::vector<std::uint8_t>> sectors;
  std::uint64_t unreadable = ~std::uint64_t{0};

private:
  std::uint8_t blank_;
};

// Checks every write against the partition and keeps nothing: the clone never reads
// the destination back.
class DestinationDisk : public clTestDisk {
public:
  DestinationDisk(std::uint64_t first, std::uint64_t length)
      : clTestDisk(first + length + 64, kSector, 2), first_(first), length_(length) {}
  bool ReadAt(std::uint64_t, void*, std::uint32_t) override { return false; }
  bool WriteAt(std::uint64_t lba, const void* buffer, std::uint32_t count) override {
    if (lba < first_ || count > length_ || lba - first_ > length_ - count) std::abort();
    // Touch the bytes, so a buffer shorter than the request shows under the sanitizers.
    volatile std::uint8_t sink = 0;
    const auto* in = static_cast<const std::uint8_t*>(buffer);
    if (count != 0) sink = in[0] ^ in[std::size_t{count} * kSector - 1];
    (void)sink;
    return true;
  }

private:
  std::uint64_t first_, length_;
};

// The disks made from the input and a process bound to them; `opened` tells whether the
// source channel opened (and so identified the volume).
class CloneFuzzRig {
public:
  CloneFuzzRig(const std::uint8_t* data, std::size_t size, std::uint64_t maxSectors, std::uint8_t blank)
      : length_(Length(data, size, maxSectors)), source_(kSourceStart + length_, blank),
        destination_(kDestinationStart, length_) {
    if (size < kHeader + kChunk) return;
    const std::uint32_t bad = le32(std::span<const std::uint8_t>(data, kHeader), 4);
    if (bad != 0xFFFFFFFF) source_.unreadable = kSourceStart + 1 + bad % (length_ - 1);  // never the boot sector
    for (std::size_t at = kHeader; at + kChunk <= size; at += kChunk) {
      const std::uint64_t sector = le32({data + at, 4}, 0) % length_;
      source_.sectors[kSourceStart + sector].assign(data + at + 4, data + at + kChunk);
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
  SourceDisk source_;
  DestinationDisk destination_;
  PartitionEntry entry_;
  clStep root_;
  clDriveCopyStep step_;
};

}  // namespace kvfuzz
