#pragma once
// Fields of a volume's first sector (byte offsets, little-endian) that the engine reads
// and writes.
#include <cstddef>
#include <cstdint>

namespace bootsec {
// Common to FAT and NTFS.
constexpr std::size_t kOemName = 3;             // 8 chars; "NTFS    " or "EXFAT   " on those volumes
constexpr std::size_t kBytesPerSector = 11;     // u16
constexpr std::size_t kSectorsPerCluster = 13;  // u8
constexpr std::size_t kHeads = 26;              // u16
constexpr std::size_t kHiddenSectors = 28;      // u32, first LBA of the volume
constexpr std::size_t kSignature = 510;         // 0x55 0xAA
constexpr std::size_t kTypeNameBytes = 8;
constexpr std::size_t kMinBytes = 512;          // a boot sector shorter than this holds no signature

// FAT12, FAT16 and FAT32.
constexpr std::size_t kReservedSectors = 14;    // u16, sectors before the first FAT
constexpr std::size_t kFatCount = 16;           // u8
constexpr std::size_t kRootEntries = 17;        // u16, FAT12/16; 0 on FAT32
constexpr std::size_t kTotalSectors16 = 19;     // u16; 0 when the 32-bit field holds the count
constexpr std::size_t kMedia = 21;              // u8, media descriptor; also the low byte of FAT entry 0
constexpr std::size_t kFatSectors16 = 22;       // u16, FAT12/16; 0 on FAT32
constexpr std::size_t kTotalSectors32 = 32;     // u32

// FAT12/16 extended fields.
constexpr std::size_t kFat1216Drive = 36;       // u8, BIOS drive number
constexpr std::size_t kFat1216State = 37;       // u8, nonzero while the system has the volume dirty
constexpr std::size_t kFat1216ExtSig = 38;      // u8, 0x29
constexpr std::size_t kFat1216Label = 43;       // 11 chars, space padded
constexpr std::size_t kFat1216TypeName = 54;    // 8 chars, "FAT12   " / "FAT16   "

// FAT32 extended fields.
constexpr std::size_t kFatSectors32 = 36;       // u32
constexpr std::size_t kExtFlags = 40;           // u16
constexpr std::size_t kVersion = 42;            // u16
constexpr std::size_t kRootCluster = 44;        // u32, root directory's first cluster
constexpr std::size_t kFsInfoSector = 48;       // u16
constexpr std::size_t kBackupBoot = 50;         // u16
constexpr std::size_t kFat32Reserved = 52;      // 12 bytes, zero
constexpr std::size_t kFat32ReservedBytes = 12;
constexpr std::size_t kFat32Drive = 64;         // u8
constexpr std::size_t kFat32State = 65;         // u8, as kFat1216State
constexpr std::size_t kFat32ExtSig = 66;        // u8, 0x29
constexpr std::size_t kFat32Label = 71;         // as kFat1216Label
constexpr std::size_t kFat32TypeName = 82;      // 8 chars, "FAT32   "

constexpr std::uint8_t kExtendedSignature = 0x29;
constexpr std::size_t kLabelBytes = 11;
constexpr char kNoLabel[] = "NO NAME    ";     // the label field of a volume without a label
constexpr std::uint32_t kDirEntryBytes = 32;
constexpr std::uint16_t kFsInfoAt = 1;          // FSInfo sector of the FAT32 boot records we write
constexpr std::uint16_t kBackupBootAt = 6;      // backup boot sector of the FAT32 boot records we write

// NTFS.
constexpr std::size_t kNtfsTotalSectors = 40;   // u64, sectors of the volume
constexpr std::size_t kMftCluster = 48;         // u64, first cluster of the MFT
constexpr std::size_t kMftMirrorCluster = 56;   // u64
constexpr std::size_t kMftRecordSize = 64;      // s8: v >= 1 clusters, v <= 0 means 2^-v bytes
constexpr std::size_t kIndexRecordSize = 68;    // s8, as kMftRecordSize
}  // namespace bootsec
