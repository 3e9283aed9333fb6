#pragma once
// What tells how Windows left an NTFS volume: the $Volume file's volume information and
// the first bytes of the hibernation file (little-endian).
#include <cstddef>
#include <cstdint>

namespace ntfs {
constexpr std::uint64_t kVolumeRecord = 3;  // $Volume
constexpr std::uint64_t kRootRecord = 5;    // the root folder

// $VOLUME_INFORMATION, resident in $Volume.
namespace volinfo {
constexpr std::uint32_t kType = 0x70;
constexpr std::size_t kMajorVersion = 8;  // u8
constexpr std::size_t kMinorVersion = 9;  // u8
constexpr std::size_t kFlags = 10;        // u16
constexpr std::size_t kBytes = 12;
constexpr std::uint16_t kFlagDirty = 0x0001;  // not cleanly unmounted; checked at the next start
}  // namespace volinfo

// The hibernation file in the root folder: its first four bytes name its state, zeros
// once Windows resumed or started afresh.
namespace hiberfil {
constexpr char16_t kName[] = u"hiberfil.sys";
constexpr std::size_t kSignature = 0;  // 4 chars: "hibr"/"HIBR" hibernated (Fast Startup too),
                                       // "wake"/"WAKE" being woken, "rstr"/"RSTR" restoring
constexpr std::size_t kSignatureBytes = 4;
}  // namespace hiberfil
}  // namespace ntfs
