#pragma once
// A fresh index B-tree from entries in key order: leaves packed into index records, one
// entry between two neighbouring records promoted to the level above, until one record
// holds a level. The root then only points at that record.
#include <cstdint>
#include <span>
#include <vector>

// entries: in key order, each without a child pointer, lengths multiples of 8.
// blocks: the index records, protected, in VCN order; topVcn: the VCN of the record the
// root points at. false when an entry is malformed or cannot share a record, or the
// records would pass the engine's buffer bound. With rootEntries, a level above the leaves
// whose entries and end entry fit rootCapacity bytes is not made a record: its entries,
// child pointers included, go to rootEntries, and topVcn is what the root's end entry
// points at.
bool BuildIndexBlocks(const std::vector<std::vector<std::uint8_t>>& entries, std::uint32_t indexRecordBytes,
                      std::uint32_t clusterBytes, std::vector<std::uint8_t>& blocks, std::uint32_t& blockCount,
                      std::uint64_t& topVcn, std::uint64_t rootCapacity = 0,
                      std::vector<std::vector<std::uint8_t>>* rootEntries = nullptr);

// An entry without its child pointer (flag and trailing VCN removed); as it was when it
// has none. Empty when its length field does not match its bytes.
std::vector<std::uint8_t> EntryWithoutChild(std::span<const std::uint8_t> entry);

// The index node (index header and entries) holding `entries` (as they are, child
// pointers included) and an end entry, which points at childVcn unless that is kNoChild.
inline constexpr std::uint64_t kNoChildVcn = ~std::uint64_t{0};
std::vector<std::uint8_t> BuildIndexNode(const std::vector<std::vector<std::uint8_t>>& entries,
                                         std::uint64_t childVcn);
