#pragma once
// Read-only data built into the running program: the language tables, pictures and the
// first-boot loader image. On Windows these are the executable's resources; the
// simulated machine is handed a table of blobs instead.
#include <cstdint>
#include <span>

namespace os {
// One built-in blob of a custom resource type, named by an integer identifier.
struct ResourceBlob {
  const char* type;  // "BINRES"
  std::uint32_t id;
  const std::uint8_t* data;
  std::uint32_t size;
};

// The bytes of the program's resource of the given type and integer identifier; empty
// when the program has none. The bytes live as long as the program and are never written.
std::span<const std::uint8_t> FindProgramResource(const char* type, std::uint32_t id);
}  // namespace os
