#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "os/file.h"
#include "os/sim/sim_machine.h"
#include "sim_fixture.h"

class PathsOnSim : public simtest::SimMachine {};

TEST_F(PathsOnSim, NamesMatchIgnoringCaseAndTrailingDots) {
  os::sim::MakeFolder("C:\\Data\\Sub");
  { std::ofstream(os::sim::HostPath("C:\\Data\\Sub\\File.TXT")) << "x"; }
  EXPECT_EQ(os::sim::HostPath("c:/data/SUB/file.txt"), os::sim::HostPath("C:\\Data\\Sub\\File.TXT"));
  EXPECT_NE(os::GetFileAttributesA("c:\\DATA\\sub\\FILE.txt"), os::kInvalidFileAttributes);
  EXPECT_NE(os::GetFileAttributesA("C:\\Data\\Sub\\File.TXT."), os::kInvalidFileAttributes);
}

TEST_F(PathsOnSim, PathsStayOnTheMachine) {
  // ".." stops at the drive root, so nothing outside the machine's folder is reachable.
  const std::filesystem::path climbed = os::sim::HostPath("C:\\..\\..\\..\\Windows");
  EXPECT_EQ(climbed, os::sim::HostPath("C:\\Windows"));
  EXPECT_TRUE(os::sim::HostPath("Windows\\x").empty());  // relative
  EXPECT_TRUE(os::sim::HostPath("C:Windows").empty());
  EXPECT_TRUE(os::sim::HostPath("C:\\a<b").empty());
  EXPECT_TRUE(os::sim::HostPath("C:\\" + std::string(300, 'a')).empty());
}

TEST_F(PathsOnSim, MissingFileAndMissingPathAreToldApart) {
  EXPECT_EQ(os::GetFileAttributesA("C:\\Windows\\nothing.txt"), os::kInvalidFileAttributes);
  EXPECT_EQ(os::LastError(), os::kErrorFileNotFound);
  EXPECT_EQ(os::GetFileAttributesA("C:\\Nowhere\\nothing.txt"), os::kInvalidFileAttributes);
  EXPECT_EQ(os::LastError(), os::kErrorPathNotFound);
}

TEST_F(PathsOnSim, ProtectedFoldersNeedAnAdministrator) {
  Machine().administrator = false;
  EXPECT_FALSE(os::CreateDirectoryA("C:\\Windows\\Kestovar"));
  EXPECT_EQ(os::LastError(), os::kErrorAccessDenied);
  EXPECT_TRUE(os::CreateDirectoryA("C:\\ProgramData\\Kestovar"));
  EXPECT_EQ(os::CreateFileA("\\\\.\\C:", os::kGenericRead, 3, os::kOpenExisting, 0), os::kInvalidHandle);
}
