// Three NTFS partitions made by mkntfs and filled through ntfs-3g, cloned in one run whose
// metadata caches share a budget smaller than any one volume's MFT: every partition comes
// out rebuilt, ntfsfix finds nothing wrong and The Sleuth Kit reads the source's tree from
// it, while the caches together never held more than the budget, and all of it came back.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "engine/clone_setup.h"
#include "engine/disk_clone_run.h"
#include "os/sim/devices/image_disk_set.h"
#include "tests/engine/boot/boot_area_fixture.h"
#include "tests/support/partition_dump.h"
#include "tests/support/temp_dir.h"

namespace {

std::string Shell(const std::string& command, int* status = nullptr) {
  std::string out = kvtest::RunCapture("PATH=$PATH:/usr/sbin:/sbin " + command, status);
  if (status != nullptr && *status > 0) *status = (*status >> 8) & 0xFF;
  return out;
}

struct Part {
  int number;
  std::uint64_t start, sectors;
};

TEST(SharedMetaBudget, ThreeNtfsPartitionsCloneWithinOneBudget) {
#ifdef _WIN32
  GTEST_SKIP() << "the NTFS tools run on Linux";
#endif
  if (!kvtest::HaveTools({"mkntfs", "ntfs-3g", "ntfsfix", "sfdisk", "fls", "icat"})) {
    GTEST_SKIP() << "mkntfs, ntfs-3g, ntfsfix, sfdisk or The Sleuth Kit missing";
  }
  kvtest::TempDir dir;
  int made = -1;
  const std::string log = Shell("bash '" + (kvtest::SourceDir() / "tests/fixtures/make_three_ntfs_disk.sh").string() +
                                    "' '" + dir.path().string() + "' 2>&1",
                                &made);
  if (made == 77) GTEST_SKIP() << "the ntfs-3g driver is not usable here: " << log;
  ASSERT_EQ(made, 0) << log;
  const std::string source = (dir.path() / "three.img").string();
  const std::string destination = (dir.path() / "destination.img").string();
  const std::string before = Shell("sha256sum < '" + source + "'");

  // Less than one volume's metadata even packed (over 200 records of 1 KiB each, about
  // 17 KiB packed), so that the first volume's prefetch alone could use all of it.
  constexpr std::uint64_t kBudget = 8 * 1024;
  std::uint64_t peak = 0, heldAfter = ~std::uint64_t{0};
  std::uint32_t message = ~0u;
  {
    kvtest::LoaderResources loader;
    clImageDiskSet set;
    clImageDisk* from = set.Add(clImageDisk::Open(source, 512, 0, /*readOnly=*/true));
    clImageDisk::Create(destination, 512, 2 * 65536, 1);
    clImageDisk* to = set.Add(clImageDisk::Open(destination, 512, 1));
    ASSERT_TRUE(from && to);
    clPartitionEntryList sourceList, planned;
    ASSERT_EQ(SetUpClone(*from, *to, sourceList, planned).status, CloneSetupStatus::kPlanned);
    clDiskCloneRun run(set, sourceList, planned);
    ASSERT_TRUE(run.metaBudget.SetTotal(kBudget));
    clStep overall;
    bool cancel = false;
    message = run.RunDiskClone(&overall, &cancel);
    EXPECT_TRUE(run.rawFallbacks.empty()) << "a partition was copied sector by sector";
    peak = run.metaBudget.PeakBytes();
    heldAfter = run.metaBudget.HeldBytes();
  }
  ASSERT_EQ(message, 0u);
  EXPECT_EQ(Shell("sha256sum < '" + source + "'"), before) << "the source is never written";
  // Filled up to the budget, never past it, and given back whole. Packed pieces come in
  // sizes of their own (a few KiB each here), so the fill stops at the first that no
  // longer fits: short of the budget by less than one piece.
  EXPECT_LE(peak, kBudget);
  EXPECT_GT(peak, kBudget / 2);
  EXPECT_EQ(heldAfter, 0u);

  const auto table = kvtest::ReadFileBytes(dir.path() / "parts.txt");
  std::istringstream in(std::string(table.begin(), table.end()));
  std::vector<Part> parts;
  Part p{};
  while (in >> p.number >> p.start >> p.sectors) parts.push_back(p);
  ASSERT_EQ(parts.size(), 3u);
  const auto src = kvtest::ReadFileBytes(source);
  const auto dst = kvtest::ReadFileBytes(destination);
  const std::string listTree = (kvtest::SourceDir() / "tests/fixtures/list_tree.sh").string();
  for (const Part& part : parts) {
    SCOPED_TRACE("partition " + std::to_string(part.number));
    const std::uint64_t from = part.start * 512, to = (part.start + part.sectors) * 512;
    ASSERT_LE(to, src.size());
    ASSERT_LE(to, dst.size());
    const std::vector<std::uint8_t> s(src.begin() + from, src.begin() + to);
    const std::vector<std::uint8_t> d(dst.begin() + from, dst.begin() + to);
    EXPECT_FALSE(s == d) << "copied sector by sector, not rebuilt";
    const auto sourceImage = dir.path() / ("source" + std::to_string(part.number) + ".img");
    const auto copyImage = dir.path() / ("copy" + std::to_string(part.number) + ".img");
    ASSERT_TRUE(kvtest::WriteFileBytes(sourceImage, s));
    ASSERT_TRUE(kvtest::WriteFileBytes(copyImage, d));
    int status = -1;
    const std::string report = Shell("ntfsfix -n '" + copyImage.string() + "' 2>&1", &status);
    EXPECT_EQ(status, 0) << report;
    EXPECT_EQ(report.find("FAILED"), std::string::npos) << report;
    const std::string want = Shell("bash '" + listTree + "' '" + sourceImage.string() + "' ntfs");
    const std::string got = Shell("bash '" + listTree + "' '" + copyImage.string() + "' ntfs");
    EXPECT_NE(want.find("f d/f200.txt "), std::string::npos) << want;
    EXPECT_NE(want.find("f big.bin "), std::string::npos) << want;
    EXPECT_EQ(got, want);
  }
}

}  // namespace
