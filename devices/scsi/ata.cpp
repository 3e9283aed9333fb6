#include "devices/scsi/ata.h"

#include <numeric>

#include "devices/scsi/ata_layout.h"

namespace {
namespace ib = identify_block;

bool PrintableField(std::span<const std::uint8_t> block, std::size_t first, std::size_t end) {
  for (std::size_t i = first; i < end; ++i) {
    const std::uint8_t b = block[i];
    if (b != 0 && (b < 32 || b > 122)) return false;
  }
  return true;
}
}  // namespace

bool IsValidIdentifyBlock(std::span<const std::uint8_t> block) {
  if (block.size() != ib::kBytes) return false;
  if (!PrintableField(block, ib::kSerialFirst, ib::kSerialEnd) ||
      !PrintableField(block, ib::kFirmwareFirst, ib::kFirmwareEnd) ||
      !PrintableField(block, ib::kModelFirst, ib::kModelEnd))
    return false;
  if (block[ib::kSignature] != ib::kChecksumValid) return true;
  const unsigned sum = std::accumulate(block.begin(), block.end(), 0u);
  return sum % 256 == 0;
}

bool clAta::IdentifyDrive() {
  std::vector<std::uint8_t> block(ib::kBytes);
  for (std::uint32_t attempt = 0; attempt < kIdentifyAttempts; ++attempt) {
    std::fill(block.begin(), block.end(), 0);
    if (Identify(block.data()) && IsValidIdentifyBlock(block)) {
      identify = block;
      return true;
    }
  }
  return false;
}
