// The check before the copy and the copy itself walk the same metadata: a clone of a
// volume made by mkntfs and ntfs-3g reads it once, ascending, and still gives the tree the
// tools accept.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tests/engine/ntfs/ntfs_clone_rig.h"
#include "tests/engine/ntfs/ntfs_tool_volumes.h"
#include "tests/support/partition_dump.h"
#include "tests/support/vector_disk.h"

namespace {

namespace fs = std::filesystem;

// Logs every request the clone makes of the source.
class LoggingDisk : public kvtest::VectorDisk {
public:
  using VectorDisk::VectorDisk;
  struct Request {
    std::uint64_t lba;
    std::uint32_t count;
  };
  std::vector<Request> requests;

protected:
  bool ReadAt(std::uint64_t lba, void* buffer, std::uint32_t count) override {
    requests.push_back({lba, count});
    return VectorDisk::ReadAt(lba, buffer, count);
  }
};

struct Case {
  const char* volume;
  std::uint64_t mostBackward;  // requests that start before the previous one ended
  // What the run's metadata budget allows, 0 for the usual one. These volumes' metadata
  // takes about 2.5 MiB as read and under 150 KiB packed: 256 KiB holds it only packed.
  std::uint64_t budgetBytes = 0;
  const char* name = nullptr;
};

class MetadataReadOnce : public testing::TestWithParam<Case> {};

TEST_P(MetadataReadOnce, EverySectorComesOnceAndTheCloneStillPasses) {
  std::string why;
  const fs::path* dir = kvtest::CloneVolumes(why);
  if (dir == nullptr) {
    if (why.rfind("FAIL", 0) == 0) FAIL() << why;
    GTEST_SKIP() << why;
  }
  const std::vector<std::uint8_t> image = kvtest::ReadFileBytes(*dir / (std::string(GetParam().volume) + ".img"));
  ASSERT_FALSE(image.empty());
  LoggingDisk source(image);
  clMetaBudget budget(GetParam().budgetBytes == 0 ? kMetaCacheBytes : GetParam().budgetBytes);
  const kvtest::MemoryCloneOutcome clone = kvtest::CloneInMemory(source, &budget);
  EXPECT_LE(budget.PeakBytes(), budget.TotalBytes());
  EXPECT_EQ(budget.HeldBytes(), 0u) << "the cache is given back by the end";
  ASSERT_EQ(clone.result, 0u);
  kvtest::TempDir work;
  EXPECT_TRUE(kvtest::NtfsCloneAccepted(image, clone, work.path() / "copy.img", &why)) << why;

  std::map<std::uint64_t, std::uint32_t> times;  // sector -> reads of it
  std::uint64_t read = 0, backward = 0, end = 0;
  for (const LoggingDisk::Request& r : source.requests) {
    for (std::uint32_t i = 0; i < r.count; ++i) ++times[r.lba + i];
    read += r.count;
    if (r.lba < end) ++backward;
    end = r.lba + r.count;
  }
  // The volume bitmap is read live before each walk, and the boot sector by every step
  // that identifies the volume: a few sectors, where walking the metadata twice reads
  // every record and every index block again.
  std::uint64_t again = 0;
  std::string where;  // the runs read more than once, for the failure's message
  std::uint64_t runEnd = ~std::uint64_t{0};
  for (const auto& [sector, n] : times) {
    if (n < 2) continue;
    again += n - 1;
    if (sector != runEnd) where += " " + std::to_string(sector);
    runEnd = sector + 1;
    if (times.count(runEnd) == 0 || times.at(runEnd) < 2) where += "-" + std::to_string(sector);
  }
  EXPECT_LE(again, 96u) << "sectors read more than once, of " << read << ":" << where;
  EXPECT_LE(backward, GetParam().mostBackward) << "of " << source.requests.size() << " requests";
}

INSTANTIATE_TEST_SUITE_P(Volumes, MetadataReadOnce,
                         testing::Values(Case{"clone_c4096", 16}, Case{"clone_c512", 16}, Case{"clone_split", 16},
                                         Case{"clone_c4096", 16, 0x40000, "clone_c4096_in_256_KiB"},
                                         Case{"clone_c512", 16, 0x40000, "clone_c512_in_256_KiB"}),
                         [](const testing::TestParamInfo<Case>& i) {
                           return std::string(i.param.name != nullptr ? i.param.name : i.param.volume);
                         });

}  // namespace
