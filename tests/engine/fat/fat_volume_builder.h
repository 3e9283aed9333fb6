/*
 * Lays out a FAT12, FAT16 or FAT32 volume on a disk in memory, then lets a test add to it piece by
 * piece. The constructor sizes the two FATs and writes the boot area and the first FAT entries.
 * After that, files and directories take clusters from a counter that only moves forward, and are
 * linked in by 32-byte entries appended to their parent. A parent is named by its first cluster,
 * so a directory must be made before its children. FAT values and raw entries can also be set by
 * hand, which gives a test its irregular layouts.
 */
#pragma once
// Small FAT volumes laid out byte by byte on a sparse disk, for what the system's tools
// cannot make: 28-bit FAT32 entries with their top bits set, orphan long-name pieces,
// entries past the end mark, reserved areas of any size. Written from the on-disk format
// alone, apart from the code under test.
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "base/byte_order.h"
#include "tests/engine/volume/boot_sector_builder.h"
#include "tests/support/memory_disk.h"

namespace kvtest {

struct FatLayout {
  // 12, 16 or 32, not checked against the cluster count from which FAT readers work out the width.
  // The defaults give 8095 data clusters, inside the FAT16 range of 4085 to 65524.
  int bits = 16;
  std::uint64_t totalSectors = 8192;
  std::uint32_t sectorsPerCluster = 1;
  std::uint32_t reservedSectors = 1;
  std::uint32_t rootEntries = 512;  // FAT12/16
  std::uint8_t media = 0xF8;
};

class FatVolumeBuilder {
public:
  static constexpr std::uint32_t kSector = 512;

  FatVolumeBuilder(MemoryDisk& disk, std::uint64_t start, const FatLayout& layout)
      : start(start), layout(layout), disk_(disk) {
    rootSectors = layout.bits == 32 ? 0 : (layout.rootEntries * 32 + kSector - 1) / kSector;
    fatSectors = 1;
    // The FAT's size depends on the cluster count and the cluster count on the FAT's size, so the
    // FAT grows until it covers its clusters. With 40960 sectors, 4 per cluster, 1 reserved and 32
    // for the root, one FAT sector leaves 10231 clusters, which need 40; with 40 there are 10211,
    // which still need 40, and the loop ends. The total must exceed the fixed areas, as the
    // subtraction is unsigned.
    for (;;) {
      const std::uint64_t clusters =
          (layout.totalSectors - layout.reservedSectors - 2 * fatSectors - rootSectors) / layout.sectorsPerCluster;
      const std::uint64_t bytes = ((clusters + 2) * layout.bits + 7) / 8;
      const auto need = static_cast<std::uint32_t>((bytes + kSector - 1) / kSector);
      if (need <= fatSectors) break;
      fatSectors = need;
    }
    dataSector = layout.reservedSectors + 2 * fatSectors + rootSectors;
    dataClusters = static_cast<std::uint32_t>((layout.totalSectors - dataSector) / layout.sectorsPerCluster);
    WriteBoot();
    const std::uint32_t mask = Mask();
    SetFat(0, (mask & ~0xFFu) | layout.media);
    SetFat(1, mask);
    // WriteBoot has already named cluster 2 as the root, so this must be the first allocation.
    if (layout.bits == 32) rootCluster = Allocate(1);
  }

  std::uint32_t Mask() const { return layout.bits == 12 ? 0xFFF : layout.bits == 16 ? 0xFFFF : 0x0FFFFFFF; }
  std::uint32_t ClusterBytes() const { return layout.sectorsPerCluster * kSector; }
  std::uint32_t Root() const { return rootCluster; }  // 0: the fixed root of FAT12/16
  // An offset from the start of the disk, not of the volume. Data clusters are numbered from 2,
  // and a smaller number would wrap around.
  std::uint64_t ByteOfCluster(std::uint32_t cluster) const {
    return (start + dataSector) * kSector + std::uint64_t{cluster - 2} * ClusterBytes();
  }

  // Both FATs; FAT32 values are stored as given, top bits included.
  void SetFat(std::uint32_t k, std::uint32_t value) {
    for (std::uint32_t copy = 0; copy < 2; ++copy) {
      const std::uint64_t fat = (start + layout.reservedSectors + copy * fatSectors) * kSector;
      if (layout.bits == 12) {
        const std::uint64_t at = fat + k * 3 / 2;
        const std::vector<std::uint8_t> b = disk_.Bytes(at, 2);
        const std::uint32_t word = b[0] | (b[1] << 8);
        // Two 12-bit entries share three bytes, so the neighbour's four bits in this word must be
        // kept. Entry 3 starts at byte 4 and takes the upper 12 bits; entry 2 starts at byte 3 and
        // takes the lower 12.
        const std::uint32_t v = (k & 1) != 0 ? (word & 0x000F) | ((value & 0xFFF) << 4) : (word & 0xF000) | (value & 0xFFF);
        disk_.PutBytes(at, {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)});
      } else {
        const std::size_t width = layout.bits / 8;
        std::vector<std::uint8_t> b(width);
        for (std::size_t i = 0; i < width; ++i) b[i] = static_cast<std::uint8_t>(value >> (8 * i));
        disk_.PutBytes(fat + std::uint64_t{k} * width, b);
      }
    }
  }
  // Reads the first FAT only and leaves the top four bits of a FAT32 entry in place; Chain masks
  // them off.
  std::uint32_t Fat(std::uint32_t k) const {
    const std::uint64_t fat = (start + layout.reservedSectors) * kSector;
    if (layout.bits == 12) {
      const std::vector<std::uint8_t> b = disk_.Bytes(fat + k * 3 / 2, 2);
      const std::uint32_t word = b[0] | (b[1] << 8);
      return (k & 1) != 0 ? word >> 4 : word & 0xFFF;
    }
    const std::size_t width = layout.bits / 8;
    const std::vector<std::uint8_t> b = disk_.Bytes(fat + std::uint64_t{k} * width, width);
    std::uint32_t v = 0;
    for (std::size_t i = width; i-- > 0;) v = (v << 8) | b[i];
    return v;
  }

  // n clusters chained in a row from the next free one.
  std::uint32_t Allocate(std::uint32_t n) {
    // Clusters are never given back, and nothing checks that they lie within dataClusters.
    // Allocate(3) with 5 next links 5 to 6, 6 to 7, and ends the chain at 7.
    const std::uint32_t first = nextFree;
    for (std::uint32_t i = 0; i < n; ++i) SetFat(first + i, i + 1 < n ? first + i + 1 : Mask());
    nextFree += n;
    return first;
  }
  // The chain's clusters in order, masked as readers see them.
  std::vector<std::uint32_t> Chain(std::uint32_t first) const {
    std::vector<std::uint32_t> out;
    std::uint32_t c = first;
    // Starting at 0 gives an empty chain, and a link to a free or out-of-range cluster ends it.
    // The size limit stops a chain that loops back on itself.
    while (c >= 2 && c < dataClusters + 2 && out.size() <= dataClusters) {
      out.push_back(c);
      const std::uint32_t next = Fat(c) & Mask();
      if (next >= Mask() - 7) break;
      c = next;
    }
    return out;
  }
  // Follows the chain as the FAT now has it, so links changed with SetFat count. Bytes beyond the
  // chain's end are dropped, and the unused tail of the last cluster is left as it was.
  void WriteData(std::uint32_t first, const std::vector<std::uint8_t>& bytes) {
    const std::vector<std::uint32_t> chain = Chain(first);
    for (std::size_t i = 0; i < chain.size() && i * ClusterBytes() < bytes.size(); ++i) {
      const std::size_t from = i * ClusterBytes();
      const std::size_t n = std::min<std::size_t>(ClusterBytes(), bytes.size() - from);
      disk_.PutBytes(ByteOfCluster(chain[i]), std::vector<std::uint8_t>(bytes.begin() + from, bytes.begin() + from + n));
    }
  }

  static std::vector<std::uint8_t> Short(const char* name11, std::uint8_t attributes, std::uint32_t cluster,
                                         std::uint32_t size, std::uint8_t caseFlags = 0) {
    std::vector<std::uint8_t> e(32, 0);
    // The name must be in its on-disk form: 11 characters padded with spaces, without a dot.
    std::memcpy(e.data(), name11, 11);
    e[11] = attributes;
    e[12] = caseFlags;
    put16(e, 14, 0x6000);  // a creation time, so times are seen to travel
    put16(e, 16, 0x3A21);
    put16(e, 20, static_cast<std::uint16_t>(cluster >> 16));
    put16(e, 22, 0x7BCD);
    put16(e, 24, 0x3A22);
    put16(e, 26, static_cast<std::uint16_t>(cluster));
    put32(e, 28, size);
    return e;
  }
  // The long-name pieces of name for the short entry name11, in on-disk order.
  static std::vector<std::vector<std::uint8_t>> Long(const std::u16string& name, const char* name11) {
    std::uint8_t sum = 0;
    // Rotates the sum right by one bit before adding each byte; the result ties the pieces to
    // their short entry.
    for (int i = 0; i < 11; ++i) sum = static_cast<std::uint8_t>(((sum & 1) << 7) + (sum >> 1) + static_cast<std::uint8_t>(name11[i]));
    const std::size_t pieces = (name.size() + 12) / 13;
    std::vector<std::vector<std::uint8_t>> out;
    // The last piece comes first on disk and carries the 0x40 mark. A name of 20 characters gives
    // two pieces, numbered 0x42 and then 0x01.
    for (std::size_t p = pieces; p-- > 0;) {
      std::vector<std::uint8_t> e(32, 0);
      e[0] = static_cast<std::uint8_t>((p + 1) | (p + 1 == pieces ? 0x40 : 0));
      e[11] = 0x0F;
      e[13] = sum;
      static constexpr std::size_t kAt[13] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};
      for (std::size_t i = 0; i < 13; ++i) {
        const std::size_t k = p * 13 + i;
        // One zero ends the name and 0xFFFF fills the rest; a name of exactly 13 characters fills
        // its piece and gets neither.
        const std::uint16_t c = k < name.size() ? name[k] : k == name.size() ? 0 : 0xFFFF;
        put16(e, kAt[i], c);
      }
      out.push_back(e);
    }
    return out;
  }

  // Appends an entry to a directory (0 = the fixed root).
  void AddEntry(std::uint32_t directory, const std::vector<std::uint8_t>& entry) {
    const std::uint32_t index = entries_[directory]++;
    std::uint64_t at = 0;
    // On FAT32 pass Root() rather than 0: both lead to cluster 2 there, but their entries are
    // counted apart and would overwrite each other. The fixed root is not checked against
    // rootEntries.
    if (directory == 0) {
      at = (start + layout.reservedSectors + 2 * fatSectors) * kSector + std::uint64_t{index} * 32;
    } else {
      const std::vector<std::uint32_t> chain = Chain(directory);
      const std::uint32_t perCluster = ClusterBytes() / 32;
      // With 512-byte clusters, index 20 is entry 4 of the second cluster. A full directory is not
      // extended; at() throws.
      at = ByteOfCluster(chain.at(index / perCluster)) + std::uint64_t{index % perCluster} * 32;
    }
    disk_.PutBytes(at, entry);
  }
  void AddGroup(std::uint32_t directory, const std::u16string& longName, const std::vector<std::uint8_t>& shortEntry) {
    if (!longName.empty()) {
      for (const auto& piece : Long(longName, reinterpret_cast<const char*>(shortEntry.data()))) AddEntry(directory, piece);
    }
    AddEntry(directory, shortEntry);
  }
  std::uint32_t AddFile(std::uint32_t directory, const char* name11, const std::vector<std::uint8_t>& bytes,
                        const std::u16string& longName = u"") {
    const std::uint32_t clusters = static_cast<std::uint32_t>((bytes.size() + ClusterBytes() - 1) / ClusterBytes());
    // An empty file owns no cluster, and its entry stores 0 as the first one.
    const std::uint32_t first = clusters == 0 ? 0 : Allocate(clusters);
    if (first != 0) WriteData(first, bytes);
    AddGroup(directory, longName, Short(name11, 0x20, first, static_cast<std::uint32_t>(bytes.size())));
    return first;
  }
  std::uint32_t MakeDirectory(std::uint32_t parent, const char* name11, const std::u16string& longName = u"",
                              std::uint32_t clusters = 1, bool dotEntries = true) {
    const std::uint32_t self = Allocate(clusters);
    // A zero first byte marks the end of a directory, so old contents must go before entries are
    // added. One write covers all the clusters because Allocate takes them in a row.
    disk_.PutBytes(ByteOfCluster(self), std::vector<std::uint8_t>(std::size_t{clusters} * ClusterBytes(), 0));
    if (dotEntries) {
      AddEntry(self, Short(".          ", 0x10, self, 0));
      // By FAT convention a parent that is the root is stored as 0, even on FAT32, where the root
      // has a cluster number.
      AddEntry(self, Short("..         ", 0x10, parent == rootCluster ? 0 : parent, 0));
    }
    AddGroup(parent, longName, Short(name11, 0x10, self, 0));
    return self;
  }

  static std::vector<std::uint8_t> Pattern(std::size_t size, std::uint8_t seed) {
    std::vector<std::uint8_t> b(size);
    // The last term makes neighbouring sectors differ, since the rest repeats every 256 bytes:
    // with seed 0, byte 0 is 0 and byte 512 is 1.
    for (std::size_t i = 0; i < size; ++i) b[i] = static_cast<std::uint8_t>(seed + i * 31 + (i >> 9));
    return b;
  }

  std::uint64_t start;
  FatLayout layout;
  std::uint32_t fatSectors = 0, rootSectors = 0, dataSector = 0, dataClusters = 0;
  std::uint32_t rootCluster = 0;
  std::uint32_t nextFree = 2;

private:
  void WriteBoot() {
    FatBootFields f;
    f.sectorsPerCluster = static_cast<std::uint8_t>(layout.sectorsPerCluster);
    f.reservedSectors = static_cast<std::uint16_t>(layout.reservedSectors);
    f.rootEntries = static_cast<std::uint16_t>(layout.bits == 32 ? 0 : layout.rootEntries);
    f.fatSectors = fatSectors;
    f.rootCluster = 2;
    const bool fat32 = layout.bits == 32;
    std::vector<std::uint8_t> boot = FatBoot(f, fat32 ? "FAT32   " : layout.bits == 16 ? "FAT16   " : "FAT12   ", fat32);
    boot[21] = layout.media;
    if (!fat32 && layout.totalSectors <= 0xFFFF) {
      put16(boot, 19, static_cast<std::uint16_t>(layout.totalSectors));
    } else {
      put32(boot, 32, static_cast<std::uint32_t>(layout.totalSectors));
    }
    if (!fat32) boot[38] = 0x29;
    std::vector<std::uint8_t> area(std::size_t{layout.reservedSectors} * kSector, 0);
    if (fat32) {
      boot[66] = 0x29;
      // The information sector and the backup boot sector are written only where the reserved area
      // has room for them, at sectors 1 and 6.
      if (layout.reservedSectors > 1) {
        put16(boot, 48, 1);
        std::uint8_t* info = area.data() + kSector;
        std::memcpy(info, "RRaA", 4);
        std::memcpy(info + 484, "rrAa", 4);
        put32({info, kSector}, 488, 1234);  // a stale free count the clone must not keep
        put32({info, kSector}, 492, 77);
        info[510] = 0x55, info[511] = 0xAA;
      }
      if (layout.reservedSectors > 6) put16(boot, 50, 6);
    }
    // Copied only now, when every field is set, so that the backup matches the main boot sector.
    std::memcpy(area.data(), boot.data(), kSector);
    if (fat32 && layout.reservedSectors > 6) std::memcpy(area.data() + 6 * kSector, boot.data(), kSector);
    disk_.Put(start, area.data(), layout.reservedSectors);
  }

  MemoryDisk& disk_;
  // Entries appended so far, by the directory's first cluster; this is the next free slot.
  std::map<std::uint32_t, std::uint32_t> entries_;
};

}  // namespace kvtest
