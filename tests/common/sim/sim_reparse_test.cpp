// Links on the simulated machine behave as reparse points do on Windows: reported by
// their attributes, present even when their target is not, and never replaced by a file
// made new.
#include <gtest/gtest.h>

#include <filesystem>
#include <system_error>

#include "os/file.h"
#include "os/sim/sim_machine.h"
#include "sim_fixture.h"
#include "tests/support/temp_dir.h"

class ReparseOnSim : public simtest::SimMachine {};

TEST_F(ReparseOnSim, LinksAndMarkedPathsAreReparsePoints) {
  kvtest::TempDir elsewhere;
  os::sim::MakeFolder("C:\\Data\\Plain");
  std::error_code ec;
  std::filesystem::create_directory_symlink(elsewhere.path(), os::sim::HostPath("C:\\Data\\Link"), ec);
  if (ec) GTEST_SKIP() << "no symbolic links here: " << ec.message();
  Machine().reparsePoints.insert("c:\\DATA\\plain");
  struct Case {
    const char* path;
    std::uint32_t attributes;
  };
  const Case cases[] = {
      {"C:\\Data", os::kFileAttributeDirectory},
      {"C:\\Data\\Link", os::kFileAttributeDirectory | os::kFileAttributeReparsePoint},
      {"C:\\Data\\Plain", os::kFileAttributeDirectory | os::kFileAttributeReparsePoint},
  };
  for (const Case& c : cases) EXPECT_EQ(os::GetFileAttributesA(c.path), c.attributes) << c.path;
}

TEST_F(ReparseOnSim, ANewFileNeverTakesTheDanglingLinksPlace) {
  kvtest::TempDir elsewhere;
  os::sim::MakeFolder("C:\\Data");
  const std::filesystem::path target = elsewhere / "target";
  std::error_code ec;
  std::filesystem::create_symlink(target, os::sim::HostPath("C:\\Data\\File"), ec);
  if (ec) GTEST_SKIP() << "no symbolic links here: " << ec.message();
  EXPECT_EQ(os::GetFileAttributesA("C:\\Data\\File"), os::kFileAttributeArchive | os::kFileAttributeReparsePoint);
  EXPECT_EQ(os::CreateFileA("C:\\Data\\File", os::kGenericWrite, 0, os::kCreateNew, 0), os::kInvalidHandle);
  EXPECT_EQ(os::LastError(), os::kErrorFileExists);
  EXPECT_FALSE(std::filesystem::exists(target));
  // Deleting removes the link, not what it points to.
  ASSERT_TRUE(os::DeleteFileA("C:\\Data\\File"));
  EXPECT_EQ(os::GetFileAttributesA("C:\\Data\\File"), os::kInvalidFileAttributes);
}
