// The snapshot's file removal deletes its own plain files only: a link planted under the
// snapshot folder is never followed, and a file with a second name stays.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "engine/snapshot/snapshot_files.h"
#include "os/file.h"
#include "os/sim/sim_machine.h"
#include "tests/support/temp_dir.h"

namespace {
namespace fs = std::filesystem;

// The stream is a temporary, so it is flushed and closed when the statement ends, and the file is
// complete before the caller goes on.
void Write(const fs::path& path) { std::ofstream(path, std::ios::binary) << "kept"; }

class SnapshotRemoval : public ::testing::Test {
protected:
  // The simulated machine's files live under root_, while the link targets lie in a second
  // temporary folder, so a removal that followed a link would show up as a loss there. The members
  // are set before this body runs, and outside_ must stay declared after outsideDir_, from which
  // it is initialised.
  SnapshotRemoval() {
    os::sim::ResetMachine(root_.path());
    os::sim::MakeFolder("C:\\Data\\TAVK\\Tmp");
    Write(outside_ / "victim");
    fs::create_directory(outside_ / "folder");
    Write(outside_ / "folder" / "inner");
  }
  // The machine lets go of root_ here, before the temporary folders are destroyed, because members
  // go only after the destructor's body.
  ~SnapshotRemoval() override { os::sim::ResetMachine(); }

  kvtest::TempDir root_, outsideDir_;
  fs::path outside_ = outsideDir_.path();
};

TEST_F(SnapshotRemoval, OnlyPlainFilesWithOneNameGo) {
  struct Case {
    const char* what;
    const char* name;  // under C:\Data\TAVK\Tmp
    // Puts the case's object at the host path that stands for the name. Failure to make a link
    // comes back in ec, which lets the loop skip instead of fail.
    void (*plant)(const fs::path& host, const fs::path& outside, std::error_code& ec);
    // A missing file also gives true: what counts is that the name is gone, not that this call
    // deleted it.
    bool removed;      // Remove's answer
    bool nameLeft;     // the name is still there afterwards
  };
  const Case cases[] = {
      {"plain file", "snap.idx", [](const fs::path& h, const fs::path&, std::error_code&) { Write(h); }, true, false},
      {"missing", "snap.idx", [](const fs::path&, const fs::path&, std::error_code&) {}, true, false},
      {"file link", "snap.idx",
       [](const fs::path& h, const fs::path& o, std::error_code& ec) { fs::create_symlink(o / "victim", h, ec); },
       false, true},
      {"folder link", "snap.idx",
       [](const fs::path& h, const fs::path& o, std::error_code& ec) { fs::create_directory_symlink(o / "folder", h, ec); },
       false, true},
      {"second name", "snap.idx",
       [](const fs::path& h, const fs::path& o, std::error_code& ec) { fs::create_hard_link(o / "victim", h, ec); },
       false, true},
      {"through a folder link", "link\\inner",
       [](const fs::path& h, const fs::path& o, std::error_code& ec) {
         // Here the name is link\inner, so the parent of the host path is the link itself, and the
         // last component is an ordinary file that is reached only through it.
         fs::create_directory_symlink(o / "folder", h.parent_path(), ec);
       },
       false, true},
      {"a folder", "snap.idx", [](const fs::path& h, const fs::path&, std::error_code&) { fs::create_directory(h); },
       false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = std::string("C:\\Data\\TAVK\\Tmp\\") + c.name;
    const fs::path host = os::sim::HostPath(path);
    std::error_code ec;
    c.plant(host, outside_, ec);
    // The skip leaves the whole test, not just this case, so on a host without links the later
    // cases do not run either.
    if (ec) GTEST_SKIP() << "no links here: " << ec.message();
    EXPECT_EQ(snapshot_files::Remove(path), c.removed);
    // symlink_status looks at the last component without following it, so a link that is still
    // there counts as present whatever it points at.
    EXPECT_EQ(fs::exists(fs::symlink_status(host)), c.nameLeft);
    // Nothing outside the folder went, whatever stood in the file's place.
    EXPECT_TRUE(fs::exists(outside_ / "victim"));
    EXPECT_TRUE(fs::exists(outside_ / "folder" / "inner"));
    // remove_all deletes a planted link but not its target. The folder is then made anew, because
    // most cases use the same name and need it to be free.
    fs::remove_all(os::sim::HostPath("C:\\Data\\TAVK\\Tmp"), ec);
    os::sim::MakeFolder("C:\\Data\\TAVK\\Tmp");
  }
}

TEST_F(SnapshotRemoval, TheHandleShowsLinksAndNames) {
#ifdef _WIN32
  GTEST_SKIP() << "the simulated machine counts a file's links through the Linux host";
#endif
  const fs::path host = os::sim::HostPath("C:\\Data\\TAVK\\Tmp\\snap.dat");
  Write(host);
  std::error_code ec;
  // A hard link cannot cross file systems, so this also ends in a skip when the two temporary
  // folders lie on different ones.
  fs::create_hard_link(host, outside_ / "second", ec);
  if (ec) GTEST_SKIP() << "no hard links here: " << ec.message();
  // Access 0 asks for neither reading nor writing, which is enough to query the file. The
  // reparse-point flag opens a link itself rather than its target, so the attributes read below
  // would show one.
  const os::Handle file = os::CreateFileA("C:\\Data\\TAVK\\Tmp\\snap.dat", 0, os::kFileShareRead, os::kOpenExisting,
                                          os::kFileFlagOpenReparsePoint);
  ASSERT_NE(file, os::kInvalidHandle);
  os::FileInformation info;
  EXPECT_TRUE(os::GetFileInformationByHandle(file, info));
  // The two names are snap.dat and the one made outside. A hard link is an ordinary directory
  // entry, so the count gives it away while the reparse attribute stays clear.
  EXPECT_EQ(info.linkCount, 2u);
  EXPECT_EQ(info.attributes & os::kFileAttributeReparsePoint, 0u);
  os::CloseHandle(file);
}
}  // namespace
