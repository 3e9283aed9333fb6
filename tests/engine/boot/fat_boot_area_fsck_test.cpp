// A destination FAT volume laid out by the plans, its boot record filled over a source's,
// with fresh FATs and an empty root written through the write channel, is a volume the
// system's own checker accepts, at the edges of every FAT type's cluster-count class.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/byte_order.h"
#include "engine/volume/boot_record.h"
#include "engine/volume/boot_sector_layout.h"
#include "engine/copy/clone_disk_drive_read.h"
#include "engine/copy/clone_result.h"
#include "engine/fat/fat_geometry.h"
#include "engine/copy/fixed_disk_drive_write.h"
#include "os/sim/devices/image_disk.h"
#include "tests/engine/volume/tool_volumes.h"

namespace {

using kvtest::ReportNumber;

struct AreaCase {
  const char* source;  // template volume of make_volumes.sh
  int type;
  std::uint32_t sectorSize;
  std::uint64_t totalSectors;
  // The source values the plan starts from.
  std::uint32_t reservedSectors;
  std::uint32_t clusterBytes;
  std::uint32_t rootEntries;
};

// The source's reserved area (boot sector, and for FAT32 FSInfo and backup) as read
// through a source channel.
std::vector<std::uint8_t> SourceReservedArea(const std::filesystem::path& image, std::uint32_t sectorSize,
                                             int type) {
  auto disk = clImageDisk::Open(image.string(), sectorSize, 1, true);
  if (!disk) return {};
  clCloneDiskDriveRead read;
  read.Bind(disk.get(), 0, disk->GetSectorCount());
  if (!read.Open()) return {};
  const std::uint32_t loaded = type == 32 ? LoadFat32Geometry(read.bootSector, read.geometry)
                                          : LoadFat1216Geometry(read.bootSector, read.geometry);
  if (loaded != CLONE_OK) return {};
  std::vector<std::uint8_t> area(std::size_t{read.geometry.reservedSectors} * sectorSize);
  if (!read.ReadReserved(area)) return {};
  return area;
}

// What the FAT clone writes before any file: FATs, root directory, reserved area.
bool WriteBootArea(clFixedDiskDriveWrite& w, std::vector<std::uint8_t> sourceArea, int type) {
  const VolumeGeometry& g = w.geometry;
  std::vector<std::uint8_t> fat(g.fatBytes, 0);
  if (type == 12) {
    fat[0] = 0xF8, fat[1] = 0xFF, fat[2] = 0xFF;
  } else if (type == 16) {
    put16(fat, 0, 0xFFF8);
    put16(fat, 2, 0xFFFF);
  } else {
    put32(fat, 0, 0x0FFFFFF8);
    put32(fat, 4, 0xFFFFFFFF);
    put32(fat, 8, 0x0FFFFFFF);  // the root directory: one cluster
  }
  if (!w.WriteFats(fat)) return false;
  if (type == 32) {
    std::vector<std::uint8_t> root(g.clusterBytes, 0);
    if (!w.WriteClusters(2, root, g.clusterBytes / g.bytesPerSector)) return false;
  } else {
    std::vector<std::uint8_t> root(g.rootDirBytes, 0);
    if (!w.WriteRootDir(root)) return false;
  }
  std::vector<std::uint8_t> area(std::size_t{g.reservedSectors} * g.bytesPerSector, 0);
  std::copy_n(sourceArea.begin(), std::min(area.size(), sourceArea.size()), area.begin());
  std::span<std::uint8_t> boot(area.data(), g.bytesPerSector);
  FillBootPlacement(w, boot, type == 32 ? bootsec::kFat32Drive : bootsec::kFat1216Drive);
  bool filled = type == 12   ? FillFat12BootRecord(g, boot)
                : type == 16 ? FillFat16BootRecord(g, boot)
                             : FillFat32BootRecord(g, boot, 2);
  if (!filled) return false;
  if (type == 32) {
    std::span<std::uint8_t> info(area.data() + g.bytesPerSector, g.bytesPerSector);
    std::memcpy(info.data(), "RRaA", 4);
    std::memcpy(info.data() + 484, "rrAa", 4);
    std::fill_n(info.data() + 488, 8, std::uint8_t{0xFF});
    info[510] = 0x55, info[511] = 0xAA;
    if (le16(area, bootsec::kBackupBoot) == bootsec::kBackupBootAt) {
      std::copy_n(area.begin(), 512, area.begin() + std::size_t{bootsec::kBackupBootAt} * g.bytesPerSector);
    }
  }
  return w.WriteReserved(area, g.reservedSectors);
}

class PlannedBootArea : public ::testing::TestWithParam<AreaCase> {};

TEST_P(PlannedBootArea, PassesFsck) {
  if (!kvtest::HaveVolumeTools()) GTEST_SKIP() << "mkfs.fat, fsck.fat, mkntfs or mkfs.exfat missing";
  const std::filesystem::path* volumes = kvtest::ToolVolumes();
  ASSERT_NE(volumes, nullptr) << "make_volumes.sh failed";
  const AreaCase& c = GetParam();
  const auto sourceArea = SourceReservedArea(*volumes / (std::string(c.source) + ".img"), c.sectorSize, c.type);
  ASSERT_FALSE(sourceArea.empty());

  kvtest::TempDir dir;
  const std::string image = (dir / "planned.img").string();
  auto disk = clImageDisk::Create(image, c.sectorSize, c.totalSectors, 2);
  ASSERT_TRUE(disk);
  clFixedDiskDriveWrite w;
  w.Bind(disk.get(), 0, c.totalSectors);
  w.geometry.reservedSectors = c.reservedSectors;
  w.geometry.clusterBytes = c.clusterBytes;
  w.geometry.rootDirBytes = c.rootEntries * 32;
  const bool planned = c.type == 12   ? PlanFat12Geometry(w.geometry)
                       : c.type == 16 ? PlanFat16Geometry(w.geometry)
                                      : PlanFat32Geometry(w.geometry);
  ASSERT_TRUE(planned);
  ASSERT_TRUE(WriteBootArea(w, sourceArea, c.type));
  disk.reset();

  int status = -1;
  const std::string report = kvtest::RunCapture("fsck.fat -n -v '" + image + "' 2>&1", &status);
  EXPECT_EQ(status, 0) << report;
  EXPECT_EQ(ReportNumber(report, R"((\d+) bit entries)"), std::uint64_t(c.type)) << report;
  EXPECT_EQ(ReportNumber(report, R"((\d+) data clusters)"), FatDataClusters(w.geometry)) << report;
  EXPECT_EQ(ReportNumber(report, R"((\d+) sectors total)"), c.totalSectors) << report;
  EXPECT_EQ(report.find("Warning"), std::string::npos) << report;
}

// Sizes at the class edges: the largest FAT12 at 512-byte clusters (4084) and the next
// size up, the smallest FAT16 (4085 clusters) and the last one before its clusters
// double, the smallest FAT32 (65525), and a few ordinary sizes.
INSTANTIATE_TEST_SUITE_P(
    Edges, PlannedBootArea,
    ::testing::Values(AreaCase{"fat12", 12, 512, 4141, 1, 512, 512}, AreaCase{"fat12", 12, 512, 4142, 1, 512, 512},
                      AreaCase{"fat12", 12, 512, 20000, 8, 4096, 128},
                      AreaCase{"fat16", 16, 512, 4152, 1, 512, 512}, AreaCase{"fat16", 16, 512, 65556, 1, 512, 512},
                      AreaCase{"fat16", 16, 512, 65557, 1, 512, 512},
                      AreaCase{"fat16", 16, 512, 2'000'000, 6, 2048, 512},
                      AreaCase{"fat16_4k", 16, 4096, 4160, 1, 4096, 512},
                      AreaCase{"fat32", 32, 512, 66599, 32, 512, 0}, AreaCase{"fat32", 32, 512, 300'000, 32, 512, 0},
                      AreaCase{"fat32", 32, 512, 10'000'000, 32, 512, 0}),
    [](const auto& info) {
      return "fat" + std::to_string(info.param.type) + "_" + std::to_string(info.param.totalSectors) + "x" +
             std::to_string(info.param.sectorSize);
    });

}  // namespace
