#pragma once
// The fuzzers' NTFS volume: the input is the partition, with 512-byte sectors and
// clusters, and its first records form the MFT. Records may come in memory form, to be
// protected here, so that the fuzzer reaches past the update-sequence check.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "base/byte_order.h"
#include "engine/copy/custom_drive_read.h"

namespace ntfsfuzz {

inline void Require(bool condition) {
  if (!condition) std::abort();
}

// Each block's last two bytes into the sequence array and the sequence number in their
// place, where the record's array fits; other records stay as they are.
inline void ProtectForDisk(std::span<std::uint8_t> r) {
  if (r.size() < 512) return;
  const std::size_t at = le16(r, 4);
  const std::size_t blocks = r.size() / 512;
  if (at + 2 * (blocks + 1) > 510) return;
  const std::uint16_t usn = le16(r, at);
  for (std::size_t k = 0; k < blocks; ++k) {
    put16(r, at + 2 * (k + 1), le16(r, (k + 1) * 512 - 2));
    put16(r, (k + 1) * 512 - 2, usn);
  }
}

class FuzzVolume : public clCustomDriveRead {
public:
  static constexpr std::uint32_t kMaxRecords = 16;

  // protect: the first records are in memory form.
  FuzzVolume(const std::uint8_t* data, std::size_t size, bool protect, std::uint32_t recordBytes = 1024)
      : disk(data, data + size) {
    disk.resize(std::max<std::size_t>((disk.size() + 511) / 512 * 512, 4096), 0);
    geometry.bytesPerSector = 512;
    geometry.clusterBytes = 512;
    geometry.totalSectors = disk.size() / 512;
    geometry.mftRecordBytes = recordBytes;
    geometry.indexRecordBytes = 4096;
    const std::uint32_t records =
        static_cast<std::uint32_t>(std::min<std::size_t>(kMaxRecords, disk.size() / recordBytes));
    if (protect) {
      for (std::uint32_t k = 0; k < records; ++k) {
        ProtectForDisk(std::span<std::uint8_t>(disk.data() + std::size_t{k} * recordBytes, recordBytes));
      }
    }
    mftExtents.Allocate(1);
    mftExtents.Add(0, std::uint64_t{records} * recordBytes / 512);
    mftExtents.byteLength = std::uint64_t{records} * recordBytes;
    mftRecordCount = records;
  }

  bool ReadData(std::uint64_t sector, std::span<std::uint8_t> buffer, std::uint32_t count) override {
    const std::uint64_t total = disk.size() / 512;
    if (sector > total || count > total - sector || buffer.size() < std::size_t{count} * 512) return false;
    std::memcpy(buffer.data(), disk.data() + sector * 512, std::size_t{count} * 512);
    return true;
  }

  std::vector<std::uint8_t> disk;
};

}  // namespace ntfsfuzz
