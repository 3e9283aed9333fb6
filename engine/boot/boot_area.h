#pragma once
// The boot area of an MBR clone. After the partitions, the source's boot track (the
// sectors in front of its first partition: the MBR and any boot-manager code) goes to the
// destination, and the first-boot loader goes into the destination's sector 0, with the
// source's real MBR saved in a track sector that is free on the source, for the loader to
// put back on the first start. The destination keeps its own disk signature, before and
// after that start; its partition table is written afterwards by the layout writer.
//
// Everything read from the source is untrusted: nothing is ever written to the source,
// and nothing at or past the first partition start of either disk's table.
#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "disk/disk_sector.h"
#include "disk/mbr_layout.h"

// The boot track never reaches past the first track of the classic 63-sector geometry.
inline constexpr std::uint32_t kMaxBootTrackSectors = 63;

using MbrRecord = std::array<std::uint8_t, mbr::kRecordBytes>;

// The sectors in front of the lowest start among the used entries (type not 0) of the
// table in sector0, at most kMaxBootTrackSectors; 0 when no entry is used or sector0 is
// shorter than a boot record.
std::uint32_t BootTrackLimit(std::span<const std::uint8_t> sector0);

// The operations answer message numbers: 0 on success, 20051 when a source read fails or
// the source has no usable boot track, 20052 when a destination transfer fails or would
// reach a destination partition, 20011 when memory runs out, 20010 when the program has
// no loader image or the save sector lies outside the boot track or is not free.

// The MBR stage of a clone run: the boot track, then the loader with the real MBR saved
// in a free track sector, or the real MBR alone in sector 0 when no sector is free.
// Unreadable track sectors past sector 0 arrive as zeros and set *unreadable.
std::uint32_t CopyBootArea(clSectorDisk& sourceDisk, clSectorDisk& destinationDisk,
                           std::uint32_t sourceBytesPerSector, bool* unreadable = nullptr);
// The source's boot track length in sectors (BootTrackLimit of its sector 0); 0 on failure.
std::uint32_t BootTrackLength(clSectorDisk& sourceDisk, std::uint32_t bytesPerSector);
// Source sectors 0 to n - 1 to the destination's, keeping the destination's signature;
// unreadable ones past sector 0 as zeros, which sets *unreadable.
std::uint32_t CopyBootTrack(clSectorDisk& sourceDisk, clSectorDisk& destinationDisk, std::uint32_t n,
                            bool* unreadable = nullptr);
// Where the real MBR can be saved without overwriting boot-manager data: counting back
// from n - 1, the first 512-byte sector of the source's boot track that is all zeros
// (and was read: an unreadable one is not known to be free); 0 in saveSector when
// sectors 1 to n - 1 all hold data.
std::uint32_t FreeBootTrackSector(clSectorDisk& sourceDisk, std::uint32_t n, std::uint32_t& saveSector);
// The disk's real MBR: its sector 0, or, when a loader sits there, the boot code the
// loader would put back (with sector 0's partition table). None when it cannot be read
// or the saved record is not a boot record inside the boot track.
std::optional<MbrRecord> RealMasterBootRecord(clSectorDisk& disk);
// The source's real MBR with the destination's table and signature goes to the
// destination's sector saveSector, which must be all zeros there, and the loader (pointing
// there) into its sector 0. With saveSector 0 (no free track sector), or on a destination
// whose sectors are not 512 bytes (where no loader can run), the real MBR goes into
// sector 0 instead.
std::uint32_t InstallFirstBootLoader(clSectorDisk& sourceDisk, clSectorDisk& destinationDisk,
                                     std::uint32_t saveSector);
