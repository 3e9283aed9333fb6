#pragma once
// File-name values: the resident value of a 0x30 attribute and the key of a directory
// index entry.
#include <cstdint>
#include <span>
#include <string>

struct NtfsFileName {
  std::uint64_t parent = 0;  // MftReference of the directory
  std::uint64_t allocatedSize = 0;
  std::uint64_t realSize = 0;
  std::uint32_t attributes = 0;
  std::uint8_t nameSpace = 0;
  std::u16string name;
  bool directory() const;
};

// false when the value is too short for its header or its name.
bool ParseFileName(std::span<const std::uint8_t> value, NtfsFileName& out);
// Same parent, namespace, name length and name (both values must parse).
bool SameFileName(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b);
