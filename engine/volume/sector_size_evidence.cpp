/*
 * Looks for proof that a disk is being read with the wrong one of two sector sizes, 512 or 4096.
 * Reads go through one buffer of the disk's own sector size, while positions are worked out in
 * bytes so that either size can be tried. GPT headers are decided first; the MBR entries are tried
 * only when neither position holds one.
 */
#include "engine/volume/sector_size_evidence.h"

#include <cstring>
#include <new>
#include <span>
#include <vector>

#include "base/byte_order.h"
#include "disk/gpt_layout.h"
#include "disk/mbr_layout.h"
#include "disk/partition_table.h"
#include "engine/volume/boot_sector_layout.h"
#include "engine/volume/volume_kind.h"

namespace {

constexpr std::uint32_t kSizes[] = {512, 4096};
constexpr std::size_t kPiece = 512;  // what a header or a boot sector needs

// The 512 bytes at byteOffset (a multiple of 512), read through the disk's own sectors.
bool ReadPiece(clSectorDisk& disk, std::vector<std::uint8_t>& sector, std::uint64_t byteOffset,
               std::span<std::uint8_t, kPiece> out) {
  const std::uint32_t size = disk.GetSectorSize();
  if (size < kPiece || sector.size() != size || byteOffset % kPiece != 0) return false;
  const std::uint64_t lba = byteOffset / size;
  if (lba >= disk.GetSectorCount() || !disk.Read(lba, sector.data(), 1)) return false;
  // With 4096-byte sectors, byte 512 is offset 512 of sector 0. OtherNamedSectorSize admits only
  // sizes 512 and 4096, so a piece cannot cross the end of the buffer.
  std::memcpy(out.data(), sector.data() + byteOffset % size, kPiece);
  return true;
}

// LBA 1 starts one sector in, so its byte offset equals the size being tried; 4096 on a 512-byte
// disk is sector 8.
bool HasGptHeaderAt(clSectorDisk& disk, std::vector<std::uint8_t>& sector, std::uint32_t size) {
  std::uint8_t piece[kPiece];
  if (!ReadPiece(disk, sector, size, piece)) return false;
  return std::memcmp(piece + gpt::kSignature, gpt::kSignatureText, gpt::kSignatureBytes) == 0 &&
         le64(piece, gpt::kMyLba) == 1;
}

// The boot sector's kind when a known volume starts at byteOffset, else FS_NONE; bytes
// receives the sector size it says (FAT and NTFS only, else 0).
std::uint8_t VolumeAt(clSectorDisk& disk, std::vector<std::uint8_t>& sector, std::uint64_t byteOffset,
                      std::uint32_t& bytes) {
  bytes = 0;
  std::uint8_t piece[kPiece];
  if (!ReadPiece(disk, sector, byteOffset, piece)) return FS_NONE;
  const std::uint8_t kind = IdentifyBootSector(piece);
  if (kind == FS_FAT12 || kind == FS_FAT16 || kind == FS_FAT32 || kind == FS_NTFS)
    bytes = le16(piece, bootsec::kBytesPerSector);
  // A 0x55 0xAA signature without a known name is too weak to count as a volume.
  return kind == FS_UNKNOWN ? std::uint8_t{FS_NONE} : kind;
}

}  // namespace

std::uint32_t OtherNamedSectorSize(clSectorDisk& disk) {
  const std::uint32_t inUse = disk.GetSectorSize();
  if (inUse != kSizes[0] && inUse != kSizes[1]) return 0;
  const std::uint32_t other = inUse == kSizes[0] ? kSizes[1] : kSizes[0];
  std::vector<std::uint8_t> sector;
  try {
    sector.resize(inUse);
  } catch (const std::bad_alloc&) {
    return 0;
  }

  if (HasGptHeaderAt(disk, sector, inUse)) return 0;
  if (HasGptHeaderAt(disk, sector, other)) return other;

  std::uint8_t mbr0[kPiece];
  if (!ReadPiece(disk, sector, 0, mbr0) || mbr0[mbr::kSignature0] != 0x55 || mbr0[mbr::kSignature1] != 0xAA) return 0;
  bool reachedInUse = false, reachedOther = false;
  for (std::size_t i = 0; i < mbr::kEntryCount; ++i) {
    const std::size_t at = mbr::kFirstEntry + i * mbr::kEntryBytes;
    const std::uint8_t type = mbr0[at + mbr::kType];
    const std::uint64_t start = le32(mbr0, at + mbr::kStartLba);
    // A start of 0 would point back at the MBR in both sizes and tell nothing.
    if (type == 0 || type == mbr::kTypeProtective || IsExtendedType(type) || start == 0) continue;
    std::uint32_t says = 0;
    if (VolumeAt(disk, sector, start * inUse, says) != FS_NONE) reachedInUse = true;
    // Start 2048 is byte 1048576 in 512-byte sectors and 8388608 in 4096-byte ones. A volume found
    // with the other size must also state that size, while a known volume found with the size in
    // use is enough to keep it.
    if (VolumeAt(disk, sector, start * other, says) != FS_NONE && says == other) reachedOther = true;
  }
  return !reachedInUse && reachedOther ? other : 0;
}
