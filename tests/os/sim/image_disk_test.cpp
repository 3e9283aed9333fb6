/*
 * Exercises a disk backed by an image file: sizes, transfers, injected faults, large addresses and
 * writes held in memory. Most tests create the disk with Make in a temporary folder, send it
 * requests and compare the result with the file's own bytes, so an error shared by the disk's read
 * and write cannot hide. Changes to Faults() count from the next request on, without reopening.
 * The call counters show how many requests were made, failed ones included.
 */
#include "os/sim/devices/image_disk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <numeric>
#include <vector>

#include "tests/support/partition_dump.h"
#include "tests/support/temp_dir.h"

namespace {
// Bytes climb by 7 and wrap at 256, so seed 1 gives 1, 8, 15. Patterns with different seeds differ
// at every position.
std::vector<std::uint8_t> Pattern(std::size_t bytes, std::uint8_t seed) {
  std::vector<std::uint8_t> v(bytes);
  for (std::size_t i = 0; i < bytes; ++i) v[i] = static_cast<std::uint8_t>(seed + i * 7);
  return v;
}

// Bytes of the image file itself, read through the C library rather than the disk.
std::vector<std::uint8_t> FileBytesAt(const std::filesystem::path& path, std::uint64_t offset, std::size_t count) {
  // Returns an empty vector when the file cannot be opened, the seek fails or fewer bytes are
  // there than asked for, so a partial read never compares equal to expected data.
  std::vector<std::uint8_t> v(count);
  std::FILE* f = std::fopen(path.string().c_str(), "rb");
  if (!f) return {};
#ifdef _WIN32
  // The seek takes a 64-bit offset because the sparse-image test reads beyond 2 TiB, which a
  // 32-bit long cannot express.
  const bool seeked = _fseeki64(f, static_cast<long long>(offset), SEEK_SET) == 0;
#else
  const bool seeked = fseeko(f, static_cast<off_t>(offset), SEEK_SET) == 0;
#endif
  const bool read = seeked && std::fread(v.data(), 1, count, f) == count;
  std::fclose(f);
  if (!read) v.clear();
  return v;
}

class ImageDisk : public ::testing::Test {
protected:
  std::unique_ptr<clImageDisk> Make(std::uint64_t sectors, std::uint32_t sectorSize = 512) {
    auto disk = clImageDisk::Create(path_.string(), sectorSize, sectors, 7);
    // An ASSERT cannot be used in a function that returns a value, so a failed Create is recorded
    // here and null still goes back to the caller.
    EXPECT_TRUE(disk);
    return disk;
  }
  kvtest::TempDir dir_;
  std::filesystem::path path_ = dir_ / "disk.img";
};

TEST_F(ImageDisk, AnswersItsSizeAndGeometry) {
  auto disk = Make(1000);
  ASSERT_TRUE(disk);
  EXPECT_EQ(disk->GetSectorSize(), 512u);
  EXPECT_EQ(disk->GetSectorCount(), 1000u);
  EXPECT_EQ(disk->DiskNumber(), 7);
  EXPECT_FALSE(disk->IsRemoved());
  std::uint32_t heads = 0, sectorsPerTrack = 0;
  EXPECT_TRUE(disk->GetGeometry(heads, sectorsPerTrack));
  EXPECT_EQ(heads, 255u);
  EXPECT_EQ(sectorsPerTrack, 63u);
  EXPECT_EQ(std::filesystem::file_size(path_), 512000u);

  // A trailing part sector is not part of the disk.
  std::filesystem::resize_file(path_, 512 * 10 + 100);
  auto reopened = clImageDisk::Open(path_.string(), 512, 1);
  ASSERT_TRUE(reopened);
  // The file now has 5220 bytes: ten whole sectors and 100 bytes over, which are not counted.
  EXPECT_EQ(reopened->GetSectorCount(), 10u);
}

TEST_F(ImageDisk, RefusesWhatItCannotServe) {
  EXPECT_FALSE(clImageDisk::Open((dir_ / "missing.img").string(), 512, 0));
  EXPECT_FALSE(clImageDisk::Create(path_.string(), 1024, 10, 0));
  EXPECT_FALSE(clImageDisk::Create(path_.string(), 0, 10, 0));
  // The product would be 2^66 - 4096 bytes, more than 64 bits hold. It must be refused rather than
  // wrapped into some other size.
  EXPECT_FALSE(clImageDisk::Create(path_.string(), 4096, ~std::uint64_t{0} / 1024, 0));
  EXPECT_FALSE(clImageDisk::Create((dir_ / "no/such/folder.img").string(), 512, 10, 0));
}

TEST_F(ImageDisk, WritesLandAtTheirByteOffsetAndReadBack) {
  auto disk = Make(64);
  const auto data = Pattern(3 * 512, 1);
  ASSERT_TRUE(disk->Write(10, data.data(), 3));
  // Looks at the file directly: a disk that used the same wrong offset for writing and reading
  // would still pass the read-back below.
  EXPECT_EQ(FileBytesAt(path_, 10 * 512, data.size()), data);
  std::vector<std::uint8_t> back(3 * 512);
  ASSERT_TRUE(disk->Read(10, back.data(), 3));
  EXPECT_EQ(back, data);
  // Three sectors in one request count as one call.
  EXPECT_EQ(disk->ReadCalls(), 1u);
  EXPECT_EQ(disk->WriteCalls(), 1u);
}

TEST_F(ImageDisk, TransfersBeyondTheEndFail) {
  auto disk = Make(64);
  std::vector<std::uint8_t> buffer(2 * 512);
  // Sectors 62 and 63 are the last two, so this transfer ends exactly at the end of the disk.
  EXPECT_TRUE(disk->Read(62, buffer.data(), 2));
  EXPECT_FALSE(disk->Read(63, buffer.data(), 2));
  EXPECT_FALSE(disk->Read(64, buffer.data(), 1));
  EXPECT_FALSE(disk->Write(63, buffer.data(), 2));
  // The two halves form 2^64 - 1, and adding 2 gives 1, which would look like an end inside the
  // disk.
  EXPECT_FALSE(disk->ReadSectors(0xFFFFFFFFu, 0xFFFFFFFFu, buffer.data(), 2));  // LBA + count wraps
  EXPECT_FALSE(disk->Read(0, nullptr, 1));
  // The refused write at sector 63 must not have lengthened the file.
  EXPECT_EQ(std::filesystem::file_size(path_), 64u * 512);
}

TEST_F(ImageDisk, ZeroSectorTransfersTouchNothing) {
  auto disk = Make(8);
  // With the file gone, any transfer that reached it would fail.
  std::filesystem::remove(path_);
  EXPECT_TRUE(disk->Read(0, nullptr, 0));
  // Succeeds although the address is far beyond the 8 sectors: a count of zero is answered before
  // the range is looked at.
  EXPECT_TRUE(disk->Write(1000000, nullptr, 0));
  EXPECT_EQ(disk->ReadCalls(), 0u);
  EXPECT_EQ(disk->WriteCalls(), 0u);
  EXPECT_FALSE(std::filesystem::exists(path_));
  std::uint8_t sector[512];
  // The image is opened by the first real transfer, not held open since Create. The failed attempt
  // is still counted.
  EXPECT_FALSE(disk->Read(0, sector, 1));
  EXPECT_EQ(disk->ReadCalls(), 1u);
}

TEST_F(ImageDisk, FillOf100SectorsIsTwoWrites) {
  auto disk = Make(200);
  disk->Faults().maxTransferSectors = 64;  // a bigger piece would fail
  // The fill is cut into pieces of at most 64 sectors, here 64 and 36.
  ASSERT_TRUE(disk->FillSectors(50, 100, 0xA5));
  EXPECT_EQ(disk->WriteCalls(), 2u);
  const auto bytes = kvtest::ReadFileBytes(path_);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    ASSERT_EQ(bytes[i], (i >= 50 * 512 && i < 150 * 512) ? 0xA5 : 0) << "byte " << i;
  }
}

TEST_F(ImageDisk, UnreadableSectorFailsOnlyTheReadsTouchingIt) {
  auto disk = Make(100);
  // Both ends of the range are included, so only sector 40 is bad.
  disk->Faults().unreadable.push_back({40, 40});
  std::vector<std::uint8_t> buffer(8 * 512);
  EXPECT_FALSE(disk->Read(40, buffer.data(), 1));
  // Covers 36 to 43 and fails as a whole because 40 lies inside; the read of 32 to 39 below stops
  // just short of it.
  EXPECT_FALSE(disk->Read(36, buffer.data(), 8));
  EXPECT_FALSE(disk->Read(40, buffer.data(), 8));
  EXPECT_TRUE(disk->Read(39, buffer.data(), 1));
  EXPECT_TRUE(disk->Read(41, buffer.data(), 1));
  EXPECT_TRUE(disk->Read(32, buffer.data(), 8));
  EXPECT_TRUE(disk->Write(40, buffer.data(), 1));  // writing it still works
  EXPECT_EQ(disk->ReadCalls(), 6u);  // failed requests count too

  disk->Faults().unwritable.push_back({60, 61});
  // Covers 55 to 60 and so touches the first unwritable sector. Reading 60 and 61 still works, as
  // the two fault lists are separate.
  EXPECT_FALSE(disk->Write(55, buffer.data(), 6));
  EXPECT_TRUE(disk->Write(62, buffer.data(), 1));
  EXPECT_TRUE(disk->Read(60, buffer.data(), 2));
}

TEST_F(ImageDisk, LongerTransfersThanTheLimitFail) {
  auto disk = Make(100);
  disk->Faults().maxTransferSectors = 4;
  std::vector<std::uint8_t> buffer(5 * 512);
  EXPECT_TRUE(disk->Read(0, buffer.data(), 4));
  // A request over the limit fails; it is not split into smaller ones for the caller.
  EXPECT_FALSE(disk->Read(0, buffer.data(), 5));
  EXPECT_TRUE(disk->Write(0, buffer.data(), 4));
  EXPECT_FALSE(disk->Write(0, buffer.data(), 5));
}

TEST_F(ImageDisk, RemovedDiskFailsEveryTransfer) {
  auto disk = Make(100);
  std::vector<std::uint8_t> buffer(512);
  disk->Faults().removed = true;
  EXPECT_TRUE(disk->IsRemoved());
  EXPECT_FALSE(disk->Read(0, buffer.data(), 1));
  EXPECT_FALSE(disk->Write(0, buffer.data(), 1));
  EXPECT_FALSE(disk->FillSectors(0, 1, 0));
  EXPECT_FALSE(disk->ClearDriveLayout(1));
  EXPECT_EQ(ReadDiskSignature(*disk), 0u);
  disk->Faults().removed = false;
  EXPECT_TRUE(disk->Read(0, buffer.data(), 1));
}

TEST_F(ImageDisk, ReadOnlyDiskRefusesWrites) {
  // Creates the image with 16 zero sectors and drops the disk at once, so the file can be opened
  // again read-only.
  Make(16).reset();
  auto disk = clImageDisk::Open(path_.string(), 512, 3, true);
  ASSERT_TRUE(disk);
  std::vector<std::uint8_t> buffer(512, 1);
  EXPECT_TRUE(disk->Read(0, buffer.data(), 1));
  EXPECT_FALSE(disk->Write(0, buffer.data(), 1));
  // Four empty entries form an acceptable table, so the refusal comes from the disk being
  // read-only.
  EXPECT_FALSE(disk->WriteDriveLayout(1, std::vector<std::uint8_t>(64).data(), 4, 512));
  EXPECT_EQ(kvtest::ReadFileBytes(path_), std::vector<std::uint8_t>(16 * 512, 0));
}

TEST_F(ImageDisk, FourKibibyteSectors) {
  auto disk = Make(16, 4096);
  ASSERT_TRUE(disk);
  EXPECT_EQ(disk->GetSectorSize(), 4096u);
  EXPECT_EQ(disk->GetSectorCount(), 16u);
  const auto data = Pattern(2 * 4096, 9);
  ASSERT_TRUE(disk->Write(13, data.data(), 2));
  EXPECT_EQ(FileBytesAt(path_, 13 * 4096, data.size()), data);
  std::vector<std::uint8_t> back(data.size());
  EXPECT_FALSE(disk->Read(15, back.data(), 2));
  ASSERT_TRUE(disk->Read(13, back.data(), 2));
  EXPECT_EQ(back, data);
  // The same file served with 512-byte sectors has eight times as many.
  auto small = clImageDisk::Open(path_.string(), 512, 0);
  ASSERT_TRUE(small);
  EXPECT_EQ(small->GetSectorCount(), 128u);
}

TEST_F(ImageDisk, SparseImageBeyondTwoTebibytesAddressesHighLbas) {
  // 2^32 + 64 sectors of 512 bytes: LBAs past 2^31 and 2^32 need the full 64-bit offset.
  const std::uint64_t sectors = (std::uint64_t{1} << 32) + 64;
  auto disk = clImageDisk::Create(path_.string(), 512, sectors, 0);
  if (!disk) GTEST_SKIP() << "the temporary folder's file system holds no 2 TiB sparse file";
  EXPECT_EQ(disk->GetSectorCount(), sectors);
  EXPECT_EQ(std::filesystem::file_size(path_), sectors * 512);
  // One address above 2^31, where a signed 32-bit value turns negative, one above 2^32, and the
  // very last sector.
  const std::uint64_t lbas[] = {(std::uint64_t{1} << 31) + 1, (std::uint64_t{1} << 32) + 3, sectors - 1};
  std::uint8_t seed = 1;
  for (std::uint64_t lba : lbas) {
    const auto data = Pattern(512, seed++);
    ASSERT_TRUE(disk->Write(lba, data.data(), 1)) << lba;
    EXPECT_EQ(FileBytesAt(path_, lba * 512, 512), data) << lba;
    std::vector<std::uint8_t> back(512);
    // The address is passed as its low half and then its high half: 2^32 + 3 goes in as 3 and 1.
    ASSERT_TRUE(disk->ReadSectors(static_cast<std::uint32_t>(lba), static_cast<std::uint32_t>(lba >> 32), back.data(), 1));
    EXPECT_EQ(back, data) << lba;
  }
  // The low 32 bits alone name another sector, which stays empty.
  EXPECT_EQ(FileBytesAt(path_, 3 * 512, 512), std::vector<std::uint8_t>(512, 0));
  std::uint8_t sector[1024];
  EXPECT_FALSE(disk->Read(sectors - 1, sector, 2));
}

TEST_F(ImageDisk, CloseDeviceGivesTheFileBackAndTheNextTransferSeesCurrentData) {
  auto disk = Make(8);
  std::vector<std::uint8_t> buffer(512, 0x11);
  ASSERT_TRUE(disk->Write(2, buffer.data(), 1));
  disk->CloseDevice();
  EXPECT_EQ(disk->CloseCalls(), 1u);
  // Another writer changes the image while the disk holds no handle.
  std::vector<std::uint8_t> image(8 * 512, 0x22);
  ASSERT_TRUE(kvtest::WriteFileBytes(path_, image));
  ASSERT_TRUE(disk->Read(2, buffer.data(), 1));
  EXPECT_EQ(buffer, std::vector<std::uint8_t>(512, 0x22));
#ifndef _WIN32
  // A file put in the image's place is only seen after CloseDevice.
  const auto other = dir_ / "other.img";
  ASSERT_TRUE(kvtest::WriteFileBytes(other, std::vector<std::uint8_t>(8 * 512, 0x33)));
  std::filesystem::rename(other, path_);
  ASSERT_TRUE(disk->Read(2, buffer.data(), 1));
  // The read before the rename left the image open, and an open POSIX handle stays with the old
  // file when another takes over its name.
  EXPECT_EQ(buffer[0], 0x22);
  disk->CloseDevice();
  ASSERT_TRUE(disk->Read(2, buffer.data(), 1));
  EXPECT_EQ(buffer[0], 0x33);
#endif
}

TEST_F(ImageDisk, SignatureIsZeroWhenSectorZeroCannotBeRead) {
  auto disk = Make(8);
  std::vector<std::uint8_t> sector(512, 0);
  // The signature is stored at bytes 440 to 443, lowest byte first, so EF BE AD DE reads as
  // 0xDEADBEEF.
  sector[440] = 0xEF;
  sector[441] = 0xBE;
  sector[442] = 0xAD;
  sector[443] = 0xDE;
  ASSERT_TRUE(disk->Write(0, sector.data(), 1));
  EXPECT_EQ(ReadDiskSignature(*disk), 0xDEADBEEFu);
  disk->Faults().unreadable.push_back({0, 0});
  EXPECT_EQ(ReadDiskSignature(*disk), 0u);
}
}  // namespace

namespace {
// A read-only image a simulated device writes to: the writes read back, the file keeps
// its bytes, and putting the old contents back leaves nothing changed.
TEST_F(ImageDisk, WritesKeptInMemoryNeverReachTheFile) {
  const auto original = Pattern(16 * 512, 3);
  ASSERT_TRUE(kvtest::WriteFileBytes(path_, original));
  auto disk = clImageDisk::Open(path_.string(), 512, 4, /*readOnly=*/true);
  ASSERT_TRUE(disk);
  const auto marks = Pattern(3 * 512, 90);
  // Being read-only, the disk refuses this until KeepWritesInMemory is called.
  EXPECT_FALSE(disk->Write(5, marks.data(), 3));
  disk->KeepWritesInMemory();
  ASSERT_TRUE(disk->Write(5, marks.data(), 3));
  EXPECT_EQ(disk->HeldSectorsChanged(), 3u);

  // A read across the held sectors gets them in place, the rest from the file.
  std::vector<std::uint8_t> got(10 * 512);
  // Reads sectors 2 to 11, of which 5 to 7 are held in memory, so one request has to join both
  // sources in the right order.
  ASSERT_TRUE(disk->Read(2, got.data(), 10));
  for (std::uint64_t lba = 2; lba < 12; ++lba) {
    const bool held = lba >= 5 && lba < 8;
    const auto* want = held ? marks.data() + (lba - 5) * 512 : original.data() + lba * 512;
    EXPECT_TRUE(std::equal(want, want + 512, got.begin() + (lba - 2) * 512)) << "LBA " << lba;
  }
  EXPECT_EQ(kvtest::ReadFileBytes(path_), original);

  ASSERT_TRUE(disk->Write(5, original.data() + 5 * 512, 3));
  // The count is of sectors that differ from the file, not of sectors written: putting the old
  // contents back brings it to zero.
  EXPECT_EQ(disk->HeldSectorsChanged(), 0u);
  disk->CloseDevice();
  EXPECT_EQ(disk->HeldSectorsChanged(), 0u);
  EXPECT_EQ(kvtest::ReadFileBytes(path_), original);
}
}  // namespace
