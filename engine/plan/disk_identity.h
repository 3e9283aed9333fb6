#pragma once
// The identifier the destination is given: its MBR disk signature and, on a GPT, its disk
// GUID. Two disks with one identifier on one running system collide, so the destination
// keeps its own; one without any gets a fresh one, and only a clone meant to replace its
// source takes the source's.
#include <cstdint>
#include <optional>
#include <string>

#include "disk/disk_sector.h"
#include "disk/gpt_table.h"

enum class DiskIdOrigin : std::uint8_t { kDestination, kSource, kNew };

struct DiskIdentity {
  std::uint32_t signature = 0;
  std::optional<DiskGuid> guid;  // a GPT disk's; none for the other styles
  DiskIdOrigin origin = DiskIdOrigin::kDestination;  // of the GUID on a GPT, else of the signature
};

// The identity for a clone in the given partition style. Without copySource the
// destination's own signature (and its GPT's GUID) is kept, and where it has none (0, or no
// valid GPT) a random one is made that is neither zero nor the source's. A source without
// a table has no identifier to copy.
DiskIdentity ChooseDiskIdentity(clSectorDisk& source, clSectorDisk& destination, std::uint8_t partitionStyle,
                                bool copySource);

// "0x1234ABCD" for an MBR, the GUID as the system's tools show it for a GPT.
std::string DiskIdText(const DiskIdentity& identity);
