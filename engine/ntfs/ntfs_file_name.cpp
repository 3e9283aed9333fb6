/*
 * Reads file-name values out of raw bytes and compares two of them. Both paths first measure the
 * name against the span, so the field reads that follow stay inside it.
 */
#include "engine/ntfs/ntfs_file_name.h"

#include <algorithm>
#include <new>

#include "base/byte_order.h"
#include "engine/ntfs/ntfs_layout.h"

namespace f = ntfs::fname;

namespace {
// The name's byte count when the value holds its header and its name; -1 otherwise.
std::ptrdiff_t NameBytes(std::span<const std::uint8_t> value) {
  if (value.size() < f::kName) return -1;
  const std::size_t bytes = std::size_t{value[f::kNameLength]} * 2;
  // The subtraction cannot wrap because the header check came first. A length byte of 5 needs 10
  // bytes after the 66-byte header, so 76 in all.
  return bytes <= value.size() - f::kName ? static_cast<std::ptrdiff_t>(bytes) : -1;
}
}  // namespace

bool NtfsFileName::directory() const { return (attributes & f::kDirectoryAttribute) != 0; }

bool ParseFileName(std::span<const std::uint8_t> value, NtfsFileName& out) {
  const std::ptrdiff_t bytes = NameBytes(value);
  if (bytes < 0) return false;
  out.parent = le64(value, f::kParent);
  out.allocatedSize = le64(value, f::kAllocatedSize);
  out.realSize = le64(value, f::kRealSize);
  out.attributes = le32(value, f::kAttributes);
  out.nameSpace = value[f::kNamespace];
  try {
    out.name.resize(static_cast<std::size_t>(bytes) / 2);
  } catch (const std::bad_alloc&) {
    // The fixed fields are already stored by now, so out is partly filled when this returns false.
    return false;
  }
  for (std::size_t i = 0; i < out.name.size(); ++i) out.name[i] = static_cast<char16_t>(le16(value, f::kName + 2 * i));
  return true;
}

bool SameFileName(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
  const std::ptrdiff_t bytes = NameBytes(a);
  // Equal byte counts are what lets the comparison below read b over a's length.
  if (bytes < 0 || NameBytes(b) != bytes) return false;
  if (le64(a, f::kParent) != le64(b, f::kParent) || a[f::kNamespace] != b[f::kNamespace]) return false;
  return std::equal(a.begin() + f::kName, a.begin() + f::kName + bytes, b.begin() + f::kName);
}
