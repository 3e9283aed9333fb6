#include "disk/disk_sector.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "tests/support/test_disk.h"

namespace {
// A disk in memory that records every write request.
class clRecordingDisk : public clTestDisk {
public:
  clRecordingDisk(std::uint32_t sectorSize, std::uint64_t sectors)
      : clTestDisk(sectors, sectorSize), data_(sectorSize * sectors) {}

  bool GetGeometry(std::uint32_t&, std::uint32_t&) override { return false; }
  bool ReadAt(std::uint64_t lba, void* buffer, std::uint32_t count) override {
    if (failReads || lba + count > GetSectorCount()) return false;
    std::memcpy(buffer, data_.data() + lba * sectorBytes, std::size_t{count} * sectorBytes);
    return true;
  }
  bool WriteAt(std::uint64_t lba, const void* buffer, std::uint32_t count) override {
    writes.emplace_back(lba, count);
    if (writes.size() == failWriteNumber || lba + count > GetSectorCount()) return false;
    std::memcpy(data_.data() + lba * sectorBytes, buffer, std::size_t{count} * sectorBytes);
    return true;
  }

  std::vector<std::uint8_t>& data() { return data_; }
  std::vector<std::pair<std::uint64_t, std::uint32_t>> writes;
  std::size_t failWriteNumber = 0;  // 1-based write request that fails; 0 none
  bool failReads = false;

private:
  std::vector<std::uint8_t> data_;
};

using Pieces = std::vector<std::pair<std::uint64_t, std::uint32_t>>;

TEST(FillSectors, WritesPiecesOfAtMost64Sectors) {
  clRecordingDisk disk(512, 200);
  ASSERT_TRUE(disk.FillSectors(10, 100, 0xA5));
  EXPECT_EQ(disk.writes, (Pieces{{10, 64}, {74, 36}}));
  for (std::size_t i = 0; i < disk.data().size(); ++i) {
    const bool inside = i >= 10 * 512 && i < 110 * 512;
    ASSERT_EQ(disk.data()[i], inside ? 0xA5 : 0x00) << "byte " << i;
  }
}

TEST(FillSectors, ASingleSectorIsOneWrite) {
  clRecordingDisk disk(4096, 4);
  disk.data().assign(disk.data().size(), 0xFF);
  ASSERT_TRUE(disk.FillSectors(0, 1, 0));
  EXPECT_EQ(disk.writes, (Pieces{{0, 1}}));
  EXPECT_EQ(disk.data()[4095], 0);
  EXPECT_EQ(disk.data()[4096], 0xFF);
}

TEST(FillSectors, StopsAtTheFirstFailedWrite) {
  clRecordingDisk disk(512, 400);
  disk.failWriteNumber = 2;
  EXPECT_FALSE(disk.FillSectors(0, 200, 1));
  EXPECT_EQ(disk.writes.size(), 2u);
}

TEST(FillSectors, RefusesWhatCannotBeWritten) {
  clRecordingDisk disk(512, 10);
  EXPECT_FALSE(disk.FillSectors(0, 0, 0));  // a piece of 0 sectors
  EXPECT_FALSE(disk.FillSectors(~std::uint64_t{0} - 5, 10, 0));  // wraps past the last LBA
  EXPECT_TRUE(disk.writes.empty());
  clRecordingDisk noSectors(0, 0);
  EXPECT_FALSE(noSectors.FillSectors(0, 1, 0));
}

TEST(DiskSignature, ReadFromByte440OfSectorZero) {
  clRecordingDisk disk(512, 4);
  const std::uint8_t sig[4] = {0x78, 0x56, 0x34, 0x12};
  std::memcpy(disk.data().data() + 440, sig, 4);
  EXPECT_EQ(ReadDiskSignature(disk), 0x12345678u);
  disk.failReads = true;
  EXPECT_EQ(ReadDiskSignature(disk), 0u);
  clRecordingDisk tiny(256, 4);  // too small a sector to hold the field
  EXPECT_EQ(ReadDiskSignature(tiny), 0u);
}
}  // namespace
