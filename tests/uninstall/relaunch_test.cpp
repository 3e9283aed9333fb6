// The relaunch from a copy: only the registered uninstaller relaunches, the copy lies in a
// new folder only administrators may change and equals the image, a planted file is
// never started, and a failed copy starts nothing.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "os/file.h"
#include "os/sim/sim_detail.h"
#include "uninstall/failure_message.h"
#include "uninstall/relaunch.h"
#include "uninstall_fixture.h"

using namespace uninstall_test;

namespace {
// Each test starts with the product installed and the module path on the installed Uninstall.exe.
// Install() ends by running from the relaunch copy, and from there RelaunchFromSettingsFolder()
// answers false, so RunFrom() has to come after it.
class RelaunchTest : public Installed {
protected:
  RelaunchTest() {
    Install();
    RunFrom(std::string(kInstall) + "\\Uninstall.exe");
  }
  // Reads in binary so that the bytes compare unchanged. A file that cannot be opened gives an
  // empty string, which then fails the comparison with the image.
  static std::string Read(const std::string& path) {
    std::ifstream in(os::sim::HostPath(path), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
};
}  // namespace

TEST_F(RelaunchTest, TheRegisteredUninstallerStartsAVerifiedCopyInANewProtectedFolder) {
  // The planted file has the uninstaller's name but lies directly in the settings folder, one
  // level above the place where the copy belongs.
  const std::string planted = std::string(kSettings) + "\\Uninstall.exe";
  Put(planted, "MZ planted");
  ASSERT_TRUE(RelaunchFromSettingsFolder());
  const auto started = os::sim::StartedPrograms();
  ASSERT_EQ(started.size(), 1u);
  const std::string copy = started[0].path;
  EXPECT_NE(copy, planted);
  // rfind with start position 0 matches only at the beginning, so this is a prefix test: the copy
  // must lie in a folder whose name begins with "Uninstall.".
  EXPECT_EQ(copy.rfind(std::string(kSettings) + "\\Uninstall.", 0), 0u) << copy;
  EXPECT_EQ(started[0].folder, copy.substr(0, copy.rfind('\\')));
  EXPECT_EQ(Read(copy), "MZ uninstaller image");
  // Nobody but an administrator may put anything beside the copy.
  const os::FileDacl dacl = os::sim::detail::StoredDacl(os::sim::detail::Lower(started[0].folder));
  // The protected bit keeps entries of the parent folder from being inherited, so the settings
  // folder's looser rights cannot reach the copy.
  EXPECT_TRUE(dacl.control & os::kSeDaclProtected);
  // Administrator rights are dropped for this one attempt and restored below, because the later
  // steps run as administrator again.
  os::sim::TheMachine().administrator = false;
  const std::string dll = started[0].folder + "\\version.dll";
  EXPECT_EQ(os::CreateFileA(dll.c_str(), os::kGenericWrite, 0, os::kCreateNew, 0), os::kInvalidHandle);
  os::sim::TheMachine().administrator = true;
  // The copy itself goes on as the wizard and removes itself at the restart.
  RunFrom(copy);
  EXPECT_TRUE(RunsFromRelaunchFolder());
  EXPECT_FALSE(RelaunchFromSettingsFolder());
  RemoveRelaunchCopyLater();
  // The order counts: the file comes before its folder, since a folder can be removed only once it
  // is empty.
  EXPECT_EQ(os::sim::RestartDeletes(), (std::vector<std::string>{copy, started[0].folder}));
}

TEST_F(RelaunchTest, OnlyTheRegisteredPathRelaunches) {
  struct Case {
    const char* registered;
    bool relaunches;
  };
  // The registered path matches with or without quotes, but letter case counts: the third row
  // differs from the second in nothing else and does not relaunch. An empty value matches nothing.
  const Case cases[] = {
      {"\"C:\\Program Files\\Kestovar\\Uninstall.exe\"", true},
      {"C:\\Program Files\\Kestovar\\Uninstall.exe", true},
      {"c:\\program files\\kestovar\\uninstall.exe", false},
      {"\"C:\\Other\\Uninstall.exe\"", false},
      {"", false},
  };
  for (const Case& c : cases) {
    SetString(0x80000002, kUninstallEntry, "UninstallString", c.registered);
    // The list of started programs grows over the rows, so each row compares with the count before
    // it: the second row goes from 1 to 2.
    const std::size_t before = os::sim::StartedPrograms().size();
    EXPECT_EQ(RelaunchFromSettingsFolder(), c.relaunches) << c.registered;
    EXPECT_EQ(os::sim::StartedPrograms().size() - before, c.relaunches ? 1u : 0u) << c.registered;
  }
}

TEST_F(RelaunchTest, AFailedCopyOrStartRunsNothing) {
  struct Case {
    const char* name;
    std::function<void()> fault;
  };
  const Case cases[] = {
      {"the image cannot be read",
       [] { std::filesystem::remove(os::sim::HostPath("C:\\Program Files\\Kestovar\\Uninstall.exe")); }},
      {"the copy cannot start", [] { os::sim::FailProgramStarts(os::kErrorAccessDenied); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Installing again brings back the image that the first row deletes. It also sets the module
    // path to the copy, so RunFrom() must be repeated.
    Install();
    RunFrom(std::string(kInstall) + "\\Uninstall.exe");
    c.fault();
    EXPECT_FALSE(RelaunchFromSettingsFolder());
    EXPECT_TRUE(os::sim::StartedPrograms().empty());
    // Nothing of a relaunch folder stays behind.
    for (const auto& entry : std::filesystem::directory_iterator(os::sim::HostPath(kSettings))) {
      const std::string name = entry.path().filename().string();
      // Install() itself makes Uninstall.0000CAFE. A different name beginning with "Uninstall."
      // would be a folder left by the failed relaunch.
      if (name != "Uninstall.0000CAFE") EXPECT_NE(name.rfind("Uninstall.", 0), 0u) << name;
    }
    // Zero lifts the start fault, so it does not carry over into what runs next.
    os::sim::FailProgramStarts(0);
  }
}

TEST(FailureMessage, ActionCodesMapToMessagesAndTheRestAreSystemErrors) {
  struct Case {
    std::uint32_t result;
    std::int32_t message;
  };
  // Zero means that the result has no message number. The mapping is no plain range or offset:
  // 20001 gives 20010, 20003 gives 20005, and 20004 next to them gives 0.
  const Case cases[] = {{20001, 20010}, {20002, 20011}, {20003, 20005}, {20004, 0}, {5, 0}, {1053, 0}};
  for (const Case& c : cases) EXPECT_EQ(FailureMessageNumber(c.result), c.message) << c.result;
}
