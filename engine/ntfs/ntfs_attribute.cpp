/*
 * Checks attributes of a FILE record once and then reads their fields in place. NtfsAttributeWalk
 * hands Parse the rest of the record's bytes in use, and steps on by the length Parse accepted;
 * the two find functions run that walk until something matches. Attributes are views into the
 * record's buffer, not copies, so they must not outlive it, and writing through them changes the
 * record. The accessors repeat none of Parse's checks, so they need an attribute that is valid and
 * of the matching form.
 */
#include "engine/ntfs/ntfs_attribute.h"

#include "base/byte_order.h"
#include "engine/ntfs/ntfs_layout.h"
#include "engine/ntfs/ntfs_result.h"

namespace a = ntfs::attr;

// out is cleared first and given its bytes last, so a false return leaves it invalid. The type is
// not judged here; the walk does that.
bool NtfsAttribute::Parse(std::span<std::uint8_t> from, NtfsAttribute& out) {
  out = NtfsAttribute{};
  if (from.size() < a::kCommonBytes) return false;
  const std::uint64_t length = le32(from, a::kLength);
  // The form byte is 0 or 1; the system refuses an attribute with any other.
  if (from[a::kNonResident] > 1) return false;
  const bool nonResident = from[a::kNonResident] != 0;
  const std::uint64_t header = nonResident ? a::kNonResidentBytes : a::kResidentBytes;
  if (length < header || length > from.size()) return false;
  const std::span<std::uint8_t> bytes = from.first(static_cast<std::size_t>(length));
  const std::uint64_t nameChars = bytes[a::kNameLength];
  // With no name the offset is ignored. A 4-character name at offset 64 ends at 64 + 2 * 4 = 72,
  // so a run list may start at 72 but not before.
  const std::uint64_t nameEnd = nameChars == 0 ? 0 : le16(bytes, a::kNameOffset) + 2 * nameChars;
  if (nameEnd > length) return false;
  if (nonResident) {
    // The name precedes the runs, which may be rewritten up to the attribute's end.
    const std::uint64_t runs = le16(bytes, a::kRunListOffset);
    if (runs < a::kNonResidentBytes || runs > length || nameEnd > runs) return false;
    const std::uint64_t lowest = le64(bytes, a::kLowestVcn);
    const std::uint64_t highest = le64(bytes, a::kHighestVcn);
    // An attribute without clusters has the all-ones mark as its highest VCN, and its lowest is
    // then not checked. Equal values are valid: they cover one cluster.
    if (highest != a::kNoClusters && (highest >= a::kVcnLimit || lowest > highest)) return false;
  } else {
    // Added in 64 bits: offset 24 with length 0xFFFFFFF0 would wrap to 8 in 32 bits and pass.
    if (std::uint64_t{le16(bytes, a::kValueOffset)} + le32(bytes, a::kValueLength) > length) return false;
  }
  out.bytes_ = bytes;
  return true;
}

std::uint32_t NtfsAttribute::type() const { return le32(bytes_, a::kType); }
bool NtfsAttribute::nonResident() const { return bytes_[a::kNonResident] != 0; }
std::uint16_t NtfsAttribute::flags() const { return le16(bytes_, a::kFlags); }
std::uint32_t NtfsAttribute::nameLength() const { return bytes_[a::kNameLength]; }

// Compares code units exactly, case included. An empty name matches only an unnamed attribute.
bool NtfsAttribute::NameIs(std::u16string_view name) const {
  if (name.size() != nameLength()) return false;
  const std::size_t at = le16(bytes_, a::kNameOffset);
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (le16(bytes_, at + 2 * i) != name[i]) return false;
  }
  return true;
}

std::span<std::uint8_t> NtfsAttribute::value() const {
  // Resident form only: in a non-resident attribute other fields occupy these offsets, and Parse
  // has not checked them as a value.
  return bytes_.subspan(le16(bytes_, a::kValueOffset), le32(bytes_, a::kValueLength));
}

std::uint64_t NtfsAttribute::lowestVcn() const { return le64(bytes_, a::kLowestVcn); }
std::uint64_t NtfsAttribute::highestVcn() const { return le64(bytes_, a::kHighestVcn); }
bool NtfsAttribute::hasClusters() const { return highestVcn() != a::kNoClusters; }
std::uint32_t NtfsAttribute::runListOffset() const { return le16(bytes_, a::kRunListOffset); }
// Reaches to the attribute's end, so it can include bytes after the runs' own terminator; it is
// empty when the offset equals the length.
std::span<const std::uint8_t> NtfsAttribute::runList() const { return bytes_.subspan(runListOffset()); }
std::uint64_t NtfsAttribute::allocatedSize() const { return le64(bytes_, a::kAllocatedSize); }
std::uint64_t NtfsAttribute::dataSize() const { return le64(bytes_, a::kDataSize); }
std::uint64_t NtfsAttribute::initializedSize() const { return le64(bytes_, a::kInitializedSize); }

// The result starts as invalid and only the end marker changes it, so a walk that stops for
// another reason reports a broken record.
NtfsAttributeWalk::NtfsAttributeWalk(std::span<std::uint8_t> record) : record_(record), result_(NTFS_INVALID) {
  if (record.size() < ntfs::mft::kBytesInUse + 4) {
    done_ = true;
    return;
  }
  end_ = le32(record, ntfs::mft::kBytesInUse);
  offset_ = le16(record, ntfs::mft::kFirstAttribute);
  // From here on offset_ never exceeds end_, which keeps end_ - offset_ in Next from wrapping.
  if (end_ > record.size() || offset_ > end_) done_ = true;
}

bool NtfsAttributeWalk::Next(NtfsAttribute& out) {
  out = NtfsAttribute{};
  if (done_) return false;
  // A record without its end marker inside the bytes in use does not walk.
  if (end_ - offset_ < 4) {
    done_ = true;
    return false;
  }
  // Tested before the type checks, which the end marker would fail.
  if (le32(record_, offset_) == a::kEnd) {
    done_ = true;
    result_ = NTFS_OK;
    return false;
  }
  // The system finds attributes by walking the sorted list: one out of order, or of no
  // type at all, is a record it cannot read, and copying it would hand it one.
  const std::uint32_t type = le32(record_, offset_);
  // Equal types may follow each other, as with several data streams: 0x30, 0x80, 0x80 walks, while
  // 0x80 followed by 0x30 stops.
  if (type == 0 || type % a::kTypeStep != 0 || type < lastType_ ||
      !NtfsAttribute::Parse(record_.subspan(offset_, end_ - offset_), out)) {
    out = NtfsAttribute{};
    done_ = true;
    return false;
  }
  lastType_ = type;
  offset_ += out.length();  // at least a header's length: the walk always advances
  return true;
}

std::uint32_t FindNonResident(std::span<std::uint8_t> record, std::uint32_t type, std::u16string_view name,
                              NtfsAttribute& out) {
  NtfsAttributeWalk walk(record);
  while (walk.Next(out)) {
    // The form is tested before the VCN, which only a non-resident attribute has. VCN 0 selects
    // the first piece of an attribute split over several records.
    if (out.type() == type && out.nonResident() && out.lowestVcn() == 0 && out.NameIs(name)) return NTFS_OK;
  }
  out = NtfsAttribute{};
  // Not found is reported only if the whole record walked. A match returns at once, so damage
  // after it goes unnoticed.
  return walk.result() == NTFS_OK ? NTFS_NOT_FOUND : NTFS_INVALID;
}

std::uint32_t FindFirstAttribute(std::span<std::uint8_t> record, std::uint32_t type, NtfsAttribute& out) {
  NtfsAttributeWalk walk(record);
  while (walk.Next(out)) {
    if (out.type() == type) return NTFS_OK;
  }
  out = NtfsAttribute{};
  return walk.result() == NTFS_OK ? NTFS_NOT_FOUND : NTFS_INVALID;
}
