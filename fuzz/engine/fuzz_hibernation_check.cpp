// The shutdown-state check over arbitrary bytes as an NTFS partition: the boot sector,
// the MFT, $Volume, the root index and the hibernation file's header, all untrusted. It
// must end, stay inside the partition and never write.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "disk/disk_sector.h"
#include "engine/ntfs/hibernation_check.h"
#include "engine/ntfs/ntfs_result.h"

namespace {

// The input as a read-only disk of 512-byte sectors; the partition is all of it.
class clFuzzDisk : public clSectorDisk {
public:
  clFuzzDisk(const std::uint8_t* data, std::size_t size) : bytes_(data, data + size) {
    bytes_.resize((bytes_.size() + 511) / 512 * 512, 0);
  }
  bool GetGeometry(std::uint32_t&, std::uint32_t&) override { return false; }
  std::uint32_t GetSectorSize() override { return 512; }
  std::uint64_t GetSectorCount() override { return bytes_.size() / 512; }
  bool ReadSectors(std::uint32_t lbaLow, std::uint32_t lbaHigh, void* buffer, std::uint32_t count) override {
    const std::uint64_t lba = (static_cast<std::uint64_t>(lbaHigh) << 32) | lbaLow;
    if (lba > GetSectorCount() || count > GetSectorCount() - lba) return false;
    std::memcpy(buffer, bytes_.data() + lba * 512, std::size_t{count} * 512);
    return true;
  }
  bool WriteSectors(std::uint32_t, std::uint32_t, const void*, std::uint32_t) override { std::abort(); }
  void CloseDevice() override {}
  bool ClearDriveLayout(std::uint32_t) override { std::abort(); }
  bool WriteDriveLayout(std::uint32_t, const std::uint8_t*, std::uint32_t, std::uint32_t) override { std::abort(); }
  std::int32_t DiskNumber() const override { return 0; }
  bool IsRemoved() const override { return false; }

private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > (8u << 20)) return 0;
  clFuzzDisk disk(data, size);
  NtfsShutdownState state;
  const std::uint32_t result = CheckNtfsShutdown(disk, 0, disk.GetSectorCount(), state);
  // A state is only claimed from a volume that was read.
  if (result != NTFS_OK && (state.dirty || state.hibernated)) std::abort();
  if (state.hibernated && !state.hibernationFile) std::abort();
  return 0;
}
