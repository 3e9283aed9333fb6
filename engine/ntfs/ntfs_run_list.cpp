/*
 * Converts between the packed run list of a non-resident attribute and an ExtentList. Decoding
 * walks the runs twice, first to validate and count them, then to fill a list allocated to that
 * count. Encoding also makes two passes over the same ForEachRun, one to measure and one to write,
 * so the room is checked before any byte changes. Both directions keep a running start cluster
 * that sparse runs do not move, and they must agree on that.
 */
#include "engine/ntfs/ntfs_run_list.h"

#include <algorithm>
#include <limits>

#include "base/byte_order.h"
#include "engine/ntfs/ntfs_layout.h"
#include "engine/ntfs/ntfs_result.h"

namespace {

namespace a = ntfs::attr;
constexpr std::uint64_t kMaxSigned = std::numeric_limits<std::int64_t>::max();
constexpr std::uint32_t kMaxFieldBytes = 8;

// Little-endian and sign-extended from the last byte read: the single byte F0 gives -16. n must be
// at least 1, since the sign is taken from byte n - 1; at 8 the extension is skipped because a
// shift by 64 is undefined.
std::int64_t ReadSigned(std::span<const std::uint8_t> b, std::size_t at, std::uint32_t n) {
  std::uint64_t v = 0;
  for (std::uint32_t i = 0; i < n; ++i) v |= std::uint64_t{b[at + i]} << (8 * i);
  if (n < 8 && (b[at + n - 1] & 0x80) != 0) v |= ~std::uint64_t{0} << (8 * n);
  return static_cast<std::int64_t>(v);
}

// start + delta when it stays within [0, limit]; false otherwise. start <= limit.
bool MoveStart(std::uint64_t start, std::int64_t delta, std::uint64_t limit, std::uint64_t& out) {
  if (delta < 0) {
    // Adding 1 before negating avoids overflow for the lowest 64-bit value; for -16 this gives 15
    // + 1 = 16.
    const std::uint64_t back = static_cast<std::uint64_t>(-(delta + 1)) + 1;
    if (back > start) return false;
    out = start - back;
  } else {
    if (static_cast<std::uint64_t>(delta) > limit - start) return false;
    out = start + static_cast<std::uint64_t>(delta);
  }
  return true;
}

// One pass over the runs; adds them to `out` when it is given.
std::uint32_t WalkRuns(const NtfsAttribute& attribute, std::uint64_t volumeClusters, std::uint32_t& count,
                       ExtentList* out) {
  const std::span<const std::uint8_t> runs = attribute.runList();
  const std::uint64_t end = attribute.highestVcn() + 1;  // Parse bounded it below 2^48
  std::uint64_t vcn = attribute.lowestVcn();
  // Offsets are relative to the previous non-sparse run, and the first one is relative to cluster
  // 0.
  std::uint64_t start = 0;
  std::size_t pos = 0;
  count = 0;
  for (;;) {
    if (pos >= runs.size()) return NTFS_INVALID;  // no terminator inside the attribute
    const std::uint8_t h = runs[pos];
    if (h == 0) break;
    // The low nibble counts length bytes and the high nibble offset bytes: 0x21 is followed by one
    // length byte and two offset bytes.
    const std::uint32_t lengthBytes = h & 0x0F;
    const std::uint32_t offsetBytes = h >> 4;
    if (lengthBytes == 0 || lengthBytes > kMaxFieldBytes || offsetBytes > kMaxFieldBytes) return NTFS_INVALID;
    if (1 + lengthBytes + offsetBytes > runs.size() - pos) return NTFS_INVALID;
    const std::int64_t length = ReadSigned(runs, pos + 1, lengthBytes);
    // Bounding each run by what remains keeps vcn from passing end, so the subtraction does not
    // wrap on the next run.
    if (length <= 0 || static_cast<std::uint64_t>(length) > end - vcn) return NTFS_INVALID;
    const std::uint64_t clusters = static_cast<std::uint64_t>(length);
    std::uint64_t at = kSparseStart;
    // No offset bytes means a sparse run: it keeps kSparseStart, and start stays put for the next
    // delta.
    if (offsetBytes > 0) {
      if (!MoveStart(start, ReadSigned(runs, pos + 1 + lengthBytes, offsetBytes), volumeClusters, at)) {
        return NTFS_INVALID;
      }
      // MoveStart left at no higher than volumeClusters, so this cannot wrap, and the whole run
      // ends inside the volume.
      if (clusters > volumeClusters - at) return NTFS_INVALID;
      start = at;
    }
    if (out != nullptr && !out->Add(at, clusters)) return NTFS_INVALID;
    vcn += clusters;
    ++count;
    pos += 1 + lengthBytes + offsetBytes;
  }
  // The runs must cover the attribute's range exactly; a terminator that comes early is as invalid
  // as an overrun.
  return vcn == end ? NTFS_OK : NTFS_INVALID;
}

}  // namespace

std::uint32_t DecodeRunList(const NtfsAttribute& attribute, std::uint64_t volumeClusters, ExtentList& out) {
  out.Clear();
  if (!attribute.valid() || !attribute.nonResident()) return NTFS_INVALID;
  // Without clusters there are no runs to walk, so the result is an empty list that still carries
  // the data size.
  if (!attribute.hasClusters()) {
    if (!out.Allocate(0)) return NTFS_NO_MEMORY;
    out.byteLength = attribute.dataSize();
    return NTFS_OK;
  }
  std::uint32_t count = 0;
  std::uint32_t result = WalkRuns(attribute, volumeClusters, count, nullptr);
  if (result != NTFS_OK) return result;
  if (!out.Allocate(count)) return NTFS_NO_MEMORY;
  result = WalkRuns(attribute, volumeClusters, count, &out);
  if (result != NTFS_OK) {
    out.Clear();
    return result;
  }
  out.byteLength = attribute.dataSize();
  return NTFS_OK;
}

// Finds the fewest bytes that still read back with the right sign: 127 takes one, 128 takes two
// (80 00), -128 takes one (80) and -129 takes two (7F FF).
SignedBytes EncodeSignedMinimal(std::int64_t value) {
  SignedBytes s;
  const std::uint64_t v = static_cast<std::uint64_t>(value);
  for (int i = 0; i < 8; ++i) s.bytes[i] = static_cast<std::uint8_t>(v >> (8 * i));
  std::uint8_t n = 8;
  if (value >= 0) {
    while (n > 1 && s.bytes[n - 1] == 0x00) --n;
    // A full 8-byte positive value has its top bit clear, so there is always room.
    if ((s.bytes[n - 1] & 0x80) != 0) s.bytes[n++] = 0x00;
  } else {
    while (n > 1 && s.bytes[n - 1] == 0xFF) --n;
    // Eight bytes of a negative value have the top bit set, so this never writes past the array.
    if ((s.bytes[n - 1] & 0x80) == 0) s.bytes[n++] = 0xFF;
  }
  s.count = n;
  return s;
}

namespace {

// Calls emit(header, length bytes, offset bytes) per extent; false when one cannot be encoded.
template <class Emit>
bool ForEachRun(const ExtentList& extents, Emit emit) {
  std::uint64_t previous = 0;
  for (const Extent& e : extents.extents()) {
    if (e.length == 0 || e.length > kMaxSigned) return false;
    const SignedBytes length = EncodeSignedMinimal(static_cast<std::int64_t>(e.length));
    SignedBytes offset;
    if (!e.sparse()) {
      if (e.start > kMaxSigned) return false;
      // Both below 2^63: the difference fits a signed 64-bit value.
      offset = EncodeSignedMinimal(static_cast<std::int64_t>(e.start) - static_cast<std::int64_t>(previous));
      previous = e.start;
    }
    // The same nibble layout WalkRuns reads: two length bytes and three offset bytes give 0x32.
    emit(static_cast<std::uint8_t>((offset.count << 4) | length.count), length, offset);
  }
  return true;
}

std::uint64_t RoundToAttribute(std::uint64_t bytes) { return (bytes + a::kAlign - 1) & ~std::uint64_t{a::kAlign - 1}; }

}  // namespace

std::uint64_t RunListBytes(const ExtentList& extents) {
  // Starts at 1 for the terminator, so an empty list gives 1 and 0 is left to mean that an extent
  // cannot be encoded.
  std::uint64_t total = 1;
  const bool ok = ForEachRun(extents, [&](std::uint8_t, const SignedBytes& l, const SignedBytes& o) {
    total += 1 + l.count + o.count;
  });
  return ok ? total : 0;
}

std::uint64_t EncodedAttributeLength(const NtfsAttribute& attribute, const ExtentList& extents) {
  if (!attribute.valid() || !attribute.nonResident()) return 0;
  const std::uint64_t runs = RunListBytes(extents);
  return runs == 0 ? 0 : RoundToAttribute(attribute.runListOffset() + runs);
}

// The room must already hold a parseable non-resident attribute, whose header says where the runs
// go. Only the runs, the padding and the length field are written; the cluster range and sizes are
// left to the caller.
bool EncodeRunList(const ExtentList& extents, std::span<std::uint8_t> room) {
  NtfsAttribute attribute;
  if (!NtfsAttribute::Parse(room, attribute) || !attribute.nonResident()) return false;
  const std::uint64_t length = EncodedAttributeLength(attribute, extents);
  if (length == 0 || length > room.size() || length > std::numeric_limits<std::uint32_t>::max()) return false;
  std::size_t pos = attribute.runListOffset();
  // The result can be ignored, as measuring the length already ran the same walk successfully.
  ForEachRun(extents, [&](std::uint8_t header, const SignedBytes& l, const SignedBytes& o) {
    room[pos++] = header;
    pos = std::copy_n(l.bytes.begin(), l.count, room.begin() + pos) - room.begin();
    pos = std::copy_n(o.bytes.begin(), o.count, room.begin() + pos) - room.begin();
  });
  // Writes the terminator and the padding up to the aligned length in one go.
  std::fill(room.begin() + pos, room.begin() + static_cast<std::size_t>(length), std::uint8_t{0});
  put32(room, a::kLength, static_cast<std::uint32_t>(length));
  return true;
}

bool RemapToSingleRun(std::span<std::uint8_t> room, std::uint32_t clusterBytes, std::uint64_t startCluster,
                      std::uint64_t byteSize) {
  if (clusterBytes == 0) return false;
  // Rounds up without adding to byteSize, which could overflow: 10000 bytes in 4096-byte clusters
  // make 3.
  const std::uint64_t clusters = byteSize / clusterBytes + (byteSize % clusterBytes != 0 ? 1 : 0);
  if (clusters > a::kVcnLimit || clusters > std::numeric_limits<std::uint64_t>::max() / clusterBytes) return false;
  ExtentList run;
  if (!run.Allocate(1)) return false;
  if (clusters > 0 && !run.Add(startCluster, clusters)) return false;
  if (!EncodeRunList(run, room)) return false;
  // The header fields change only after the runs were encoded, so a failure above leaves them as
  // they were.
  put64(room, a::kLowestVcn, 0);
  put64(room, a::kHighestVcn, clusters - 1);  // all ones without clusters
  put64(room, a::kAllocatedSize, clusters * clusterBytes);
  put64(room, a::kDataSize, byteSize);
  // An initialized size of zero is kept, so data marked as wholly uninitialized stays that way.
  if (le64(room, a::kInitializedSize) != 0) put64(room, a::kInitializedSize, byteSize);
  return true;
}
