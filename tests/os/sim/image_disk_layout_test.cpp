// The set-layout requests of the image disk, read back by the system's partitioning tool.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "disk/partition_table.h"
#include "os/sim/devices/image_disk.h"
#include "tests/support/partition_dump.h"
#include "tests/support/temp_dir.h"

namespace {
// One table entry as the tests state it. Starts count from the beginning of the disk, even for
// logicals and for links to the next record, and are in the disk's own sectors. A default E
// becomes sixteen zero bytes, which is an unused slot.
struct E {
  std::uint8_t boot = 0, type = 0;
  std::uint32_t start = 0, count = 0;
};

void Put32(std::uint8_t* at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
std::uint32_t Get32(const std::uint8_t* at) {
  return std::uint32_t{at[0]} | std::uint32_t{at[1]} << 8 | std::uint32_t{at[2]} << 16 | std::uint32_t{at[3]} << 24;
}

// Packs each entry into 16 bytes: boot flag at 0, type at 4, start at 8 and count at 12, both
// little-endian. The CHS bytes 1-3 and 5-7 stay zero, so a table read back from disk must go
// through WithoutChs before it is compared with this.
std::vector<std::uint8_t> Entries(const std::vector<E>& list) {
  std::vector<std::uint8_t> bytes(list.size() * 16, 0);
  for (std::size_t i = 0; i < list.size(); ++i) {
    bytes[i * 16] = list[i].boot;
    bytes[i * 16 + 4] = list[i].type;
    Put32(&bytes[i * 16 + 8], list[i].start);
    Put32(&bytes[i * 16 + 12], list[i].count);
  }
  return bytes;
}

// The MBR and its chain as 16-byte entries with absolute starts, read with plain byte
// arithmetic so the check does not lean on the code under test.
std::vector<std::uint8_t> RawChain(const std::vector<std::uint8_t>& image, std::uint32_t sectorSize) {
  std::vector<std::uint8_t> table;
  // The record being read, and the start of the first extended partition. The base stays 0 until a
  // link is followed, so starts in the MBR come out unchanged.
  std::uint64_t lba = 0, extendedBase = 0;
  // The limit of 64 records ends the walk even when a chain links back to itself.
  for (int records = 0; records < 64; ++records) {
    if ((lba + 1) * sectorSize > image.size()) break;
    const std::uint8_t* sector = image.data() + lba * sectorSize;
    if (sector[510] != 0x55 || sector[511] != 0xAA) break;
    std::uint64_t next = 0;
    for (int i = 0; i < 4; ++i) {
      std::uint8_t entry[16];
      std::memcpy(entry, sector + 446 + 16 * i, 16);
      const bool extended = entry[4] == 0x05 || entry[4] == 0x0F;
      // An entry with count 0 is unused and is copied unchanged, so each record adds exactly 64
      // bytes and positions in the result can be computed.
      if (Get32(entry + 12) != 0) {
        // Links count from the first extended partition, everything else from the record that
        // holds it. In the record at 36864 of a chain based at 26624, a logical stored as 2048
        // becomes 38912 and a link stored as 16384 becomes 43008.
        const std::uint64_t start = Get32(entry + 8) + (extended ? extendedBase : lba);
        Put32(entry + 8, static_cast<std::uint32_t>(start));
        if (extended && next == 0) next = start;
      }
      table.insert(table.end(), entry, entry + 16);
    }
    if (next == 0) break;
    // Set once only: later links still count from the first container, not from the record they
    // stand in.
    if (extendedBase == 0) extendedBase = next;
    lba = next;
  }
  return table;
}

// CHS fields are the writer's to compute from the geometry; nothing reads them back.
std::vector<std::uint8_t> WithoutChs(std::vector<std::uint8_t> table) {
  for (std::size_t i = 0; i + 16 <= table.size(); i += 16) {
    for (std::size_t at : {1, 2, 3, 5, 6, 7}) table[i + at] = 0;
  }
  return table;
}

class ImageDiskLayout : public ::testing::Test {
protected:
  // Gates the checks made with outside tools. The byte checks run on machines without them too.
  bool HaveSfdisk() const { return kvtest::HaveTools({"sfdisk", "fdisk"}); }
  kvtest::TempDir dir_;
  std::filesystem::path path_ = dir_ / "disk.img";
};

// Two primaries, an extended partition and three logicals, in 512-byte units.
const std::vector<E> kLayout512 = {
    {0x80, 0x83, 2048, 16384}, {0, 0x07, 18432, 8192}, {0, 0x0F, 26624, 104448}, {},
    {0, 0x83, 28672, 8192},    {0, 0x05, 36864, 6144}, {},                      {},
    {0, 0x0B, 38912, 4096},    {0, 0x05, 43008, 88064}, {},                     {},
    {0, 0x82, 45056, 86016},   {},                     {},                      {},
};

// Every start and count in kLayout512 is a multiple of 8, so the change to 4096-byte sectors loses
// nothing: 2048 becomes 256. A size below 512 would divide by zero.
std::vector<E> InUnitsOf(std::uint32_t sectorSize) {
  std::vector<E> out = kLayout512;
  for (E& e : out) {
    e.start /= sectorSize / 512;
    e.count /= sectorSize / 512;
  }
  return out;
}

TEST_F(ImageDiskLayout, LogicalPartitionsReadBackAsWritten) {
  for (std::uint32_t sectorSize : {512u, 4096u}) {
    SCOPED_TRACE(sectorSize);
    // 64 MiB is 131072 sectors of 512 bytes, exactly where the extended partition ends (26624 +
    // 104448), so the layout fills the disk to its last sector.
    const std::uint64_t sectors = 64ull * 1024 * 1024 / sectorSize;
    auto disk = clImageDisk::Create(path_.string(), sectorSize, sectors, 0);
    ASSERT_TRUE(disk);
    // Boot code, stray bytes where the table goes, and the rest of a large sector.
    std::vector<std::uint8_t> sector0(sectorSize);
    // This leaves bytes 444 and 445 as 141 and 154, so the zeros expected there later can only
    // come from the layout request.
    for (std::size_t i = 0; i < sectorSize; ++i) sector0[i] = static_cast<std::uint8_t>(i * 13 + 1);
    ASSERT_TRUE(disk->Write(0, sector0.data(), 1));

    const auto entries = Entries(InUnitsOf(sectorSize));
    ASSERT_TRUE(disk->WriteDriveLayout(0xCAFEF00D, entries.data(), 16, sectorSize));
    disk->CloseDevice();

    const auto image = kvtest::ReadFileBytes(path_);
    EXPECT_TRUE(std::equal(sector0.begin(), sector0.begin() + 440, image.begin())) << "boot code kept";
    // Compares nothing with 512-byte sectors, where the range is empty. With 4096 it covers the
    // 3584 bytes behind the boot record.
    EXPECT_TRUE(std::equal(sector0.begin() + 512, sector0.end(), image.begin() + 512)) << "rest of sector 0 kept";
    EXPECT_EQ(image[444], 0);
    EXPECT_EQ(image[445], 0);
    EXPECT_EQ(ReadDiskSignature(*disk), 0xCAFEF00Du);
    // Equality here proves that the relative starts on disk lead back to the absolute ones passed
    // in, and that unused slots keep their places.
    EXPECT_EQ(WithoutChs(RawChain(image, sectorSize)), entries) << "the chain reads back entry for entry";
    EXPECT_EQ(disk->WriteCalls(), 1u) << "layout requests are not sector requests";

    if (!HaveSfdisk()) continue;
    const auto dumped = kvtest::DumpPartitionTable(path_, sectorSize);
    EXPECT_EQ(dumped.label, "dos");
    EXPECT_EQ(dumped.labelId, "0xcafef00d");
    EXPECT_EQ(dumped.partitions, kvtest::TableAsDumped(entries));
    // Two primaries, the extended partition and three logicals. The two links between records are
    // not partitions of their own.
    EXPECT_EQ(dumped.partitions.size(), 6u);
    if (sectorSize == 512) {
      // The sbin folders are often not on an ordinary user's PATH, so they are added for this
      // command.
      EXPECT_EQ(kvtest::Run("PATH=$PATH:/usr/sbin:/sbin sfdisk -q --verify '" + path_.string() + "' >/dev/null 2>&1"), 0);
    }
  }
}

TEST_F(ImageDiskLayout, CopiesATableSfdiskMade) {
  if (!kvtest::HaveTools({"sfdisk", "truncate"})) GTEST_SKIP() << "sfdisk or truncate missing";
  const std::string script = (kvtest::SourceDir() / "tests/fixtures/make_tables.sh").string();
  ASSERT_EQ(kvtest::Run("bash '" + script + "' '" + dir_.path().string() + "' mbr"), 0);
  const auto source = kvtest::ReadFileBytes(dir_ / "mbr.img");
  const auto table = RawChain(source, 512);
  // The MBR and three chained records, each with four entries of 16 bytes.
  ASSERT_EQ(table.size(), 4u * 64);

  auto disk = clImageDisk::Create(path_.string(), 512, source.size() / 512, 0);
  ASSERT_TRUE(disk);
  // The table goes in with absolute starts, as RawChain returns it, and with the CHS bytes of the
  // source. The id has to be the one in the source image, because the two labels are compared
  // below.
  ASSERT_TRUE(disk->WriteDriveLayout(0x1234abcd, table.data(), static_cast<std::uint32_t>(table.size() / 16), 512));
  disk->CloseDevice();
  const auto original = kvtest::DumpPartitionTable(dir_ / "mbr.img");
  const auto copy = kvtest::DumpPartitionTable(path_);
  EXPECT_EQ(copy.labelId, original.labelId);
  EXPECT_EQ(copy.partitions, original.partitions);
  ASSERT_EQ(copy.partitions.size(), 6u);

  // Each record went to the sector it came from, with the same entries.
  const auto image = kvtest::ReadFileBytes(path_);
  for (std::uint64_t lba : {std::uint64_t{0}, std::uint64_t{26624}}) {
    for (std::size_t i = 0; i < 4; ++i) {
      const std::size_t at = lba * 512 + 446 + 16 * i;
      // These are the starts as stored, relative in the record at 26624, so this also checks the
      // encoding that RawChain would have undone.
      EXPECT_EQ(Get32(&image[at + 8]), Get32(&source[at + 8])) << lba << " entry " << i;
      EXPECT_EQ(Get32(&image[at + 12]), Get32(&source[at + 12])) << lba << " entry " << i;
      EXPECT_EQ(image[at + 4], source[at + 4]) << lba << " entry " << i;
    }
  }
}

TEST_F(ImageDiskLayout, ClearLeavesFourEmptyEntriesAndTheBootCode) {
  auto disk = clImageDisk::Create(path_.string(), 512, 131072, 0);
  ASSERT_TRUE(disk);
  std::vector<std::uint8_t> boot(512, 0x90);
  ASSERT_TRUE(disk->Write(0, boot.data(), 1));
  const auto entries = Entries(kLayout512);
  // Gives the clear something to remove; on a fresh image the table would be zero anyway.
  ASSERT_TRUE(disk->WriteDriveLayout(1, entries.data(), 16, 512));
  ASSERT_TRUE(disk->ClearDriveLayout(0x11223344));
  std::vector<std::uint8_t> sector(512);
  ASSERT_TRUE(disk->Read(0, sector.data(), 1));
  EXPECT_TRUE(IsValidMbr(sector));
  // Stops at 440 because the disk signature and the two bytes after it belong to the layout
  // request, not to the boot code.
  EXPECT_TRUE(std::all_of(sector.begin(), sector.begin() + 440, [](std::uint8_t b) { return b == 0x90; }));
  EXPECT_TRUE(std::all_of(sector.begin() + 446, sector.begin() + 510, [](std::uint8_t b) { return b == 0; }));
  EXPECT_EQ(ReadDiskSignature(*disk), 0x11223344u);
  if (HaveSfdisk()) {
    disk->CloseDevice();
    const auto dumped = kvtest::DumpPartitionTable(path_);
    EXPECT_EQ(dumped.label, "dos");
    EXPECT_EQ(dumped.labelId, "0x11223344");
    EXPECT_TRUE(dumped.partitions.empty());
  }
}

TEST_F(ImageDiskLayout, ProtectiveMbrIsWrittenAsGiven) {
  auto disk = clImageDisk::Create(path_.string(), 512, 2048, 0);
  ASSERT_TRUE(disk);
  // The count reaches far beyond this 2048-sector disk and must still be accepted: the bounds that
  // apply to extended partitions do not apply to this entry.
  const auto entries = Entries({{0, 0xEE, 1, 0xFFFFFFFF}, {}, {}, {}});
  ASSERT_TRUE(disk->WriteDriveLayout(5, entries.data(), 4, 512));
  std::vector<std::uint8_t> sector(512);
  ASSERT_TRUE(disk->Read(0, sector.data(), 1));
  EXPECT_TRUE(IsValidMbr(sector));
  EXPECT_TRUE(IsProtectiveMbr(sector));
}

TEST_F(ImageDiskLayout, EmptyContainerGetsAnEmptyRecordAndADanglingLinkIsDropped) {
  auto disk = clImageDisk::Create(path_.string(), 512, 131072, 0);
  ASSERT_TRUE(disk);
  // Stale records where the chain will be, as a used disk has them.
  std::vector<std::uint8_t> stale(512, 0);
  // The stale record holds a valid signature and a used entry, so a reader that reaches one left
  // in place finds a partition nobody asked for.
  Put32(&stale[446 + 8], 10);
  Put32(&stale[446 + 12], 10);
  stale[446 + 4] = 0x83;
  stale[510] = 0x55;
  stale[511] = 0xAA;
  for (std::uint64_t lba : {26624u, 36864u, 50000u}) ASSERT_TRUE(disk->Write(lba, stale.data(), 1));

  // The extended partition has no record in the table, yet its first sector must be written with
  // an empty one, or the stale record there would be read as its content.
  const auto empty = Entries({{0, 0x83, 2048, 8192}, {0, 0x05, 26624, 104448}, {}, {}});
  ASSERT_TRUE(disk->WriteDriveLayout(1, empty.data(), 4, 512));
  std::vector<std::uint8_t> sector(512);
  ASSERT_TRUE(disk->Read(26624, sector.data(), 1));
  EXPECT_TRUE(IsValidMbr(sector));
  EXPECT_TRUE(std::all_of(sector.begin() + 446, sector.begin() + 510, [](std::uint8_t b) { return b == 0; }));

  // The last record links on to a record that is not in the table.
  const auto dangling = Entries({{0, 0x83, 2048, 8192}, {0, 0x05, 26624, 104448}, {}, {},
                                 {0, 0x83, 28672, 8192}, {0, 0x05, 50000, 2048}, {}, {}});
  ASSERT_TRUE(disk->WriteDriveLayout(1, dangling.data(), 8, 512));
  const auto image = kvtest::ReadFileBytes(path_);
  const auto chain = RawChain(image, 512);
  // Two records of 64 bytes. Had the link to 50000 been kept, RawChain would have followed it into
  // the stale record and returned 192.
  ASSERT_EQ(chain.size(), 128u);
  // Skips the MBR's 64 bytes and the logical's 16 to reach the count field of the link.
  EXPECT_EQ(Get32(&chain[64 + 16 + 12]), 0u) << "link written unused";
  if (HaveSfdisk()) {
    disk->CloseDevice();
    EXPECT_EQ(kvtest::DumpPartitionTable(path_).partitions.size(), 3u);
  }
}

TEST_F(ImageDiskLayout, RefusesLayoutsThatWouldWriteOutsideTheDiskAndLeavesItAlone) {
  constexpr std::uint64_t kSectors = 4096;
  struct Case {
    const char* what;
    std::vector<E> entries;
    std::uint32_t bytesPerSector = 512;
  };
  // Starts are absolute and the disk has 4096 sectors. A container of 500 sectors at 100 covers
  // 100 to 599, so a link to 600 is just outside. Five or nine entries leave the last record
  // partly given.
  const Case cases[] = {
      {"records but no extended partition in the MBR", {{0, 0x83, 63, 100}, {}, {}, {}, {0, 0x83, 200, 10}}},
      {"container beyond the disk", {{0, 0x05, 5000, 100}, {}, {}, {}, {0, 0x83, 1, 10}}},
      {"container at sector 0", {{0, 0x05, 0, 100}, {}, {}, {}, {0, 0x83, 1, 10}}},
      {"link outside its container",
       {{0, 0x05, 100, 500}, {}, {}, {}, {0, 0x83, 101, 10}, {0, 0x05, 600, 10}, {}, {}, {0, 0x83, 601, 5}}},
      {"link back to the first record",
       {{0, 0x05, 100, 500}, {}, {}, {}, {0, 0x83, 110, 10}, {0, 0x05, 100, 10}, {}, {}, {0, 0x83, 120, 5}}},
      {"logical on its own record", {{0, 0x05, 100, 500}, {}, {}, {}, {0, 0x83, 100, 10}}},
      {"logical before its record", {{0, 0x05, 100, 500}, {}, {}, {}, {0, 0x83, 50, 10}}},
      {"entries in another sector size", {{0, 0x83, 63, 100}, {}, {}, {}}, 4096},
  };
  auto disk = clImageDisk::Create(path_.string(), 512, kSectors, 0);
  ASSERT_TRUE(disk);
  std::vector<std::uint8_t> marker(512, 0x6B);
  ASSERT_TRUE(disk->Write(0, marker.data(), 1));
  // Sector 0 is where the MBR would go and 100 where most of the cases put their first record, so
  // a write to either would change the marker.
  ASSERT_TRUE(disk->Write(100, marker.data(), 1));
  disk->CloseDevice();
  const auto before = kvtest::ReadFileBytes(path_);
  for (const Case& c : cases) {
    const auto entries = Entries(c.entries);
    EXPECT_FALSE(disk->WriteDriveLayout(1, entries.data(), static_cast<std::uint32_t>(c.entries.size()), c.bytesPerSector))
        << c.what;
  }
  EXPECT_FALSE(disk->WriteDriveLayout(1, nullptr, 4, 512));
  EXPECT_FALSE(disk->WriteDriveLayout(1, Entries({{}}).data(), 0, 512));
  // Fault ranges include both ends, so this is sector 0 alone. Clearing has to read that sector
  // first to keep its boot code.
  disk->Faults().unreadable.push_back({0, 0});
  EXPECT_FALSE(disk->ClearDriveLayout(1)) << "the boot code cannot be kept";
  disk->Faults().unreadable.clear();
  // The chained record at 100 fails to write. As the file must stay unchanged, the records have to
  // be written before the MBR that points to them.
  disk->Faults().unwritable.push_back({100, 100});
  const auto chained = Entries({{0, 0x05, 100, 500}, {}, {}, {}, {0, 0x83, 110, 10}});
  EXPECT_FALSE(disk->WriteDriveLayout(1, chained.data(), 5, 512)) << "a record cannot be written";
  disk->CloseDevice();
  EXPECT_EQ(kvtest::ReadFileBytes(path_), before) << "nothing was written, not even the MBR";
}
}  // namespace
