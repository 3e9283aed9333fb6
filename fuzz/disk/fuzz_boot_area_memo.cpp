// The boot area memo over an arbitrary disk: whatever its table says, every read through
// the memo answers exactly what the disk holds, or fails exactly where the disk does.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "disk/boot_area_memo_disk.h"

namespace {

constexpr std::uint32_t kSector = 512;

class FuzzDisk : public clSectorDisk {
public:
  std::vector<std::uint8_t> bytes;
  std::uint64_t badSector = ~std::uint64_t{0};
  bool GetGeometry(std::uint32_t&, std::uint32_t&) override { return false; }
  std::uint32_t GetSectorSize() override { return kSector; }
  std::uint64_t GetSectorCount() override { return bytes.size() / kSector; }
  bool ReadSectors(std::uint32_t low, std::uint32_t high, void* buffer, std::uint32_t count) override {
    const std::uint64_t lba = (std::uint64_t{high} << 32) | low;
    if (lba > GetSectorCount() || count > GetSectorCount() - lba) return false;
    if (badSector >= lba && badSector - lba < count) return false;
    std::memcpy(buffer, bytes.data() + lba * kSector, std::size_t{count} * kSector);
    return true;
  }
  bool WriteSectors(std::uint32_t, std::uint32_t, const void*, std::uint32_t) override { return false; }
  void CloseDevice() override {}
  bool ClearDriveLayout(std::uint32_t) override { return false; }
  bool WriteDriveLayout(std::uint32_t, const std::uint8_t*, std::uint32_t, std::uint32_t) override { return false; }
  std::int32_t DiskNumber() const override { return 0; }
  bool IsRemoved() const override { return false; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 8) return 0;
  FuzzDisk disk;
  // The input's tail is the disk's first sectors (its table among them), padded to 128
  // sectors; its first 8 bytes choose a bad sector and the reads.
  disk.bytes.assign(128 * kSector, 0);
  std::memcpy(disk.bytes.data(), data + 8, std::min<std::size_t>(size - 8, disk.bytes.size()));
  if (data[0] & 1) disk.badSector = data[1] % 128;
  clBootAreaMemoDisk memo(disk);
  std::vector<std::uint8_t> got(128 * kSector), want(128 * kSector);
  std::uint64_t x = 0;
  std::memcpy(&x, data, 8);
  for (int i = 0; i < 64; ++i) {
    x = x * 6364136223846793005ull + 1442695040888963407ull;
    const std::uint64_t lba = (x >> 33) % 130;
    const std::uint32_t count = static_cast<std::uint32_t>((x >> 20) % 70);
    const bool a = memo.Read(lba, got.data(), count);
    const bool b = disk.Read(lba, want.data(), count);
    if (a != b || (a && std::memcmp(got.data(), want.data(), std::size_t{count} * kSector) != 0)) __builtin_trap();
  }
  return 0;
}
