#pragma once
// Hand-built NTFS structures for the tests: records, attributes, run lists, attribute
// lists, index blocks, and a small volume in memory to read them from. Everything is laid
// out here with plain byte writes, apart from the code under test.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/copy/custom_drive_read.h"

namespace kvtest::ntfsb {

using Bytes = std::vector<std::uint8_t>;

inline void Put(Bytes& b, std::size_t at, std::uint64_t v, int n) {
  if (b.size() < at + n) b.resize(at + n, 0);
  for (int i = 0; i < n; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline std::uint64_t Get(std::span<const std::uint8_t> b, std::size_t at, int n) {
  std::uint64_t v = 0;
  for (int i = 0; i < n; ++i) v |= std::uint64_t{b[at + i]} << (8 * i);
  return v;
}
inline void PutName(Bytes& b, std::size_t at, std::u16string_view name) {
  for (std::size_t i = 0; i < name.size(); ++i) Put(b, at + 2 * i, name[i], 2);
}
inline std::size_t Round8(std::size_t n) { return (n + 7) & ~std::size_t{7}; }
constexpr std::uint64_t kSparse = ~std::uint64_t{0};
constexpr std::uint64_t kNoVcn = ~std::uint64_t{0};

// A run list with fixed-width fields (4-byte length, 4-byte signed offset, none when
// sparse): valid, and deliberately not the minimal form our encoder writes.
// One run of such a list: `length` clusters from cluster `start`.
struct DataRunFixture {
  std::uint64_t length;
  std::uint64_t start;  // kSparse for a hole
};
inline Bytes WideRuns(std::initializer_list<DataRunFixture> runs) {
  Bytes b;
  std::int64_t previous = 0;
  for (const DataRunFixture& r : runs) {
    const std::size_t at = b.size();
    if (r.start == kSparse) {
      b.push_back(0x04);
      Put(b, at + 1, r.length, 4);
    } else {
      b.push_back(0x44);
      Put(b, at + 1, r.length, 4);
      Put(b, at + 5, static_cast<std::uint64_t>(static_cast<std::int64_t>(r.start) - previous), 4);
      previous = static_cast<std::int64_t>(r.start);
    }
  }
  b.push_back(0);
  return b;
}

inline Bytes Resident(std::uint32_t type, std::u16string_view name, const Bytes& value, std::uint16_t id = 0) {
  const std::size_t nameAt = 24;
  const std::size_t valueAt = Round8(nameAt + 2 * name.size());
  Bytes a(Round8(valueAt + value.size()), 0);
  Put(a, 0, type, 4);
  Put(a, 4, a.size(), 4);
  a[8] = 0;
  a[9] = static_cast<std::uint8_t>(name.size());
  Put(a, 10, nameAt, 2);
  Put(a, 14, id, 2);
  Put(a, 16, value.size(), 4);
  Put(a, 20, valueAt, 2);
  PutName(a, nameAt, name);
  std::copy(value.begin(), value.end(), a.begin() + valueAt);
  return a;
}

// The header fields of a non-resident attribute that NonResident builds.
struct NonResidentAttributeFixture {
  std::uint32_t type = 0x80;
  std::u16string_view name;
  std::uint64_t lowest = 0;
  std::uint64_t highest = kNoVcn;
  Bytes runs{0};
  std::uint64_t allocated = 0, dataSize = 0, initialized = 0;
  std::uint16_t id = 0;
};
inline Bytes NonResident(const NonResidentAttributeFixture& s) {
  const std::size_t nameAt = 64;
  const std::size_t runsAt = Round8(nameAt + 2 * s.name.size());
  Bytes a(Round8(runsAt + s.runs.size()), 0);
  Put(a, 0, s.type, 4);
  Put(a, 4, a.size(), 4);
  a[8] = 1;
  a[9] = static_cast<std::uint8_t>(s.name.size());
  Put(a, 10, nameAt, 2);
  Put(a, 14, s.id, 2);
  Put(a, 16, s.lowest, 8);
  Put(a, 24, s.highest, 8);
  Put(a, 32, runsAt, 2);
  Put(a, 40, s.allocated, 8);
  Put(a, 48, s.dataSize, 8);
  Put(a, 56, s.initialized, 8);
  PutName(a, nameAt, s.name);
  std::copy(s.runs.begin(), s.runs.end(), a.begin() + runsAt);
  return a;
}

// A file-name value.
inline Bytes FileNameValue(std::uint64_t parent, std::u16string_view name, std::uint8_t nameSpace = 1,
                           std::uint32_t attributes = 0x20, std::uint64_t realSize = 0) {
  Bytes v(66 + 2 * name.size(), 0);
  Put(v, 0, parent, 8);
  Put(v, 40, realSize, 8);
  Put(v, 48, realSize, 8);
  Put(v, 56, attributes, 4);
  v[64] = static_cast<std::uint8_t>(name.size());
  v[65] = nameSpace;
  PutName(v, 66, name);
  return v;
}

inline Bytes AttributeListEntry(std::uint32_t type, std::uint64_t lowest, std::uint64_t reference,
                                std::u16string_view name = u"", std::uint16_t id = 0) {
  Bytes e(Round8(26 + 2 * name.size()), 0);
  Put(e, 0, type, 4);
  Put(e, 4, e.size(), 2);
  e[6] = static_cast<std::uint8_t>(name.size());
  e[7] = 26;
  Put(e, 8, lowest, 8);
  Put(e, 16, reference, 8);
  Put(e, 24, id, 2);
  PutName(e, 26, name);
  return e;
}

inline Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// The FILE record that BuildRecord builds: its header fields and attributes.
struct RecordFixture {
  std::uint32_t number = 0;
  std::uint16_t sequence = 1;
  std::uint16_t flags = 0x01;
  std::uint64_t base = 0;
  std::uint16_t usn = 0x0101;
  std::vector<Bytes> attributes;
};

// The record as it lies in memory once its update sequence is applied: the array holds the
// blocks' true last bytes, which Protect moves out to disk form.
inline Bytes BuildRecord(const RecordFixture& s, std::uint32_t size = 1024) {
  Bytes r(size, 0);
  std::memcpy(r.data(), "FILE", 4);
  const std::uint32_t count = size / 512 + 1;
  Put(r, 4, 48, 2);
  Put(r, 6, count, 2);
  Put(r, 16, s.sequence, 2);
  Put(r, 18, 1, 2);
  const std::size_t first = Round8(48 + 2 * count);
  Put(r, 20, first, 2);
  Put(r, 22, s.flags, 2);
  Put(r, 28, size, 4);
  Put(r, 32, s.base, 8);
  Put(r, 44, s.number, 4);
  Put(r, 48, s.usn, 2);
  std::size_t at = first;
  for (const Bytes& a : s.attributes) {
    std::copy(a.begin(), a.end(), r.begin() + at);
    at += a.size();
  }
  Put(r, at, 0xFFFFFFFF, 4);
  Put(r, 24, at + 8, 4);
  // Blocks' last bytes as the array will restore them.
  for (std::uint32_t k = 0; k + 1 < count; ++k) Put(r, 48 + 2 * (k + 1), Get(r, (k + 1) * 512 - 2, 2), 2);
  return r;
}

// The on-disk form of a record whose sequence array is at `at`: every block's last two bytes
// replaced by the update sequence number.
inline void Protect(std::span<std::uint8_t> r, std::size_t at) {
  // A test may have broken the offset on purpose: such a record goes out as it is.
  if (at + 2 * (r.size() / 512 + 1) > r.size()) return;
  const std::uint16_t usn = static_cast<std::uint16_t>(Get(r, at, 2));
  for (std::size_t k = 0; (k + 1) * 512 <= r.size(); ++k) {
    r[at + 2 * (k + 1)] = r[(k + 1) * 512 - 2];
    r[at + 2 * (k + 1) + 1] = r[(k + 1) * 512 - 1];
    r[(k + 1) * 512 - 2] = static_cast<std::uint8_t>(usn);
    r[(k + 1) * 512 - 1] = static_cast<std::uint8_t>(usn >> 8);
  }
}

// Index entries and blocks.
inline Bytes FileEntry(std::uint64_t reference, const Bytes& key, std::uint16_t flags = 0, std::uint64_t child = 0) {
  const bool hasChild = (flags & 1) != 0;
  Bytes e(Round8(16 + key.size()) + (hasChild ? 8 : 0), 0);
  Put(e, 0, reference, 8);
  Put(e, 8, e.size(), 2);
  Put(e, 10, key.size(), 2);
  Put(e, 12, flags, 2);
  std::copy(key.begin(), key.end(), e.begin() + 16);
  if (hasChild) Put(e, e.size() - 8, child, 8);
  return e;
}
inline Bytes EndEntry(std::uint16_t flags = 0x02, std::uint64_t child = 0) { return FileEntry(0, {}, flags, child); }

// An index header with its entries, entries at entriesOffset from the header.
inline Bytes IndexNode(const std::vector<Bytes>& entries, std::size_t entriesOffset, std::size_t allocated) {
  Bytes n(entriesOffset, 0);
  for (const Bytes& e : entries) n.insert(n.end(), e.begin(), e.end());
  Put(n, 0, entriesOffset, 4);
  Put(n, 4, n.size(), 4);
  Put(n, 8, allocated == 0 ? n.size() : allocated, 4);
  return n;
}

inline Bytes IndexRootValue(std::uint32_t recordBytes, std::uint8_t clustersPerRecord,
                            const std::vector<Bytes>& entries, bool large) {
  Bytes v(16, 0);
  Put(v, 0, 0x30, 4);
  Put(v, 4, 1, 4);
  Put(v, 8, recordBytes, 4);
  v[12] = clustersPerRecord;
  Bytes node = IndexNode(entries, 16, 0);
  node[12] = large ? 1 : 0;
  v.insert(v.end(), node.begin(), node.end());
  return v;
}

// An INDX record in memory form (fix-ups applied), array at 40, entries from 0x40.
inline Bytes IndexBlock(std::uint64_t vcn, const std::vector<Bytes>& entries, std::uint32_t size = 4096,
                        std::uint16_t usn = 0x0203) {
  Bytes b(size, 0);
  std::memcpy(b.data(), "INDX", 4);
  const std::uint32_t count = size / 512 + 1;
  Put(b, 4, 40, 2);
  Put(b, 6, count, 2);
  Put(b, 16, vcn, 8);
  Bytes node = IndexNode(entries, 0x40 - 24, size - 24);
  std::copy(node.begin(), node.end(), b.begin() + 24);
  Put(b, 40, usn, 2);
  for (std::uint32_t k = 0; k + 1 < count; ++k) Put(b, 40 + 2 * (k + 1), Get(b, (k + 1) * 512 - 2, 2), 2);
  return b;
}

// A partition in memory: 512-byte sectors, 4 KiB clusters, 1 KiB MFT records, 4 KiB index
// records; the MFT lies at kMftCluster for kMftRecords records.
class MemoryVolume : public clCustomDriveRead {
public:
  static constexpr std::uint32_t kClusters = 512;
  static constexpr std::uint32_t kClusterBytes = 4096;
  static constexpr std::uint64_t kMftCluster = 4;
  static constexpr std::uint32_t kMftRecords = 64;

  MemoryVolume() : disk(std::size_t{kClusters} * kClusterBytes, 0) {
    geometry.bytesPerSector = 512;
    geometry.clusterBytes = kClusterBytes;
    geometry.totalSectors = disk.size() / 512;
    geometry.firstCluster = 0;
    geometry.dataSector = 0;
    geometry.mftRecordBytes = 1024;
    geometry.indexRecordBytes = 4096;
    mftExtents.Allocate(1);
    mftExtents.Add(kMftCluster, kMftRecords * 1024 / kClusterBytes);
    mftExtents.byteLength = kMftRecords * 1024;
    mftRecordCount = kMftRecords;
  }

  bool ReadData(std::uint64_t sector, std::span<std::uint8_t> buffer, std::uint32_t count) override {
    ++reads;
    sectorsRead += count;
    if (failReads || (maxReadSectors != 0 && count > maxReadSectors)) return false;
    const std::uint64_t total = disk.size() / 512;
    if (sector > total || count > total - sector || buffer.size() < std::size_t{count} * 512) return false;
    std::memcpy(buffer.data(), disk.data() + sector * 512, std::size_t{count} * 512);
    return true;
  }

  std::uint8_t* Cluster(std::uint64_t c) { return disk.data() + c * kClusterBytes; }
  std::uint8_t* RecordAt(std::uint32_t number) { return Cluster(kMftCluster) + std::size_t{number} * 1024; }

  // Writes the record in its on-disk form.
  void PutRecord(const RecordFixture& s) { PutRecordBytes(s.number, BuildRecord(s)); }
  void PutRecordBytes(std::uint32_t number, Bytes r, bool protect = true) {
    if (protect) Protect(r, Get(r, 4, 2));
    std::memcpy(RecordAt(number), r.data(), r.size());
  }
  // Writes bytes at a cluster, index blocks protected first when asked.
  void PutBytes(std::uint64_t cluster, const Bytes& b) { std::memcpy(Cluster(cluster), b.data(), b.size()); }
  void PutIndexBlock(std::uint64_t cluster, Bytes b) {
    Protect(b, Get(b, 4, 2));
    PutBytes(cluster, b);
  }

  std::vector<std::uint8_t> disk;
  std::uint32_t reads = 0;
  std::uint64_t sectorsRead = 0;
  bool failReads = false;
  std::uint32_t maxReadSectors = 0;  // reads of more sectors fail; 0 = no limit
};

}  // namespace kvtest::ntfsb
