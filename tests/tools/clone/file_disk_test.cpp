// The cloner's image-file disk through the system's file calls, on the simulated
// machine's files: its refusals, transfers at the file's bytes, the handle's sharing and
// the set-layout request judged by sfdisk.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "os/file.h"
#include "os/sim/sim_machine.h"
#include "tests/support/partition_dump.h"
#include "tests/support/system_tool.h"
#include "tools/clone/file_disk.h"

namespace {
constexpr char kImage[] = "C:\\disk.img";

// The simulated machine is shared by the whole process, so it is reset on both sides of each test
// and no image or open handle carries over.
class FileDisk : public ::testing::Test {
protected:
  void SetUp() override { os::sim::ResetMachine(); }
  void TearDown() override { os::sim::ResetMachine(); }

  // An image of bytes bytes at kImage, each byte its offset's low bits, so any read at
  // the wrong place shows.
  std::filesystem::path MakeImage(std::uint64_t bytes) {
    const std::filesystem::path host = os::sim::HostPath(kImage);
    std::vector<std::uint8_t> data(bytes);
    // Within a sector the values repeat every 256 bytes, and i >> 9 adds one for each 512 bytes:
    // offset 0 holds 0, offset 512 holds 1. Sector starts therefore differ until the pattern comes
    // round after 256 sectors of 512 bytes.
    for (std::uint64_t i = 0; i < bytes; ++i) data[i] = static_cast<std::uint8_t>(i * 7 + (i >> 9));
    EXPECT_TRUE(kvtest::WriteFileBytes(host, data));
    return host;
  }
};

// Each case must fail with its own reason, not just fail. The last one names the existing image,
// so that only the sector size can be at fault.
TEST_F(FileDisk, RefusesWhatIsNoImageFile) {
  MakeImage(4096);
  os::sim::MakeFolder("C:\\images");
  struct Case {
    const char* path;
    std::uint32_t sectorSize;
    const char* says;
  } cases[] = {
      {"C:\\missing.img", 512, "cannot open C:\\missing.img"},
      {"C:\\images", 512, "C:\\images is a folder"},
      {"\\\\.\\PhysicalDrive0", 512, "\\\\.\\PhysicalDrive0 names a device, not an image file"},
      {"\\\\.\\C:", 512, "names a device"},
      {"\\\\?\\Volume{0f1e2d3c-0000-0000-0000-000000000001}", 512, "names a device"},
      {"//./PhysicalDrive1", 512, "names a device"},
      {kImage, 1024, "sectors of 1024 bytes are not supported"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string why;
    EXPECT_EQ(clFileDisk::Open(c.path, c.sectorSize, 7, /*readOnly=*/true, why), nullptr);
    EXPECT_NE(why.find(c.says), std::string::npos) << why;
  }
}

TEST_F(FileDisk, TransfersAtTheFilesOwnBytesAndNeverPastItsLastWholeSector) {
  for (const std::uint32_t sectorSize : {512u, 4096u}) {
    SCOPED_TRACE(sectorSize);
    // The second sector size starts from an empty machine, without the first round's image.
    os::sim::ResetMachine();
    const std::uint64_t sectors = 40;
    // With 512-byte sectors the file has 40 * 512 + 100 = 20580 bytes, which must count as 40
    // sectors, the last 100 bytes left out.
    const std::filesystem::path host = MakeImage(sectors * sectorSize + 100);  // a part sector at the end
    std::string why;
    auto disk = clFileDisk::Open(kImage, sectorSize, 0x7FFF0001, /*readOnly=*/false, why);
    ASSERT_NE(disk, nullptr) << why;
    EXPECT_EQ(disk->GetSectorSize(), sectorSize);
    EXPECT_EQ(disk->GetSectorCount(), sectors);
    EXPECT_EQ(disk->DiskNumber(), 0x7FFF0001);

    const std::vector<std::uint8_t> before = kvtest::ReadFileBytes(host);
    std::vector<std::uint8_t> got(3 * sectorSize);
    // LBA 5 lies at byte 2560 with 512-byte sectors and at byte 20480 with 4096-byte ones.
    ASSERT_TRUE(disk->Read(5, got.data(), 3));
    EXPECT_TRUE(std::equal(got.begin(), got.end(), before.begin() + 5 * sectorSize));

    std::vector<std::uint8_t> pattern(2 * sectorSize);
    for (std::size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<std::uint8_t>(0xA5 ^ i);
    // Sectors 38 and 39, the last whole ones, so the write ends right where the part sector
    // begins.
    ASSERT_TRUE(disk->Write(sectors - 2, pattern.data(), 2));
    ASSERT_TRUE(disk->Flush());
    std::vector<std::uint8_t> back(2 * sectorSize);
    ASSERT_TRUE(disk->Read(sectors - 2, back.data(), 2));
    EXPECT_EQ(back, pattern);

    // Past the last whole sector nothing is read or written, the part sector included.
    EXPECT_FALSE(disk->Read(sectors - 1, got.data(), 2));
    EXPECT_FALSE(disk->Write(sectors, pattern.data(), 1));
    // Here LBA plus count wraps round to 0, so a range check that adds the two would let the read
    // through.
    EXPECT_FALSE(disk->Read(~std::uint64_t{0}, got.data(), 1));
    // An empty transfer at the very end is within the range and succeeds.
    EXPECT_TRUE(disk->Read(sectors, got.data(), 0));
    disk.reset();

    std::vector<std::uint8_t> expected = before;
    std::memcpy(expected.data() + (sectors - 2) * sectorSize, pattern.data(), pattern.size());
    // Comparing the whole file also covers the 100 bytes behind the last whole sector.
    EXPECT_EQ(kvtest::ReadFileBytes(host), expected) << "exactly the two written sectors changed";
  }
}

TEST_F(FileDisk, AReadOnlyDiskWritesNothingAndSharesOnlyReading) {
  const std::filesystem::path host = MakeImage(64 * 512);
  const std::vector<std::uint8_t> before = kvtest::ReadFileBytes(host);
  std::string why;
  auto source = clFileDisk::Open(kImage, 512, 0x7FFF0000, /*readOnly=*/true, why);
  ASSERT_NE(source, nullptr) << why;
  std::vector<std::uint8_t> sector(512, 0xEE);
  // Each way of changing the disk has to refuse by itself: a plain write, a fill and, below,
  // clearing the layout.
  EXPECT_FALSE(source->Write(3, sector.data(), 1));
  EXPECT_FALSE(source->FillSectors(3, 1, 0));
  EXPECT_TRUE(source->Flush()) << "nothing to bring onto the medium";
  EXPECT_FALSE(source->ClearDriveLayout(0x12345678));

  // A second reader is welcome; a writer is not, so the source cannot be the destination.
  auto reader = clFileDisk::Open(kImage, 512, 1, /*readOnly=*/true, why);
  EXPECT_NE(reader, nullptr) << why;
  // With the reader gone, the source's handle alone decides whether the writer gets in.
  reader.reset();
  EXPECT_EQ(clFileDisk::Open(kImage, 512, 1, /*readOnly=*/false, why), nullptr);
  EXPECT_NE(why.find("for reading and writing"), std::string::npos) << why;
  // Windows error 32 is the sharing violation, which tells this refusal from a missing file or a
  // denied access.
  EXPECT_NE(why.find("error 32"), std::string::npos) << why;
  // The source shares only reading, so it must be closed before the destination can open for
  // writing.
  source.reset();
  EXPECT_EQ(kvtest::ReadFileBytes(host), before);

  // The destination shares nothing: not even a reader opens it while the clone runs.
  auto destination = clFileDisk::Open(kImage, 512, 1, /*readOnly=*/false, why);
  ASSERT_NE(destination, nullptr) << why;
  EXPECT_EQ(clFileDisk::Open(kImage, 512, 0, /*readOnly=*/true, why), nullptr);
  // This open offers to share everything and goes past clFileDisk, so the refusal comes from the
  // sharing mode of the destination's handle.
  EXPECT_EQ(os::CreateFileA(kImage, os::kGenericRead, os::kFileShareRead | os::kFileShareWrite, os::kOpenExisting, 0),
            os::kInvalidHandle);
}

// Little-endian, as MBR fields are stored: 0xCAFEF00D becomes 0D F0 FE CA.
void Put32(std::uint8_t* at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

TEST_F(FileDisk, SetLayoutWritesTheTableAndChainSfdiskReads) {
  if (!kvtest::HaveTools({"sfdisk", "fdisk"})) GTEST_SKIP() << "sfdisk or fdisk missing";
  const std::uint64_t sectors = 131072;  // 64 MiB
  const std::filesystem::path host = MakeImage(sectors * 512);
  std::string why;
  auto disk = clFileDisk::Open(kImage, 512, 1, /*readOnly=*/false, why);
  ASSERT_NE(disk, nullptr) << why;
  // Kept from before the layout is written, to compare the boot code afterwards.
  std::vector<std::uint8_t> sector0(512);
  ASSERT_TRUE(disk->Read(0, sector0.data(), 1));

  // A primary, the extended partition, and two logicals: MBR group, then one per EBR.
  struct E {
    std::uint8_t type;
    // Starts are absolute sectors, also in the groups for the extended boot records. The extended
    // partition ends at 34816 + 96256 = 131072, the disk's end, and so do the link (55296 + 75776)
    // and the second logical (57344 + 73728). Each logical starts 2048 sectors after its boot
    // record.
    std::uint32_t start, count;
  } const layout[] = {
      {0x0C, 2048, 32768}, {0x0F, 34816, 96256}, {}, {},
      {0x07, 36864, 16384}, {0x05, 55296, 75776}, {}, {},
      {0x83, 57344, 73728}, {}, {}, {},
  };
  // Twelve entries of 16 bytes. Only the type at byte 4, the start at 8 and the count at 12 are
  // filled in; the boot flag stays 0, hence `bootable` is false in every expected row.
  std::vector<std::uint8_t> entries(sizeof layout / sizeof layout[0] * 16, 0);
  for (std::size_t i = 0; i < std::size(layout); ++i) {
    entries[i * 16 + 4] = layout[i].type;
    Put32(&entries[i * 16 + 8], layout[i].start);
    Put32(&entries[i * 16 + 12], layout[i].count);
  }
  EXPECT_FALSE(disk->WriteDriveLayout(0xCAFEF00D, entries.data(), 12, 4096)) << "a table in another unit";
  ASSERT_TRUE(disk->WriteDriveLayout(0xCAFEF00D, entries.data(), 12, 512));
  ASSERT_TRUE(disk->Flush());
  disk.reset();

  const std::vector<std::uint8_t> image = kvtest::ReadFileBytes(host);
  // The boot code takes the first 440 bytes of an MBR; the disk signature, which the call does
  // change, follows it.
  EXPECT_TRUE(std::equal(sector0.begin(), sector0.begin() + 440, image.begin())) << "boot code kept";
  const kvtest::DumpedTable dumped = kvtest::DumpPartitionTable(host);
  EXPECT_EQ(dumped.label, "dos");
  EXPECT_EQ(dumped.labelId, "0xcafef00d");
  // The two primaries are numbered by slot and logicals count from 5. The 0x05 link is no
  // partition of its own, so the second logical is 6.
  const std::vector<kvtest::DumpedPartition> want = {
      {1, 2048, 32768, "c", false},
      {2, 34816, 96256, "f", false},
      {5, 36864, 16384, "7", false},
      {6, 57344, 73728, "83", false},
  };
  EXPECT_EQ(dumped.partitions, want);
  // Listing the entries does not prove them consistent, so sfdisk's own check has to end with
  // status 0 too.
  EXPECT_EQ(kvtest::Run("PATH=$PATH:/usr/sbin:/sbin sfdisk -q --verify '" + host.string() + "' >/dev/null 2>&1"), 0);

  // Cleared: four empty entries under the same boot code.
  disk = clFileDisk::Open(kImage, 512, 1, /*readOnly=*/false, why);
  ASSERT_NE(disk, nullptr) << why;
  ASSERT_TRUE(disk->ClearDriveLayout(0x0BADF00D));
  disk.reset();
  const kvtest::DumpedTable cleared = kvtest::DumpPartitionTable(host);
  // The new signature is found, so the disk holds an empty table and not merely no table.
  EXPECT_EQ(cleared.labelId, "0x0badf00d");
  EXPECT_TRUE(cleared.partitions.empty());
}
}  // namespace
