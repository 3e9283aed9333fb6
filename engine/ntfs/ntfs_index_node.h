#pragma once
// One node of an NTFS index (the root's value or an INDX record), from its index header
// on, and the walk over its entries.
#include <cstdint>
#include <span>

// The header's entries offset and bytes in use place the entries inside the node, after
// the header itself.
bool CheckIndexNode(std::span<const std::uint8_t> node);

class NtfsIndexEntries {
public:
  // node starts with the index header; the walk never leaves its bytes in use.
  explicit NtfsIndexEntries(std::span<std::uint8_t> node);
  // The next entry, exactly its length; false after the last entry (flag 0x02) or on a
  // broken one (result() tells). An entry of length 0, one past the bytes in use, one
  // whose key or child VCN does not fit it, and entries without a last one are broken.
  bool Next(std::span<std::uint8_t>& entry);
  // NTFS_OK once the last entry was handed out, NTFS_INVALID otherwise.
  std::uint32_t result() const { return result_; }
  // Where the walk stands in the node (the next entry's offset from the header).
  std::uint32_t offset() const { return offset_; }

private:
  std::span<std::uint8_t> node_;
  std::uint32_t offset_ = 0;
  std::uint32_t end_ = 0;
  std::uint32_t result_;
  bool done_ = false;
};

std::uint64_t EntryReference(std::span<const std::uint8_t> entry);
std::uint16_t EntryFlags(std::span<const std::uint8_t> entry);
// The key, as long as the entry's key length says (the walk checked it fits).
std::span<std::uint8_t> EntryKey(std::span<std::uint8_t> entry);
// The child node's VCN of an entry with flag 0x01.
std::uint64_t EntryChildVcn(std::span<const std::uint8_t> entry);
