#pragma once
// One attribute of a FILE record, and the walk over a record's attributes. Every field
// that places something (name, value, run list) is checked to lie inside the attribute,
// and the attribute inside its record's bytes in use, before anything is read from it.
#include <cstdint>
#include <span>
#include <string_view>

class NtfsAttribute {
public:
  NtfsAttribute() = default;
  // The attribute at the start of `from` (which ends with the record's bytes in use).
  // false when its header, name, value or run list does not fit (a name must end before
  // the run list), or its VCN range is impossible.
  static bool Parse(std::span<std::uint8_t> from, NtfsAttribute& out);

  bool valid() const { return !bytes_.empty(); }
  std::span<std::uint8_t> bytes() const { return bytes_; }  // exactly its length
  std::uint32_t type() const;
  std::uint32_t length() const { return static_cast<std::uint32_t>(bytes_.size()); }
  bool nonResident() const;
  std::uint16_t flags() const;
  std::uint32_t nameLength() const;  // characters
  bool NameIs(std::u16string_view name) const;

  // Resident attributes.
  std::span<std::uint8_t> value() const;

  // Non-resident attributes.
  std::uint64_t lowestVcn() const;
  std::uint64_t highestVcn() const;
  bool hasClusters() const;  // highest VCN is not all ones
  std::uint32_t runListOffset() const;
  std::span<const std::uint8_t> runList() const;  // from the run list offset to the attribute's end
  std::uint64_t allocatedSize() const;
  std::uint64_t dataSize() const;
  std::uint64_t initializedSize() const;

private:
  std::span<std::uint8_t> bytes_;
};

// The attributes of a validated FILE record, up to the end marker.
class NtfsAttributeWalk {
public:
  explicit NtfsAttributeWalk(std::span<std::uint8_t> record);
  // The next attribute; false at the end marker or on a broken attribute (result() tells).
  bool Next(NtfsAttribute& out);
  // NTFS_OK after the end marker, NTFS_INVALID when the record's attributes do not walk.
  std::uint32_t result() const { return result_; }

private:
  std::span<std::uint8_t> record_;
  std::uint32_t offset_ = 0;
  std::uint32_t end_ = 0;  // the record's bytes in use
  std::uint32_t lastType_ = 0;
  std::uint32_t result_;
  bool done_ = false;
};

// The first non-resident attribute of type and name whose lowest VCN is 0: NTFS_OK,
// NTFS_NOT_FOUND, or NTFS_INVALID when the walk breaks before one is found.
std::uint32_t FindNonResident(std::span<std::uint8_t> record, std::uint32_t type, std::u16string_view name,
                              NtfsAttribute& out);
// The first attribute of that type, whatever its name and form.
std::uint32_t FindFirstAttribute(std::span<std::uint8_t> record, std::uint32_t type, NtfsAttribute& out);
