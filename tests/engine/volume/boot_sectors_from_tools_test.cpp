// Volumes made by the system's formatting tools are identified, and their layout loaded,
// as the tools themselves describe them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/byte_order.h"
#include "engine/copy/clone_disk_drive_read.h"
#include "engine/copy/clone_result.h"
#include "engine/fat/fat_geometry.h"
#include "engine/ntfs/ntfs_geometry.h"
#include "engine/volume/volume_kind.h"
#include "os/sim/devices/image_disk.h"
#include "tests/engine/volume/tool_volumes.h"

namespace {

using kvtest::ReportNumber;

// The reader is bound to a raw pointer taken from disk, so the two must live and die together.
// Members are destroyed in reverse order of declaration, so keeping disk first means it outlives
// the reader.
struct OpenedVolume {
  std::unique_ptr<clImageDisk> disk;
  clCloneDiskDriveRead read;
  std::string report;
};

// The volume's image as a whole-disk partition, opened like a clone's source.
bool OpenVolume(const std::string& name, std::uint32_t sectorSize, OpenedVolume& v) {
  // The first call in the test program runs the script that makes the volumes; later calls return
  // the same folder, or null again after a failure.
  const std::filesystem::path* dir = kvtest::ToolVolumes();
  if (dir == nullptr) return false;
  v.disk = clImageDisk::Open((*dir / (name + ".img")).string(), sectorSize, 1, true);
  if (!v.disk) return false;
  // Binding at sector 0 with the full sector count makes partition-relative sectors equal to image
  // sectors, so numbers from a tool's report can be compared without an offset. Binding has to
  // come before Open, which reads through it.
  v.read.Bind(v.disk.get(), 0, v.disk->GetSectorCount());
  v.report = kvtest::ReadText(*dir / (name + ".report"));
  return v.read.Open();
}

// This has to be a macro: GTEST_SKIP and ASSERT_NE return from the function they stand in, and
// from a helper they would leave the test body running. Missing tools skip the test, while a
// script that fails with the tools present is a test failure.
#define SKIP_WITHOUT_TOOLS()                                                              \
  if (!kvtest::HaveVolumeTools()) GTEST_SKIP() << "mkfs.fat, fsck.fat, mkntfs or mkfs.exfat missing"; \
  ASSERT_NE(kvtest::ToolVolumes(), nullptr) << "make_volumes.sh failed"

// The name serves twice: as the base name of the .img and .report files and as the suffix of the
// generated test name, so it must stay a valid identifier part.
struct FatVolume {
  const char* name;
  std::uint32_t sectorSize;
  std::uint8_t kind;
};

class FatVolumesFromTools : public ::testing::TestWithParam<FatVolume> {};

TEST_P(FatVolumesFromTools, LayoutAsFsckReportsIt) {
  SKIP_WITHOUT_TOOLS();
  const FatVolume& c = GetParam();
  OpenedVolume v;
  ASSERT_TRUE(OpenVolume(c.name, c.sectorSize, v));
  // This must stop the test on a mismatch, because the expected kind picks the loader below.
  ASSERT_EQ(v.read.fsKind, c.kind);
  const std::string& r = v.report;

  FatBootFacts facts;
  // A reference, not a copy: the loader fills the reader's own geometry, and ReadRootDir and
  // ReadFat further down take nothing but a buffer and rely on that layout.
  VolumeGeometry& g = v.read.geometry;
  const std::uint32_t result = c.kind == FS_FAT32 ? LoadFat32Geometry(v.read.bootSector, g, &facts)
                                                  : LoadFat1216Geometry(v.read.bootSector, g, &facts);
  ASSERT_EQ(result, CLONE_OK);
  // ReportNumber gives an empty optional when the pattern finds nothing, and that compares unequal
  // to a number. A change in the tool's wording therefore fails the check instead of passing
  // unnoticed.
  EXPECT_EQ(g.bytesPerSector, ReportNumber(r, R"((\d+) bytes per logical sector)"));
  EXPECT_EQ(g.clusterBytes, ReportNumber(r, R"((\d+) bytes per cluster)"));
  EXPECT_EQ(g.reservedSectors, ReportNumber(r, R"((\d+) reserved sectors?)"));
  EXPECT_EQ(g.fat1Sector, ReportNumber(r, R"(First FAT starts at byte \d+ \(sector (\d+)\))"));
  EXPECT_EQ(g.fatBytes, ReportNumber(r, R"((\d+) bytes per FAT)"));
  const auto fats = ReportNumber(r, R"((\d+) FATs, \d+ bit entries)");
  ASSERT_TRUE(fats);
  // A volume with one FAT has 0 here, which means no second FAT. With two, the second begins right
  // after the first, fatBytes / bytesPerSector sectors later.
  EXPECT_EQ(g.fat2Sector, *fats == 2 ? g.fat1Sector + g.fatBytes / g.bytesPerSector : 0);
  EXPECT_EQ(g.dataSector, ReportNumber(r, R"(Data area starts at byte \d+ \(sector (\d+)\))"));
  EXPECT_EQ(FatDataClusters(g), ReportNumber(r, R"((\d+) data clusters)"));
  // Clusters are numbered from 2, so n data clusters end at number n + 1. The limit may be higher,
  // since a FAT fills whole sectors and can have spare entries at its end.
  EXPECT_GE(std::uint64_t{facts.maxCluster}, FatDataClusters(g) + 1);
  if (c.kind == FS_FAT32) {
    EXPECT_EQ(facts.rootCluster, ReportNumber(r, R"(Root directory start at cluster (\d+))"));
  } else {
    EXPECT_EQ(g.rootDirSector, ReportNumber(r, R"(Root directory starts at byte \d+ \(sector (\d+)\))"));
    const auto entries = ReportNumber(r, R"((\d+) root directory entries)");
    ASSERT_TRUE(entries);
    // Entries take 32 bytes and the total is rounded up to whole sectors: 512 entries are 16384
    // bytes, which is 32 sectors of 512 or 4 sectors of 4096.
    EXPECT_EQ(g.rootDirBytes, (*entries * 32 + g.bytesPerSector - 1) / g.bytesPerSector * g.bytesPerSector);
    std::vector<std::uint8_t> root(g.rootDirBytes);
    EXPECT_TRUE(v.read.ReadRootDir(root));
  }
  // The loaded layout reaches the first FAT: it starts with the media byte.
  std::vector<std::uint8_t> fat(g.fatBytes);
  ASSERT_TRUE(v.read.ReadFat(fat));
  // Byte 21 of the boot sector is the media byte, repeated in the low eight bits of FAT entry 0.
  // The byte after it is 0xFF for 12, 16 and 32-bit entries alike, so one check serves the three
  // widths.
  EXPECT_EQ(fat[0], v.read.bootSector[21]);
  EXPECT_EQ(fat[1], 0xFF);
}

INSTANTIATE_TEST_SUITE_P(Tools, FatVolumesFromTools,
                         ::testing::Values(FatVolume{"fat12", 512, FS_FAT12}, FatVolume{"fat16", 512, FS_FAT16},
                                           FatVolume{"fat16_4k", 4096, FS_FAT16}, FatVolume{"fat32", 512, FS_FAT32}),
                         [](const auto& info) { return std::string(info.param.name); });

// The 512-byte case makes a cluster smaller than a usual 1024-byte file record, so the record size
// is then a count of clusters and not a power of two.
struct NtfsVolume {
  const char* name;
  std::uint32_t clusterBytes;  // as given to mkntfs
};

class NtfsVolumesFromTools : public ::testing::TestWithParam<NtfsVolume> {};

TEST_P(NtfsVolumesFromTools, LayoutAsMadeAndTheMftWhereTheBootSectorSays) {
  SKIP_WITHOUT_TOOLS();
  OpenedVolume v;
  ASSERT_TRUE(OpenVolume(GetParam().name, 512, v));
  ASSERT_EQ(v.read.fsKind, FS_NTFS);
  VolumeGeometry& g = v.read.geometry;
  NtfsBootFacts facts;
  ASSERT_EQ(LoadNtfsGeometry(v.read.bootSector, g, &facts), CLONE_OK);
  EXPECT_EQ(g.bytesPerSector, 512u);
  EXPECT_EQ(g.clusterBytes, GetParam().clusterBytes);
  // NTFS counts clusters from the start of the volume, so both the data offset and the first
  // cluster number are 0.
  EXPECT_EQ(g.dataSector, 0u);
  EXPECT_EQ(g.firstCluster, 0u);
  if (!v.report.empty()) {  // the volume's own account, when the tool to read it is there
    EXPECT_EQ(g.clusterBytes, ReportNumber(v.report, R"(Cluster Size: (\d+))"));
    EXPECT_EQ(g.mftRecordBytes, ReportNumber(v.report, R"(MFT Record Size: (\d+))"));
    EXPECT_EQ(g.indexRecordBytes, ReportNumber(v.report, R"(Index Block Size: (\d+))"));
    EXPECT_EQ(facts.mftCluster, ReportNumber(v.report, R"(LCN of Data Attribute for FILE_MFT: (\d+))"));
  }
  // Record 0 of the MFT is a file record wherever the boot sector puts it.
  std::vector<std::uint8_t> record(g.mftRecordBytes);
  // The cluster number becomes a sector number through the 512-byte sectors the image was opened
  // with: at 4096 bytes per cluster, cluster 4 is sector 32, and a 1024-byte record is 2 sectors.
  ASSERT_TRUE(v.read.ReadData(facts.mftCluster * (g.clusterBytes / 512), record, g.mftRecordBytes / 512));
  EXPECT_EQ(std::string(record.begin(), record.begin() + 4), "FILE");
}

INSTANTIATE_TEST_SUITE_P(Tools, NtfsVolumesFromTools,
                         ::testing::Values(NtfsVolume{"ntfs", 4096}, NtfsVolume{"ntfs_c512", 512}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ExfatVolumeFromTools, IsIdentifiedAndNamed) {
  SKIP_WITHOUT_TOOLS();
  OpenedVolume v;
  ASSERT_TRUE(OpenVolume("exfat", 512, v));
  EXPECT_EQ(v.read.fsKind, FS_EXFAT);
  EXPECT_EQ(std::u16string(KindName(v.read.fsKind)), u"exFAT");
  // exFAT is copied sector by sector: the FAT loaders must not take it for one of theirs.
  VolumeGeometry g = v.read.geometry;
  // The loaders work on a copy, so the reader's geometry stays as Open left it.
  EXPECT_EQ(LoadFat1216Geometry(v.read.bootSector, g), CLONE_FORMAT_ERROR);
  EXPECT_EQ(LoadNtfsGeometry(v.read.bootSector, g), CLONE_FORMAT_ERROR);
}

}  // namespace
