// The sector-size evidence over a disk made of the fuzz input, read in 512- and in
// 4096-byte sectors: MBR entries pointing anywhere (past the disk's end, at 2^32 - 1),
// GPT headers at either place. It reads only the disk's own sectors, never writes, and
// names only 0 or the other of the two sizes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "engine/volume/sector_size_evidence.h"
#include "tests/support/test_disk.h"

namespace {

class InputDisk : public clTestDisk {
public:
  InputDisk(const std::uint8_t* data, std::size_t size, std::uint32_t sectorSize)
      : clTestDisk(size / sectorSize, sectorSize), data_(data) {}

  bool ReadAt(std::uint64_t lba, void* buffer, std::uint32_t count) override {
    if (!OnDisk(lba, count)) std::abort();  // the evidence never reads past the disk
    std::memcpy(buffer, data_ + lba * sectorBytes, std::size_t{count} * sectorBytes);
    return true;
  }
  bool WriteAt(std::uint64_t, const void*, std::uint32_t) override { std::abort(); }

private:
  const std::uint8_t* data_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  for (const std::uint32_t sectorSize : {512u, 4096u}) {
    InputDisk disk(data, size, sectorSize);
    const std::uint32_t named = OtherNamedSectorSize(disk);
    if (named != 0 && (named == sectorSize || (named != 512 && named != 4096))) std::abort();
  }
  return 0;
}
