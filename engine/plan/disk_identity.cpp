#include "engine/plan/disk_identity.h"

#include <cstdio>

#include "engine/plan/disk_layout.h"
#include "os/random.h"
#include "os/ticks.h"

namespace {

// Only a system without any random source falls back to the clock; the value then only
// has to differ from the source's, not be unpredictable.
void FillRandom(void* out, std::size_t count) {
  if (os::RandomBytes(out, count)) return;
  auto* bytes = static_cast<std::uint8_t*>(out);
  std::uint32_t state = os::TickCount() | 1u;
  for (std::size_t i = 0; i < count; ++i) {
    state = state * 1664525u + 1013904223u;
    bytes[i] = static_cast<std::uint8_t>(state >> 24);
  }
}

std::uint32_t NewSignature(std::uint32_t sourceSignature) {
  std::uint32_t value = 0;
  FillRandom(&value, sizeof value);
  // The step is odd, so this visits every value and stops within two steps.
  while (value == 0 || value == sourceSignature) value += 0x9E3779B9u;
  return value;
}

// A version-4 GUID in the on-disk order (first three fields little-endian).
DiskGuid NewGuid(const std::optional<DiskGuid>& sourceGuid) {
  DiskGuid guid{};
  do {
    FillRandom(guid.data(), guid.size());
    guid[7] = static_cast<std::uint8_t>((guid[7] & 0x0F) | 0x40);
    guid[8] = static_cast<std::uint8_t>((guid[8] & 0x3F) | 0x80);
  } while (sourceGuid && guid == *sourceGuid);
  return guid;
}

}  // namespace

DiskIdentity ChooseDiskIdentity(clSectorDisk& source, clSectorDisk& destination, std::uint8_t partitionStyle,
                                bool copySource) {
  const bool gpt = partitionStyle == kStyleGpt;
  const std::uint32_t sourceSignature = ReadDiskSignature(source);
  std::optional<DiskGuid> sourceGuid;
  if (gpt) {
    DiskGuid guid{};
    if (ReadGptDiskGuid(source, guid)) sourceGuid = guid;
  }
  DiskIdentity identity;
  // A volume without a table has no disk identifier, only its boot code at that offset.
  if (copySource && partitionStyle != kStyleNone) {
    identity.signature = sourceSignature;
    identity.guid = sourceGuid;
    identity.origin = DiskIdOrigin::kSource;
    return identity;
  }
  identity.signature = ReadDiskSignature(destination);
  const bool newSignature = identity.signature == 0;
  if (newSignature) identity.signature = NewSignature(sourceSignature);
  identity.origin = newSignature ? DiskIdOrigin::kNew : DiskIdOrigin::kDestination;
  if (gpt) {
    DiskGuid guid{};
    if (ReadGptDiskGuid(destination, guid)) {
      identity.guid = guid;
      identity.origin = DiskIdOrigin::kDestination;
    } else {
      // Left to the table, the source's GUID would go along with it.
      identity.guid = NewGuid(sourceGuid);
      identity.origin = DiskIdOrigin::kNew;
    }
  }
  return identity;
}

std::string DiskIdText(const DiskIdentity& identity) {
  char text[40];
  if (!identity.guid) {
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(identity.signature));
    return text;
  }
  const DiskGuid& g = *identity.guid;
  std::snprintf(text, sizeof text, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", g[3], g[2],
                g[1], g[0], g[5], g[4], g[7], g[6], g[8], g[9], g[10], g[11], g[12], g[13], g[14], g[15]);
  return text;
}
