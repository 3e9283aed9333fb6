// The loss report's builder and its two writers. The mapfile is read back by a reader of
// its own here, in the way the rescue tools read the format; the JSON by Python's parser.
#include "tools/clone/loss_report.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/plan/disk_layout.h"
#include "engine/volume/volume_kind.h"
#include "tools/clone/loss_json.h"
#include "tools/clone/rescue_mapfile.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_disk.h"
#include "tools/recording_disk.h"

namespace {

// One line of the mapfile, position and size in bytes.
struct Block {
  std::uint64_t pos, size;
  char status;
  bool operator==(const Block&) const = default;
};

// Lets a failed comparison print its blocks. std::dec puts the stream back, because std::hex would
// otherwise stay in force for whatever is printed next.
std::ostream& operator<<(std::ostream& out, const Block& b) {
  return out << "{0x" << std::hex << b.pos << ", 0x" << b.size << std::dec << ", '" << b.status << "'}";
}

// The rescue domain as a reader of the format sees it: comments skipped, a current
// position line, then blocks in hexadecimal bytes that must follow each other from 0.
// Empty when the file breaks the format.
std::vector<Block> ReadMapfile(const std::string& path, std::uint64_t& covered) {
  std::ifstream file(path);
  std::string line;
  bool sawPosition = false;
  std::vector<Block> blocks;
  // Set before the first line is read; when the format breaks, it holds the bytes covered up to
  // that point.
  covered = 0;
  while (std::getline(file, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string a, b, c;
    // A missing field leaves its string empty, and the checks on prefix and length below then
    // reject the line.
    fields >> a >> b >> c;
    if (!sawPosition) {
      // pos status [pass]
      if (a.rfind("0x", 0) != 0 || b.size() != 1 || std::string("?*/-FG+").find(b[0]) == std::string::npos) return {};
      // Only the form of the position line is checked. Its values are not kept, and a pass number
      // in the third field is allowed but not required.
      sawPosition = true;
      continue;
    }
    if (a.rfind("0x", 0) != 0 || b.rfind("0x", 0) != 0 || c.size() != 1 ||
        std::string("?*/-+").find(c[0]) == std::string::npos) {
      return {};
    }
    const Block block{std::stoull(a, nullptr, 16), std::stoull(b, nullptr, 16), c[0]};
    // Each block must start where the last one ended. After {0, 0x1400} the next position has to
    // be 0x1400; a gap, an overlap or an empty block makes the whole file count as broken.
    if (block.pos != covered || block.size == 0) return {};
    covered += block.size;
    blocks.push_back(block);
  }
  // A file without a position line gives the same empty result as a broken one.
  return sawPosition ? blocks : std::vector<Block>{};
}

struct MapCase {
  const char* name;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> read;  // [first, end) sectors
  // Here both ends belong to the range, unlike in `read`: {10, 10} is one sector, while a read
  // area of {10, 11} would be that same sector.
  std::vector<clUnreadableRange> unreadable;
  std::uint64_t diskSectors;
  std::uint32_t sectorBytes;
  std::vector<Block> blocks;
};

// Sectors named by neither list must come out as '?', at the end of the disk too. In the case with
// bad ends, the read area stops before sector 5 and sector 99 is bad, so 5 to 98 make one block of
// 94 sectors. Blocks are compared exactly, so {0, 3} and {3, 7} have to merge into a single block
// of 7 * 512 bytes.
TEST(RescueMapfile, CoversTheDiskAsReadUnreadableAndNeverRead) {
  const MapCase cases[] = {
      {"nothing read", {}, {}, 100, 512, {{0, 100 * 512, '?'}}},
      {"everything read", {{0, 100}}, {}, 100, 512, {{0, 100 * 512, '+'}}},
      {"a bad sector inside a read area", {{0, 10}, {11, 100}}, {{10, 10}}, 100, 512,
       {{0, 10 * 512, '+'}, {10 * 512, 512, '-'}, {11 * 512, 89 * 512, '+'}}},
      {"free space between reads, bad at both ends", {{2, 5}}, {{0, 1}, {99, 99}}, 100, 512,
       {{0, 2 * 512, '-'}, {2 * 512, 3 * 512, '+'}, {5 * 512, 94 * 512, '?'}, {99 * 512, 512, '-'}}},
      {"a bad range after a gap", {{0, 4}}, {{6, 8}}, 10, 512,
       {{0, 4 * 512, '+'}, {4 * 512, 2 * 512, '?'}, {6 * 512, 3 * 512, '-'}, {9 * 512, 512, '?'}}},
      {"touching read areas are one block", {{0, 3}, {3, 7}}, {}, 7, 512, {{0, 7 * 512, '+'}}},
      {"large sectors count in bytes", {{1, 2}}, {{2, 2}}, 4, 4096,
       {{0, 4096, '?'}, {4096, 4096, '+'}, {8192, 4096, '-'}, {12288, 4096, '?'}}},
  };
  kvtest::TempDir dir;
  for (const MapCase& c : cases) {
    SCOPED_TRACE(c.name);
    // All cases write to the same path, so each call also has to replace the file of the case
    // before.
    const std::string path = (dir / "map").string();
    std::string why;
    ASSERT_TRUE(WriteRescueMapfile(path, c.read, c.unreadable, c.diskSectors, c.sectorBytes, why)) << why;
    std::uint64_t covered = 0;
    EXPECT_EQ(ReadMapfile(path, covered), c.blocks);
    // The blocks already follow each other without gaps, so reaching the disk's size shows that
    // they cover it whole.
    EXPECT_EQ(covered, c.diskSectors * c.sectorBytes);
  }
}

TEST(RescueMapfile, UnwritablePathIsSaid) {
  std::string why;
  // The failure comes back as a result and a message that names the path.
  EXPECT_FALSE(WriteRescueMapfile("/nonexistent-folder/map", {}, {}, 1, 512, why));
  EXPECT_NE(why.find("/nonexistent-folder/map"), std::string::npos) << why;
}

// A GPT disk, so the partitions' numbers are their table order from 1.
clPartitionEntryList Disk(std::vector<std::pair<std::uint64_t, std::uint64_t>> partitions, std::uint8_t fsKind) {
  clPartitionEntryList list;
  list.layout.partitionStyle = kStyleGpt;
  list.layout.bytesPerSector = 512;
  // Counted from 0, the numbering that Lose takes as well, while reports number the partitions
  // from 1: index 0 here is partition 1 there.
  std::uint32_t index = 0;
  for (const auto& [start, length] : partitions) {
    auto e = std::make_unique<PartitionEntry>();
    e->entryKind = EntryKind::Partition;
    e->partitionIndex = index++;
    e->start = start;
    e->length = length;
    e->fsKind = fsKind;
    list.entries.push_back(std::move(e));
  }
  return list;
}

// Tells the collector of one failed read, in 512-byte sectors. `partition` is the index from 0,
// and `lba` counts from the start of the disk.
void Lose(clLossCollector& c, std::uint32_t partition, std::uint64_t lba, std::uint32_t count, clReadOwner owner,
          std::u16string_view path) {
  clReadLoss loss;
  loss.partitionIndex = partition;
  loss.lba = lba;
  loss.count = count;
  loss.sectorBytes = 512;
  loss.owner = owner;
  loss.path = path;
  c.OnUnreadable(loss);
}

// The fields of a LossEntry that most comparisons need. Its `number`, such as a FAT copy or a
// record, is left out and checked separately where it matters.
struct Row {
  std::string kind, path;
  std::uint64_t first, sectors, bytes;
  bool operator==(const Row&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Row& r) {
  return out << "{" << r.kind << ", " << r.path << ", " << r.first << ", " << r.sectors << ", " << r.bytes << "}";
}

std::vector<Row> Rows(const std::vector<LossEntry>& entries) {
  std::vector<Row> rows;
  for (const LossEntry& e : entries) rows.push_back({e.kind, e.path, e.firstLba, e.sectors, e.bytesLost});
  return rows;
}

TEST(LossReport, NamesEachLostSectorOnceByItsOwner) {
  clLossCollector c(512);
  Lose(c, 0, 110, 2, {ReadOwnerKind::kFileData}, u"\\docs\\a.txt");
  Lose(c, 0, 112, 1, {ReadOwnerKind::kFileData}, u"\\docs\\a.txt");  // continues the same file
  Lose(c, 0, 120, 1, {ReadOwnerKind::kFileData}, u"\\b.bin");
  Lose(c, 0, 101, 1, {ReadOwnerKind::kFat, 2}, u"");
  Lose(c, 1, 1005, 1, {ReadOwnerKind::kRaw}, u"");
  // The partitions span sectors 100 to 199 and 1000 to 1099. The range 5000 to 5001 lies in
  // neither, and no loss was told for it: the report has to find it from the unreadable ranges
  // alone.
  const LossReport r = BuildLossReport(c, {{101, 101}, {110, 112}, {120, 120}, {1005, 1005}, {5000, 5001}},
                                       Disk({{100, 100}, {1000, 100}}, FS_FAT16), 512);
  // The ranges hold 1 + 3 + 1 + 1 + 2 = 8 sectors.
  EXPECT_EQ(r.unreadableSectors, 8u);
  ASSERT_EQ(r.partitions.size(), 3u);
  // Sectors no partition holds come first, as raw ranges.
  EXPECT_EQ(r.partitions[0].number, 0u);
  EXPECT_EQ(Rows(r.partitions[0].lost), (std::vector<Row>{{"raw", "", 5000, 2, 1024}}));
  EXPECT_EQ(r.partitions[1].number, 1u);
  EXPECT_EQ(r.partitions[1].copy, "rebuilt");
  // The FAT sector was told last but is listed first, since entries go by LBA. The two reads of
  // a.txt, 110 to 111 and 112, become one entry of 3 sectors and 1536 bytes.
  EXPECT_EQ(Rows(r.partitions[1].lost), (std::vector<Row>{{"fat", "", 101, 1, 512},
                                                          {"file", "\\docs\\a.txt", 110, 3, 1536},
                                                          {"file", "\\b.bin", 120, 1, 512}}));
  // For a FAT loss the number is the FAT copy.
  EXPECT_EQ(r.partitions[1].lost[0].number, 2u);
  EXPECT_EQ(r.partitions[2].number, 2u);
  // No fallback was told for this partition; its raw loss is enough to show that it was copied
  // sector by sector.
  EXPECT_EQ(r.partitions[2].copy, "sector-by-sector");
  EXPECT_EQ(Rows(r.partitions[2].lost), (std::vector<Row>{{"raw", "", 1005, 1, 512}}));
}

TEST(LossReport, FallbackKeepsTheFailedStructureAndTheRecordsPathToldLater) {
  clLossCollector c(512);
  // The record is lost before its path is known, so the name told below has to find its way back
  // to this loss.
  Lose(c, 0, 150, 1, {ReadOwnerKind::kMftRecord, 66}, u"");
  c.OnRecordNamed(0, 65, u"\\other");  // a record that lost nothing is not kept
  c.OnRecordNamed(0, 66, u"\\docs\\report.txt");
  // From here on the partition is copied raw. Sector 150 then fails a second time with a raw
  // owner, so the same sector is told once for the rebuild and once for the copy that replaced it.
  c.OnFallback(0, "its file-system structures cannot be read at sector 150");
  Lose(c, 0, 150, 1, {ReadOwnerKind::kRaw}, u"");
  const LossReport r = BuildLossReport(c, {{150, 150}}, Disk({{100, 100}}, FS_NTFS), 512);
  ASSERT_EQ(r.partitions.size(), 1u);
  const PartitionLoss& p = r.partitions[0];
  EXPECT_EQ(p.copy, "sector-by-sector");
  EXPECT_EQ(p.fault, "its file-system structures cannot be read at sector 150");
  // What the copy lacks stands in `lost`, and what made the rebuild give up stands in `structure`.
  // Sector 150 appears once in each and neither entry replaces the other.
  EXPECT_EQ(Rows(p.lost), (std::vector<Row>{{"raw", "", 150, 1, 512}}));
  EXPECT_EQ(Rows(p.structure), (std::vector<Row>{{"mft-record", "\\docs\\report.txt", 150, 1, 512}}));
  EXPECT_EQ(p.structure[0].number, 66u);
  // The name of record 65 was dropped because nothing of it was lost, so its path is empty.
  EXPECT_EQ(c.RecordPath(0, 65), "");
}

TEST(LossReport, LargerVolumeSectorsCountInTheDisksSectors) {
  clLossCollector c(512);
  clReadLoss loss;
  loss.lba = 30;  // in 4096-byte sectors: disk LBA 240
  loss.count = 1;
  loss.sectorBytes = 4096;
  loss.owner = {ReadOwnerKind::kFileData};
  loss.path = u"\\f";
  c.OnUnreadable(loss);
  const LossReport r = BuildLossReport(c, {{240, 247}}, Disk({{200, 100}}, FS_NTFS), 512);
  ASSERT_EQ(r.partitions.size(), 1u);
  // One 4096-byte sector is 8 disk sectors, so LBA 30 becomes 30 * 8 = 240 and the loss runs to
  // 247. The partition's start of 200 is not added, as the loss already counts from the start of
  // the disk.
  EXPECT_EQ(Rows(r.partitions[0].lost), (std::vector<Row>{{"file", "\\f", 240, 8, 4096}}));
}

// PrintLossReport writes to a FILE, so the text goes through a scratch file and is read back. If
// that file cannot be opened, the message returned instead matches no expected text and the
// comparison fails.
std::string Printed(const LossReport& report) {
  kvtest::TempDir dir;
  std::FILE* f = std::fopen((dir / "printed.txt").string().c_str(), "w+b");
  if (f == nullptr) return "no file to print to";
  PrintLossReport(f, report);
  // C requires repositioning between writing to a stream and reading from it; this also goes back
  // to the first byte.
  std::rewind(f);
  std::string text;
  // `c` stays an int until it has been compared, so that a byte of 0xFF is not taken for EOF.
  for (int c = std::fgetc(f); c != EOF; c = std::fgetc(f)) text += static_cast<char>(c);
  std::fclose(f);
  return text;
}

// A disk whose sectors in [badFirst, badEnd) fail, and that holds nothing else.
class FailingDisk : public clTestDisk {
public:
  FailingDisk(std::uint64_t sectors, std::vector<std::pair<std::uint64_t, std::uint64_t>> bad)
      : clTestDisk(sectors, 512), bad_(std::move(bad)) {}

protected:
  // Fails the whole request when it touches a bad sector, as two ranges overlap when each starts
  // before the other ends. Reading 8 sectors at 2999996 reaches 3000003 and so fails on a bad
  // range that starts at 3000000. The buffer is zeroed first, so good sectors read as zeros.
  bool ReadAt(std::uint64_t lba, void* buffer, std::uint32_t count) override {
    std::memset(buffer, 0, std::size_t{count} * 512);
    for (const auto& [first, end] : bad_)
      if (lba < end && lba + count > first) return false;
    return OnDisk(lba, count);
  }
  bool WriteAt(std::uint64_t, const void*, std::uint32_t) override { return false; }

private:
  std::vector<std::pair<std::uint64_t, std::uint64_t>> bad_;
};

// A dying disk: a million sectors lost one at a time, two files' reads interleaved and
// sectors no partition holds. The report keeps ranges, never a sector each.
TEST(LossReport, MillionLostSectorsStayRanges) {
  constexpr std::uint64_t kHalf = 500000;
  // Two neighbouring files: a.bin covers 1000 to 500999 and b.bin 501000 to 1000999.
  constexpr std::uint64_t kA = 1000, kB = kA + kHalf;
  clLossCollector c(512);
  // The files take turns, so each loss continues the last but one. Joining a loss only to the one
  // told just before it would leave a million events instead of two.
  for (std::uint64_t k = 0; k < kHalf; ++k) {
    Lose(c, 0, kA + k, 1, {ReadOwnerKind::kFileData}, u"\\a.bin");
    Lose(c, 0, kB + k, 1, {ReadOwnerKind::kFileData}, u"\\b.bin");
  }
  EXPECT_EQ(c.Events().size(), 2u);
  // The source as the cloner records it: the same sectors failed one by one, out of order.
  FailingDisk dying(4000000, {{kA, kB + kHalf}, {3000000, 4000000}});
  clRecordingDisk source(dying);
  std::vector<std::uint8_t> sector(512);
  // Splits the LBA into the low and high halves that ReadSectors takes.
  const auto read = [&](std::uint64_t lba, std::uint32_t count) {
    std::vector<std::uint8_t> buffer(std::size_t{count} * 512);
    return source.ReadSectors(static_cast<std::uint32_t>(lba), static_cast<std::uint32_t>(lba >> 32), buffer.data(),
                              count);
  };
  // The three good areas are 0 to 999, 1001000 to 1001999 and 2999000 to 2999999. Sectors 1002000
  // to 2998999 are never asked for and must show up as '?' in the mapfile.
  ASSERT_TRUE(read(0, static_cast<std::uint32_t>(kA)));
  ASSERT_TRUE(read(kB + kHalf, 1000));
  ASSERT_TRUE(read(2999000, 1000));
  // b.bin's sector comes before a.bin's, so two separate ranges grow side by side and touch only
  // when a.bin reaches 500999, in the last round.
  for (std::uint64_t k = 0; k < kHalf; ++k) {
    ASSERT_FALSE(source.ReadSectors(static_cast<std::uint32_t>(kB + k), 0, sector.data(), 1));
    ASSERT_FALSE(source.ReadSectors(static_cast<std::uint32_t>(kA + k), 0, sector.data(), 1));
  }
  // Running downwards makes the range grow at its front.
  for (std::uint64_t lba = 3999999; lba >= 3000000; --lba)
    ASSERT_FALSE(source.ReadSectors(static_cast<std::uint32_t>(lba), 0, sector.data(), 1));
  ASSERT_FALSE(source.ReadSectors(3000000, 0, sector.data(), 1));  // a retry
  ASSERT_FALSE(read(2999996, 8));  // a block read that failed is not a lost sector yet
  const std::vector<clUnreadableRange> unreadable = source.UnreadableRanges();
  // The halves of the two files have joined into one range, 1000 to 1000999. The retry of 3000000
  // and the failed block at 2999996 have changed neither the number of ranges nor their ends.
  ASSERT_EQ(unreadable.size(), 2u);
  EXPECT_EQ(unreadable[0].first, kA);
  EXPECT_EQ(unreadable[0].last, kB + kHalf - 1);
  EXPECT_EQ(unreadable[1].first, 3000000u);
  EXPECT_EQ(unreadable[1].last, 3999999u);
  // The partition spans 100 to 2000099, so it holds the first range, and the second lies outside
  // every partition.
  const LossReport r = BuildLossReport(c, unreadable, Disk({{100, 2000000}}, FS_FAT32), 512);
  EXPECT_EQ(r.unreadableSectors, 2000000u);
  ASSERT_EQ(r.partitions.size(), 2u);
  EXPECT_EQ(Rows(r.partitions[0].lost), (std::vector<Row>{{"raw", "", 3000000, 1000000, 512000000}}));
  // A single unreadable range is divided again by owner, at the border between the two files.
  EXPECT_EQ(Rows(r.partitions[1].lost), (std::vector<Row>{{"file", "\\a.bin", kA, kHalf, kHalf * 512},
                                                          {"file", "\\b.bin", kB, kHalf, kHalf * 512}}));
  EXPECT_EQ(Printed(r),
            "What the unreadable sectors hit:\n"
            "  outside every partition:\n"
            "    unreadable sectors: 512000000 bytes lost (LBA 3000000-3999999)\n"
            "  partition 1 (FAT32):\n"
            "    file \\a.bin: 256000000 bytes lost (LBA 1000-500999)\n"
            "    file \\b.bin: 256000000 bytes lost (LBA 501000-1000999)\n");

  kvtest::TempDir dir;
  std::string why;
  const std::string json = (dir / "report.json").string();
  ASSERT_TRUE(WriteLossJson(json, r, why)) << why;
  std::ifstream file(json);
  // The extra parentheses around the first iterator keep this from being parsed as the declaration
  // of a function.
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // Looks for fragments only, so the check does not depend on the layout between entries. In the
  // raw strings the path has two backslashes, which is JSON's escape for one.
  for (const char* s : {"\"unreadableSectors\": 2000000",
                        R"("kind": "file", "path": "\\a.bin", "firstLba": 1000, "sectors": 500000, "bytesLost": 256000000})",
                        R"("kind": "file", "path": "\\b.bin", "firstLba": 501000, "sectors": 500000, "bytesLost": 256000000})",
                        R"("kind": "raw", "path": null, "firstLba": 3000000, "sectors": 1000000, "bytesLost": 512000000})"}) {
    EXPECT_NE(text.find(s), std::string::npos) << s << "\nin\n" << text;
  }

  const std::string map = (dir / "map").string();
  ASSERT_TRUE(WriteRescueMapfile(map, source.ReadAreas(), unreadable, 4000000, 512, why)) << why;
  std::uint64_t covered = 0;
  // The never-read block has 2999000 - 1002000 = 1997000 sectors. The last good area and the bad
  // range behind it touch at 3000000 but stay apart, because their status differs.
  EXPECT_EQ(ReadMapfile(map, covered),
            (std::vector<Block>{{0, kA * 512, '+'}, {kA * 512, 2 * kHalf * 512, '-'},
                                {(kB + kHalf) * 512, 1000 * 512, '+'},
                                {(kB + kHalf + 1000) * 512, (2999000 - kB - kHalf - 1000) * 512, '?'},
                                {2999000ull * 512, 1000 * 512, '+'}, {3000000ull * 512, 1000000ull * 512, '-'}}));
  EXPECT_EQ(covered, 4000000ull * 512);
}

TEST(LossText, OneLinePerOwnerWithItsBytesAndFirstRanges) {
  PartitionLoss rebuilt;
  rebuilt.number = 1;
  rebuilt.fileSystem = "FAT16";
  rebuilt.copy = "rebuilt";
  // Ten ranges of one file apart from each other, a FAT copy between them.
  for (std::uint64_t k = 0; k < 10; ++k) rebuilt.lost.push_back({"file", "\\a.bin", 0, 100 + 10 * k, 1, 512});
  // Placed between the first and second range of a.bin, so that the printer has to gather a file's
  // ranges even when they are not next to each other.
  rebuilt.lost.insert(rebuilt.lost.begin() + 1, LossEntry{"fat", "", 2, 40, 2, 1024});
  PartitionLoss fallen;
  fallen.number = 5;
  fallen.fileSystem = "NTFS";
  fallen.copy = "sector-by-sector";
  fallen.fault = "it broke";
  fallen.lost = {{"raw", "", 0, 900, 1, 512}};
  // The same sector 900 as in `lost`; the text must keep the two apart with its "read when the
  // rebuild gave up" line.
  fallen.structure = {{"folder-index", "\\docs", 7, 900, 1, 512}};
  PartitionLoss raw;
  raw.number = 6;
  raw.fileSystem = "raw";
  raw.copy = "raw";
  raw.lost = {{"raw", "", 0, 2000, 3, 1536}};
  // Eight ranges are spelled out and the rest given as a total, while the bytes cover all ten: 10
  // * 512 = 5120. The file's line precedes the FAT's although LBA 40 is lower, so lines follow the
  // first entry of each owner. The heading gives the fault only for the partition that has one.
  EXPECT_EQ(Printed({512, 16, {rebuilt, fallen, raw}}),
            "What the unreadable sectors hit:\n"
            "  partition 1 (FAT16):\n"
            "    file \\a.bin: 5120 bytes lost (LBA 100, LBA 110, LBA 120, LBA 130, LBA 140, LBA 150, LBA 160, "
            "LBA 170, ... 10 ranges in all)\n"
            "    FAT copy 2: 1024 bytes lost (LBA 40-41)\n"
            "  partition 5 (NTFS, copied sector by sector: it broke):\n"
            "    unreadable sectors: 512 bytes lost (LBA 900)\n"
            "    read when the rebuild gave up: index of the folder \\docs: 512 bytes lost (LBA 900)\n"
            "  partition 6 (copied raw, no file system known):\n"
            "    unreadable sectors: 1536 bytes lost (LBA 2000-2002)\n");
  // A report without losses prints nothing, not even the heading.
  EXPECT_EQ(Printed({512, 0, {}}), "");
}

// `contains` lists fragments that must occur in the written text.
struct JsonCase {
  const char* name;
  LossReport report;
  std::vector<std::string> contains;
};

TEST(LossJson, WritesOneSchemaThatParses) {
  PartitionLoss rebuilt;
  rebuilt.number = 5;
  rebuilt.fileSystem = "FAT32";
  rebuilt.copy = "rebuilt";
  rebuilt.lost = {{"file", "\\a \"quoted\"\\b.txt", 0, 40, 2, 1024}, {"fat", "", 1, 33, 1, 512}};
  PartitionLoss fallen;
  fallen.number = 2;
  fallen.fileSystem = "NTFS";
  fallen.copy = "sector-by-sector";
  fallen.fault = "it\tbroke";
  fallen.lost = {{"raw", "", 0, 77, 1, 512}};
  fallen.structure = {{"mft-record", "\\x", 66, 77, 1, 512}};
  // An empty path or fault is written as null and an empty list as []. An entry's `number` appears
  // under a name that fits its kind, "fatCopy" for a FAT and "record" for an MFT record, and the
  // file entry goes from its path straight to "firstLba".
  const JsonCase cases[] = {
      {"no losses", {512, 0, {}}, {"\"schema\": \"kestovar-loss-report/1\"", "\"partitions\": []"}},
      {"a rebuilt partition",
       {512, 3, {rebuilt}},
       {"\"unreadableSectors\": 3", "\"partition\": 5", "\"copy\": \"rebuilt\"", "\"fault\": null",
        R"("kind": "file", "path": "\\a \"quoted\"\\b.txt", "firstLba": 40, "sectors": 2, "bytesLost": 1024)",
        R"("kind": "fat", "path": null, "fatCopy": 1, "firstLba": 33)", "\"structure\": []"}},
      {"a partition copied sector by sector",
       {4096, 1, {fallen}},
       {"\"sectorSize\": 4096", "\"fault\": \"it\\u0009broke\"", R"("kind": "raw", "path": null, "firstLba": 77)",
        R"("kind": "mft-record", "path": "\\x", "record": 66, "firstLba": 77)"}},
  };
  if (!kvtest::HaveTools({"python3"})) GTEST_SKIP() << "python3 is not installed";
  kvtest::TempDir dir;
  for (const JsonCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = (dir / "report.json").string();
    std::string why;
    ASSERT_TRUE(WriteLossJson(path, c.report, why)) << why;
    std::ifstream file(path);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    for (const std::string& s : c.contains) EXPECT_NE(text.find(s), std::string::npos) << s << "\nin\n" << text;
    // Each partition's number is given in it and in every one of its entries.
    EXPECT_EQ(kvtest::Run("python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); "
                          "assert all(e[\"partition\"]==p[\"partition\"] for p in d[\"partitions\"] "
                          "for e in p[\"lost\"]+p[\"structure\"])' " + path),
              0)
        << text;
  }
}

}  // namespace
