#pragma once
// Whether Windows left an NTFS volume in a state it means to come back to: hibernated or
// shut down with Fast Startup (the hibernation file's header), or not cleanly unmounted
// (the volume's dirty flag). A clone holds that state; Windows started from the copy does
// not see the volume as it left it. Only reads.
#include <cstdint>
#include <string>

#include "disk/disk_sector.h"

struct NtfsShutdownState {
  bool volumeRead = false;     // the boot sector, the MFT and $Volume could be read
  bool dirty = false;          // $Volume's dirty flag
  bool hibernationFile = false;// the root folder holds hiberfil.sys and its header was read
  bool hibernated = false;     // that header names a saved state
  std::string signature;       // the header's four bytes as text ("hibr", "wake"...), when not zero
};

// Reads the NTFS volume of length sectors at firstLba of disk. NTFS_OK with what was
// found; an NTFS result code when the volume cannot be read as far as $Volume (a missing
// or unreadable hibernation file is no error: hibernationFile stays false).
std::uint32_t CheckNtfsShutdown(clSectorDisk& disk, std::uint64_t firstLba, std::uint64_t length,
                                NtfsShutdownState& out);

// Whether four header bytes name a saved state, in either case.
bool IsHibernationSignature(const std::uint8_t* bytes);
