#include "devices/nt/drive_layout_request.h"

#include "base/byte_order.h"
#include "devices/nt/disk_ioctl_layout.h"
#include "disk/disk_sector.h"
#include "disk/mbr_layout.h"
#include "disk/partition_table.h"

namespace {
namespace dl = drive_layout;

std::vector<std::uint8_t> Header(std::uint32_t signature, std::uint32_t count) {
  std::vector<std::uint8_t> request(dl::kFirstEntry + std::size_t{count} * dl::kEntryBytes, 0);
  put32(request, dl::kPartitionCount, count);
  put32(request, dl::kSignature, signature);
  return request;
}

std::span<std::uint8_t> Entry(std::vector<std::uint8_t>& request, std::uint32_t index) {
  return std::span<std::uint8_t>(request).subspan(dl::kFirstEntry + std::size_t{index} * dl::kEntryBytes,
                                                  dl::kEntryBytes);
}
}  // namespace

std::vector<std::uint8_t> BuildClearLayoutRequest(std::uint32_t signature) {
  std::vector<std::uint8_t> request = Header(signature, mbr::kEntryCount);
  for (std::uint32_t i = 0; i < mbr::kEntryCount; ++i) Entry(request, i)[dl::kRewritePartition] = 1;
  return request;
}

std::vector<std::uint8_t> BuildDriveLayoutRequest(std::uint32_t signature, std::span<const std::uint8_t> entries,
                                                  std::uint32_t count, std::uint32_t bytesPerSector) {
  if (count == 0 || count > kMaxLayoutEntries || bytesPerSector == 0 ||
      entries.size() < std::size_t{count} * kMbrEntryBytes)
    return {};
  std::vector<std::uint8_t> request = Header(signature, count);
  std::uint32_t number = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    const clMbrEntry e = MbrEntryAt(entries, i);
    std::span<std::uint8_t> p = Entry(request, i);
    p[dl::kRewritePartition] = 1;
    if (e.sectorCount == 0) continue;
    put64(p, dl::kStartingOffset, std::uint64_t{e.startLba} * bytesPerSector);
    put64(p, dl::kPartitionLength, std::uint64_t{e.sectorCount} * bytesPerSector);
    put32(p, dl::kHiddenSectors, e.startLba);
    p[dl::kPartitionType] = e.type;
    if (IsExtendedType(e.type)) continue;  // number 0, not recognised
    put32(p, dl::kPartitionNumber, ++number);
    p[dl::kRecognizedPartition] = 1;
    p[dl::kBootIndicator] = e.bootIndicator == mbr::kActive ? 1 : 0;
  }
  return request;
}
