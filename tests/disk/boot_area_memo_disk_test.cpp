// The source's boot area and its partitions' first sectors are read from the disk once, on
// a table sfdisk wrote; the logical partitions' sectors, everything else, every read of an
// area holding a bad sector, and every read after a write go to the disk as before.
#include "disk/boot_area_memo_disk.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/partition_dump.h"
#include "tests/support/temp_dir.h"
#include "tests/support/vector_disk.h"

namespace {

constexpr std::uint32_t kSector = 512;
// Where the table make_tables.sh writes puts its partitions.
constexpr std::uint64_t kFirstPrimary = 2048, kSecondPrimary = 18432, kFirstLogical = 26626;

class CountingDisk : public kvtest::VectorDisk {
public:
  using VectorDisk::VectorDisk;
  std::vector<std::pair<std::uint64_t, std::uint32_t>> reads;
  std::uint64_t badSector = ~std::uint64_t{0};

protected:
  bool ReadAt(std::uint64_t lba, void* buffer, std::uint32_t count) override {
    reads.emplace_back(lba, count);
    if (badSector >= lba && badSector - lba < count) return false;
    return VectorDisk::ReadAt(lba, buffer, count);
  }
};

class BootAreaMemo : public ::testing::Test {
protected:
  void SetUp() override {
    if (!kvtest::HaveTools({"sfdisk", "truncate"})) GTEST_SKIP() << "sfdisk or truncate missing";
    const std::string script = (kvtest::SourceDir() / "tests/fixtures/make_tables.sh").string();
    ASSERT_EQ(kvtest::Run("bash '" + script + "' '" + dir_.path().string() + "' mbr"), 0);
    image_ = kvtest::ReadFileBytes(dir_.path() / "mbr.img");
    ASSERT_GE(image_.size(), (kFirstLogical + 1) * kSector);
    // Each sector made recognisable, so that a wrong answer cannot match by chance.
    for (std::uint64_t s = 1; s * kSector < image_.size(); ++s) {
      std::memcpy(image_.data() + s * kSector + 400, &s, sizeof s);
    }
  }

  // Reads `count` sectors at lba through the memo and checks them against the image.
  static void ReadAndCompare(clSectorDisk& disk, const std::vector<std::uint8_t>& image, std::uint64_t lba,
                             std::uint32_t count, bool expectOk = true) {
    std::vector<std::uint8_t> buffer(std::size_t{count} * kSector);
    ASSERT_EQ(disk.Read(lba, buffer.data(), count), expectOk) << "lba " << lba;
    if (!expectOk) return;
    ASSERT_EQ(0, std::memcmp(buffer.data(), image.data() + lba * kSector, buffer.size())) << "lba " << lba;
  }

  kvtest::TempDir dir_;
  std::vector<std::uint8_t> image_;
};

TEST_F(BootAreaMemo, TableTrackAndPrimaryStartsComeFromTheDiskOnce) {
  CountingDisk inner(image_);
  clBootAreaMemoDisk disk(inner);
  for (int pass = 0; pass < 3; ++pass) {
    ReadAndCompare(disk, image_, 0, 1);
    ReadAndCompare(disk, image_, 1, 62);
    ReadAndCompare(disk, image_, 8, 1);
    ReadAndCompare(disk, image_, kFirstPrimary, 1);
    ReadAndCompare(disk, image_, kSecondPrimary, 1);
    ReadAndCompare(disk, image_, kFirstLogical, 1);
    ReadAndCompare(disk, image_, kFirstPrimary + 1, 1);
    ReadAndCompare(disk, image_, 60, 8);  // reaches past the area
    disk.CloseDevice();                   // the source is not written: what is kept stays
  }
  using Reads = std::vector<std::pair<std::uint64_t, std::uint32_t>>;
  const Reads once{{0, kBootAreaMemoSectors}, {kFirstPrimary, 1}, {kSecondPrimary, 1}, {kFirstLogical, 1},
                   {kFirstPrimary + 1, 1}, {60, 8}};
  const Reads again{{kFirstLogical, 1}, {kFirstPrimary + 1, 1}, {60, 8}};
  Reads expected = once;
  expected.insert(expected.end(), again.begin(), again.end());
  expected.insert(expected.end(), again.begin(), again.end());
  EXPECT_EQ(inner.reads, expected);

  // A write through the memo (never made on a source, but possible) drops what is kept.
  std::vector<std::uint8_t> sector(kSector, 0x5A);
  inner.writeEnd = inner.GetSectorCount();
  ASSERT_TRUE(disk.Write(3, sector.data(), 1));
  std::memcpy(image_.data() + 3 * kSector, sector.data(), kSector);
  inner.reads.clear();
  ReadAndCompare(disk, image_, 3, 1);
  ReadAndCompare(disk, image_, kFirstPrimary, 1);
  EXPECT_EQ(inner.reads, (Reads{{0, kBootAreaMemoSectors}, {kFirstPrimary, 1}}));
}

// A bad sector in the boot area: the area is not kept, and each read meets the fault, or
// reads its good sectors, exactly where and as often as without the memo.
TEST_F(BootAreaMemo, ABadSectorInTheAreaLeavesEveryReadToTheDisk) {
  CountingDisk inner(image_);
  inner.badSector = 40;
  clBootAreaMemoDisk disk(inner);
  for (int pass = 0; pass < 2; ++pass) {
    ReadAndCompare(disk, image_, 0, 1);
    ReadAndCompare(disk, image_, 40, 1, false);
    ReadAndCompare(disk, image_, 30, 20, false);
    ReadAndCompare(disk, image_, kFirstPrimary, 1);
  }
  using Reads = std::vector<std::pair<std::uint64_t, std::uint32_t>>;
  const Reads pass{{0, 1}, {40, 1}, {30, 20}, {kFirstPrimary, 1}};
  Reads expected{{0, kBootAreaMemoSectors}};
  expected.insert(expected.end(), pass.begin(), pass.end());
  expected.insert(expected.end(), pass.begin(), pass.end());
  EXPECT_EQ(inner.reads, expected);
}

}  // namespace
