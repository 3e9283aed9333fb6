#pragma once
// The storage property query and what a device descriptor says. Descriptors come from
// device drivers and firmware: every offset and size in them is checked against the bytes
// that actually arrived.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "os/handle.h"

// Larger answers are not descriptors; a query stops growing its buffer here.
inline constexpr std::uint32_t kMaxDescriptorBytes = 1 << 16;

// IOCTL_STORAGE_QUERY_PROPERTY, standard query, for the property: a first buffer sized
// for it (Size preset), once more with the byte count a failure reported, and once more
// with the descriptor's own Size when fewer bytes arrived. answer holds the bytes that
// arrived; false (answer empty) when nothing did.
bool QueryStorageProperty(os::Handle handle, std::uint32_t propertyId, std::vector<std::uint8_t>& answer);

struct clDescriptorFacts {
  bool removableMedia = false;
  std::uint32_t busType = 0;  // STORAGE_BUS_TYPE
  std::optional<std::string> vendor, product, revision;
};

// false when the descriptor is too short for its fixed fields (up to BusType).
bool ReadDeviceDescriptor(std::span<const std::uint8_t> descriptor, clDescriptorFacts& facts);
// The text whose offset is stored at offsetField: none when the offset is 0 or not inside
// both the descriptor's Size and the bytes given; ends at its terminator or at the end of
// what is inside.
std::optional<std::string> DescriptorText(std::span<const std::uint8_t> descriptor, std::size_t offsetField);
