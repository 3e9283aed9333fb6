#include "os/sim/resources.h"

#include <cstring>

namespace {
// The simulated program image: one program's blobs at a time, like one executable.
std::span<const os::ResourceBlob> gBlobs;
}  // namespace

namespace os {
std::span<const std::uint8_t> FindProgramResource(const char* type, std::uint32_t id) {
  if (!type) return {};
  for (const ResourceBlob& blob : gBlobs)
    if (blob.id == id && std::strcmp(blob.type, type) == 0) return {blob.data, blob.size};
  return {};
}
}  // namespace os

namespace os::sim {
void SetProgramResources(std::span<const ResourceBlob> blobs) { gBlobs = blobs; }
}  // namespace os::sim
