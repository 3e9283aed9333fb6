// FILE records over arbitrary bytes: record checks, the attribute walk, files with their
// attribute lists and extension records, run lists decoded, encoded back and decoded
// again, attribute extents over parts and the MFT's own layout. Nothing may read outside
// its buffers, loop, or accept a layout that does not hold together.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "engine/ntfs/ntfs_attribute.h"
#include "engine/ntfs/ntfs_loaded_file.h"
#include "engine/ntfs/ntfs_record.h"
#include "engine/ntfs/ntfs_result.h"
#include "engine/ntfs/ntfs_run_list.h"
#include "fuzz/engine/ntfs_fuzz_volume.h"

namespace {

using ntfsfuzz::Require;

bool IsResult(std::uint32_t r) {
  return r == NTFS_OK || r == NTFS_NO_MEMORY || r == NTFS_INVALID || r == NTFS_NOT_FOUND;
}

// An attribute whose runs are refused ends here without a failure. Once its runs are accepted,
// they must survive encoding and a second decoding, extent by extent. The work is done on a copy
// of the attribute's bytes, so the record being walked stays as it was read.
void RoundTrip(const NtfsAttribute& attribute, std::uint64_t volumeClusters) {
  ExtentList runs;
  const std::uint32_t r = DecodeRunList(attribute, volumeClusters, runs);
  Require(r == NTFS_OK || r == NTFS_INVALID);
  if (r != NTFS_OK) return;
  // Both VCNs are inclusive, hence the + 1: a part covering VCNs 0 to 9 must decode to 10
  // clusters.
  if (attribute.hasClusters()) Require(runs.totalClusters == attribute.highestVcn() + 1 - attribute.lowestVcn());
  // A sparse extent has no place on the volume, so only its length is checked.
  for (const Extent& e : runs.extents()) Require(e.length > 0 && (e.sparse() || e.start + e.length <= volumeClusters));
  // Encoded into room of its own, the runs must decode to themselves.
  std::vector<std::uint8_t> room(attribute.bytes().begin(), attribute.bytes().end());
  const NtfsAttribute copy = [&] {
    NtfsAttribute a;
    Require(NtfsAttribute::Parse(room, a));
    return a;
  }();
  // The length is computed before anything is written, because the new encoding may need more room
  // than the old one.
  const std::uint64_t length = EncodedAttributeLength(copy, runs);
  Require(length != 0);
  // The room only grows. Resizing may move the vector's storage, so after the encoding the
  // attribute is parsed afresh from room instead of going on with copy.
  room.resize(static_cast<std::size_t>(std::max<std::uint64_t>(length, room.size())), 0);
  const bool encoded = EncodeRunList(runs, room);
  Require(encoded);
  NtfsAttribute again;
  Require(NtfsAttribute::Parse(room, again));
  Require(again.length() == length);
  ExtentList back;
  Require(DecodeRunList(again, volumeClusters, back) == NTFS_OK);
  // The counts are compared first, so that the loop indexes both lists within their ends.
  Require(back.count() == runs.count());
  for (std::uint32_t i = 0; i < runs.count(); ++i) {
    Require(back[i].start == runs[i].start && back[i].length == runs[i].length);
  }
}

}  // namespace

// The first byte holds the options: bit 0 protects records given in memory form, bit 1 chooses
// 4096-byte records over 1024, and bit 2 has the MFT's layout loaded instead of keeping the single
// extent set by the constructor. The rest is the volume.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::uint8_t flags = data[0];
  ntfsfuzz::FuzzVolume source(data + 1, size - 1, (flags & 1) != 0, (flags & 2) != 0 ? 4096 : 1024);
  if ((flags & 4) != 0) {
    const std::uint32_t r = LoadMftExtents(source, 0);
    Require(IsResult(r));
    if (r != NTFS_OK) return 0;
    Require(source.mftRecordCount > 0 && source.mftExtents.count() > 0 && source.mftExtents[0].start == 0);
  }
  clNtfsVolume volume(source);
  const std::uint64_t clusters = volume.VolumeClusters();

  for (std::uint32_t k = 0; k < source.mftRecordCount; ++k) {
    RecordHolder record;
    const std::uint32_t read = ReadMftRecord(volume, k, record);
    Require(IsResult(read));
    if (read == NTFS_OK) {
      NtfsAttributeWalk walk(record.bytes());
      NtfsAttribute a;
      std::uint32_t steps = 0;
      while (walk.Next(a)) {
        // An attribute takes at least 16 bytes, so a 1024-byte record yields at most 64 of them. A
        // higher count means that the walk has stopped advancing.
        Require(++steps <= record.bytes().size() / 16);
        if (a.nonResident()) RoundTrip(a, clusters);
      }
    }
    LoadedFile file;
    const std::uint32_t loaded = LoadFile(volume, k, file);
    Require(IsResult(loaded));
    if (loaded != NTFS_OK) {
      // A failed load must leave nothing half filled behind.
      Require(file.attributes.empty() && file.extensions.empty());
      continue;
    }
    Require(file.extensions.size() == file.extensionReferences.size());
    std::set<std::pair<std::uint32_t, std::u16string>> seen;
    for (const LoadedAttribute& la : file.attributes) {
      // The bound is inclusive: with two extension records, 0, 1 and 2 are all valid.
      Require(la.record <= file.extensions.size());
      std::u16string name;
      const auto bytes = la.attribute.bytes();
      // The 16-bit value at byte 10 of the attribute is the offset of its name, in UTF-16 units.
      // With an offset of 64, character 3 is read at byte 70.
      for (std::uint32_t i = 0; i < la.attribute.nameLength(); ++i) {
        name += static_cast<char16_t>(le16(bytes, le16(bytes, 10) + 2 * i));
      }
      // An attribute split over several records appears once per part; the set reduces the parts
      // to one type and name, so the whole is checked once.
      seen.insert({la.attribute.type(), name});
    }
    for (const auto& [type, name] : seen) {
      ExtentList extents;
      const std::uint32_t r = AttributeExtents(file, type, name, 512, clusters, extents);
      Require(IsResult(r));
      if (r == NTFS_OK && extents.count() > 0) {
        // The part starting at VCN 0 carries the sizes of the whole attribute. With 512-byte
        // clusters, extents of 8 clusters in total must match an allocated size of 4096.
        const NtfsAttribute* first = FindPart(file, type, name, 0);
        Require(first != nullptr && extents.totalClusters * 512 == first->allocatedSize());
      }
      NtfsData value;
      Require(IsResult(ReadAttributeValue(volume, file, type, name, value)));
      // This is required after a failed read too, so a failure must also leave the two sizes
      // consistent.
      Require(value.size <= value.allocated);
    }
  }
  return 0;
}
