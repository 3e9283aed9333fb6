// kestovar-clone --fit on whole disks made and judged by the system's tools (the script
// fit_clone_check.sh makes each source, clones it and runs every check): onto larger and
// smaller destinations, MBR with logical partitions and GPT, and a destination too small
// for the used data, which is refused with a size that then does fit.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/temp_dir.h"

#if defined(KV_CLONE_TOOL) && !defined(_WIN32)
namespace {

struct Row {
  const char* style;
  const char* ratio;
  const char* expect;
};

const Row kRows[] = {
    {"mbr", "2", "fit"},      {"mbr", "1.1", "fit"}, {"mbr", "0.5", "fit"}, {"mbr", "0.3", "refused"},
    {"gpt", "2", "fit"},      {"gpt", "1.1", "fit"}, {"gpt", "0.5", "fit"}, {"gpt", "0.25", "refused"},
};

TEST(ClonerFit, FittedClonesPassTheSystemsChecks) {
  if (!kvtest::HaveTools({"sfdisk", "sgdisk", "mkfs.fat", "mcopy", "fsck.fat", "mkntfs", "ntfs-3g", "ntfsfix", "fls"}))
    GTEST_SKIP() << "sfdisk, sgdisk, mkfs.fat, mtools, fsck.fat, ntfs-3g, ntfsprogs or The Sleuth Kit missing";
  const std::string script = (kvtest::SourceDir() / "tests/fixtures/fit_clone_check.sh").string();
  for (const Row& row : kRows) {
    kvtest::TempDir work;
    const std::string log = (work / "check.log").string();
    const int status = kvtest::Run("bash '" + script + "' '" + (work / "disks").string() + "' '" KV_CLONE_TOOL "' " +
                                   row.style + " " + row.ratio + " " + row.expect + " >'" + log + "' 2>&1");
    if (status == 77 << 8) GTEST_SKIP() << "the script cannot use its tools here (no FUSE?)";
    if (status != 0) kvtest::Run("tail -n 40 '" + log + "' >&2");
    EXPECT_EQ(status, 0) << row.style << " x" << row.ratio << " " << row.expect;
  }
}

}  // namespace
#endif
