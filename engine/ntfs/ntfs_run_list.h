#pragma once
// Run lists: the mapping pairs of a non-resident attribute, decoded into extents and
// encoded back.
#include <array>
#include <cstdint>
#include <span>

#include "engine/copy/extent_list.h"
#include "engine/ntfs/ntfs_attribute.h"

// Decodes the attribute's runs. A run's length field takes 1-8 bytes and must be
// positive; its offset field 0-8 bytes (0 = sparse); every data run lies inside the
// volume's first volumeClusters clusters; the runs cover exactly the attribute's VCN range
// and end with a 0 byte inside the attribute. An attribute without clusters gives an empty
// list. byteLength = the data size. NTFS_OK, NTFS_INVALID or NTFS_NO_MEMORY; the list is
// empty on failure.
std::uint32_t DecodeRunList(const NtfsAttribute& attribute, std::uint64_t volumeClusters, ExtentList& out);

// The shortest two's-complement little-endian form of value (1 to 8 bytes).
struct SignedBytes {
  std::array<std::uint8_t, 8> bytes{};
  std::uint8_t count = 0;
};
SignedBytes EncodeSignedMinimal(std::int64_t value);

// Bytes the encoded run list takes, its 0 terminator included; 0 when an extent cannot be
// encoded (length 0 or from 2^63 on, start from 2^63 on unless sparse).
std::uint64_t RunListBytes(const ExtentList& extents);
// The attribute's length once the extents are encoded at its run list offset (rounded up
// to 8); 0 when they cannot be encoded. A re-encoded list may be longer than the source's:
// callers check this against the room left in the record before encoding.
std::uint64_t EncodedAttributeLength(const NtfsAttribute& attribute, const ExtentList& extents);

// room starts with a non-resident attribute and covers all the bytes it may grow into.
// Writes the runs at its run list offset and sets its length; false, leaving room
// untouched, when the attribute does not parse, the runs cannot be encoded or they do
// not fit in room.
bool EncodeRunList(const ExtentList& extents, std::span<std::uint8_t> room);

// The attribute becomes one run of byteSize rounded up to clusters at startCluster
// (kSparseStart: a sparse run): lowest VCN 0, highest VCN clusters - 1, allocated size
// clusters x clusterBytes, data size byteSize, initialized size byteSize unless it was 0.
// false, untouched, as for EncodeRunList.
bool RemapToSingleRun(std::span<std::uint8_t> room, std::uint32_t clusterBytes, std::uint64_t startCluster,
                      std::uint64_t byteSize);
