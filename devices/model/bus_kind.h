#pragma once
// The program's own numbering of the bus a disk hangs on.
#include <cstdint>

enum class BusKind : std::uint8_t {
  Unknown = 0,  // also SATA, SAS, iSCSI and every other bus
  Scsi = 1,
  Ata = 2,
  Usb = 3,
  Raid = 4,
  Ieee1394 = 5,
};

// From the STORAGE_BUS_TYPE of a storage descriptor.
constexpr BusKind BusKindOf(std::uint32_t storageBusType) {
  switch (storageBusType) {
    case 1: return BusKind::Scsi;
    case 2:  // ATAPI
    case 3: return BusKind::Ata;
    case 4: return BusKind::Ieee1394;
    case 7: return BusKind::Usb;
    case 8: return BusKind::Raid;
    default: return BusKind::Unknown;
  }
}
