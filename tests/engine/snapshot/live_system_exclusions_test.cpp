// The running system's paths that a copy leaves out: full paths, matched ignoring case,
// and so only on a source mounted under the system's own drive letter.
#include <gtest/gtest.h>

#include <string>

#include "base/wide_text.h"
#include "engine/copy/kestovar_process.h"
#include "engine/snapshot/live_system_exclusions.h"
#include "os/shell.h"
#include "os/sim/sim_machine.h"

namespace {

TEST(LiveSystemExclusions, MatchIgnoringCaseOnlyOnTheSystemsDriveLetter) {
  os::sim::ResetMachine();
  // A system whose folders are not where the default machine has them.
  os::sim::Machine& machine = os::sim::TheMachine();
  machine.windowsFolder = "D:\\WinNT";
  machine.specialFolders[os::kCsidlCommonAppData] = "D:\\Documents and Settings\\All Users\\Application Data\\";
  clKestovarProcess process;
  AddLiveSystemExclusions(process);
  AddLiveSystemExclusions(process);  // a second call adds nothing twice

  struct Case {
    const char16_t* path;
    bool included;
  };
  const Case cases[] = {
      {u"D:\\WinNT\\system32\\config\\system.log", false},
      {u"d:\\winnt\\SYSTEM32\\CONFIG\\SYSTEM.LOG", false},
      {u"D:\\WinNT\\system32\\config\\software.log", false},
      {u"D:\\WINNT\\PREFETCH\\", false},
      {u"d:\\documents and settings\\all users\\application data\\tavk\\tmp\\", false},
      // The hives themselves, and the folders' neighbours, are copied.
      {u"D:\\WinNT\\system32\\config\\system", true},
      {u"D:\\WinNT\\system32\\config\\software.log1", true},
      {u"D:\\WinNT\\Prefetch", true},
      {u"D:\\Documents and Settings\\All Users\\Application Data\\TAVK\\", true},
      // The same paths on another letter, or on a volume without one, are another system's.
      {u"C:\\WinNT\\Prefetch\\", true},
      {u"E:\\WinNT\\system32\\config\\system.log", true},
      {u"\\WinNT\\Prefetch\\", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(process.IsIncluded(c.path), c.included) << std::string(c.path, c.path + TextLengthW(c.path));
  }
  std::size_t entries = 0;
  for (const char16_t* at = process.exclusions.get(); at != nullptr && *at != 0; at += TextLengthW(at) + 1) ++entries;
  EXPECT_EQ(entries, 4u);
}

}  // namespace
