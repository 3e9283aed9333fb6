/*
 * Runs the machine-file parser and loader over tables of small texts and files. A text that parses
 * is flattened by Describe into one string and compared whole, so a change to a default or to an
 * untouched field fails a row just as a wrong value does. A text that does not parse has to give
 * its exact message and leave the caller's description as it was. Loading goes through real files
 * in a temporary directory, where size and file type are checked as well as content.
 */
#include "os/sim/devices/machine_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/support/temp_dir.h"

namespace {
using os::sim::MachineChip;
using os::sim::MachineDescription;
using os::sim::MachineDockFault;

// Both ends belong to the range, so the single sector 2050 comes out as "2050-2050;" and 4000-4007
// covers eight sectors. An empty list gives an empty string.
std::string Ranges(const std::vector<clLbaRange>& ranges) {
  std::string out;
  for (const clLbaRange& r : ranges) out += std::to_string(r.first) + "-" + std::to_string(r.last) + ";";
  return out;
}

// One line per description, so that a table row says all of it.
std::string Describe(const MachineDescription& m) {
  // The enumerator's number is the index here and in kFaults, so both lists have to keep the order
  // of their enums. A new enumerator needs its name added, or the lookup reads past the array.
  static const char* kChips[] = {"JM352", "JM551", "JM329"};
  static const char* kFaults[] = {"none", "no-ports", "copy"};
  // A command pause of 0 prints nothing, which keeps it out of the rows that do not set one.
  std::string out = std::string(m.dockPlugged ? "plugged" : "unplugged") + " " + kChips[static_cast<int>(m.chip)] +
                    " " + kFaults[static_cast<int>(m.fault)] + " log=" + m.log +
                    (m.commandPause ? " pause=" + std::to_string(m.commandPause) : "");
  for (const os::sim::MachineBay& b : m.bays) {
    const clFaultMap& f = b.faults;
    // The lists, the transfer limit and the flush number are printed even when empty or 0. A pull
    // shows only when pulledAtLba is not all ones, the value that stands for no pull, because
    // sector 0 is a valid place to pull at.
    out += " | " + b.image + (b.readOnly ? " ro" : "") + " u=" + Ranges(f.unreadable) + " w=" + Ranges(f.unwritable) +
           " c=" + Ranges(f.corrupted) + " max=" + std::to_string(f.maxTransferSectors) +
           " flush=" + std::to_string(f.failingFlush) +
           (f.pulledAtLba == ~std::uint64_t{0} ? "" : " pulled=" + std::to_string(f.pulledAtLba)) +
           (b.transferPause ? " slow=" + std::to_string(b.transferPause) : "");
  }
  const os::sim::MachineSystemDisk& pc = m.systemDisk;
  // The system disk is left out while it has no image and the letter C, so rows that say nothing
  // about it need no text for it.
  if (!pc.image.empty() || pc.letter != 'C') out += " | pc " + pc.image + " " + pc.letter + ":";
  return out;
}

TEST(MachineFile, GoodFilesGiveTheirMachine) {
  struct Case {
    const char* text;
    const char* machine;
  };
  // The rows also fix the lenient side of the format: case does not matter in section names, keys
  // and chip names, CRLF and outer blanks are dropped, and sections come in any order. A repeated
  // list key adds to the list, so unreadable = 1 and then 7-8 gives "1-1;7-8;". An empty image is
  // accepted, and the letter d is stored as D.
  const Case cases[] = {
      {"", "plugged JM352 none log= |  u= w= c= max=0 flush=0 |  u= w= c= max=0 flush=0"},
      {"# only a comment\n; and another\n\n",
       "plugged JM352 none log= |  u= w= c= max=0 flush=0 |  u= w= c= max=0 flush=0"},
      {"[dock]\nplugged = no\nchip = jm551\nfault = no-ports\nlog = run.log\ncommand-pause = 10000\n",
       "unplugged JM551 no-ports log=run.log pause=10000 |  u= w= c= max=0 flush=0 |  u= w= c= max=0 flush=0"},
      {"[Dock]\r\n  Chip=JM329 \r\nFAULT = copy\r\n",
       "plugged JM329 copy log= |  u= w= c= max=0 flush=0 |  u= w= c= max=0 flush=0"},
      {"[bay A]\nimage = source.img\nread-only = yes\nunreadable = 2050, 4000-4007\n[bay b]\nimage=/dev/sdz\n"
       "unwritable = 9\ncorrupt = 1-2,5\nmax-transfer = 128\nfailing-flush = 3\npulled-at = 900\n",
       "plugged JM352 none log= | source.img ro u=2050-2050;4000-4007; w= c= max=0 flush=0 | /dev/sdz u= w=9-9; "
       "c=1-2;5-5; max=128 flush=3 pulled=900"},
      {"[bay B]\ntransfer-pause = 10000\n",
       "plugged JM352 none log= |  u= w= c= max=0 flush=0 |  u= w= c= max=0 flush=0 slow=10000"},
      {"[bay A]\nunreadable = 1\nunreadable = 7-8\nimage =\n",
       "plugged JM352 none log= |  u=1-1;7-8; w= c= max=0 flush=0 |  u= w= c= max=0 flush=0"},
      {"[bay A]\nunreadable = 0-18446744073709551615\n",
       "plugged JM352 none log= |  u=0-18446744073709551615; w= c= max=0 flush=0 |  u= w= c= max=0 flush=0"},
      {"[bay B]\nimage = a name with spaces.img\n",
       "plugged JM352 none log= |  u= w= c= max=0 flush=0 | a name with spaces.img u= w= c= max=0 flush=0"},
      {"[System Disk]\nimage = pc.img\n",
       "plugged JM352 none log= |  u= w= c= max=0 flush=0 |  u= w= c= max=0 flush=0 | pc pc.img C:"},
      {"[system disk]\nImage = /dev/sdq \nletter = d\n[bay A]\nimage = a.img\n",
       "plugged JM352 none log= | a.img u= w= c= max=0 flush=0 |  u= w= c= max=0 flush=0 | pc /dev/sdq D:"},
  };
  for (const Case& c : cases) {
    MachineDescription m;
    std::string error;
    // Describe would say nothing useful after a failed parse, so the first row that does not parse
    // ends the test.
    ASSERT_TRUE(os::sim::ParseMachineFile(c.text, m, error)) << c.text << ": " << error;
    EXPECT_EQ(Describe(m), c.machine) << c.text;
  }
}

TEST(MachineFile, BadFilesNameTheLineAndChangeNothing) {
  struct Case {
    const char* text;
    const char* error;
  };
  // Lines count from 1, and a section name is quoted in lower case, so [bay C] is reported as [bay
  // c]. The large numbers sit one past their type: 18446744073709551616 is 2^64 and does not fit a
  // sector number, 4294967296 is 2^32 and does not fit the transfer limit. A reversed range or an
  // empty list item refuses the whole line.
  const Case cases[] = {
      {"plugged = yes\n", "line 1: key plugged before any section"},
      {"[dock\n", "line 1: a section ends with ']'"},
      {"[bay C]\n", "line 1: unknown section [bay c]"},
      {"[dock]\nplugged = maybe\n", "line 2: plugged is yes or no"},
      {"[dock]\nchip = JM999\n", "line 2: chip is JM352, JM551 or JM329"},
      {"[dock]\nfault = fire\n", "line 2: fault is none, no-ports or copy"},
      {"[dock]\ncommand-pause = 10001\n", "line 2: command-pause is 0 to 10000"},
      {"[dock]\ncolour = red\n", "line 2: unknown key colour in [dock]"},
      {"[dock]\njust words\n", "line 2: expected key = value"},
      {"[bay A]\nimage = x\nspeed = 3\n", "line 3: unknown key speed in a bay"},
      {"[bay A]\nunreadable = 9-3\n", "line 2: expected sectors like 7, 100-199"},
      {"[bay A]\nunreadable = 1,,2\n", "line 2: expected sectors like 7, 100-199"},
      {"[bay A]\nunreadable = 1,\n", "line 2: expected sectors like 7, 100-199"},
      {"[bay A]\nunreadable = -4\n", "line 2: expected sectors like 7, 100-199"},
      {"[bay A]\nunreadable = 18446744073709551616\n", "line 2: expected sectors like 7, 100-199"},
      {"[bay A]\nmax-transfer = 4294967296\n", "line 2: expected a sector count"},
      {"[bay A]\nfailing-flush = x\n", "line 2: expected a flush number"},
      {"[bay B]\npulled-at =\n", "line 2: expected a sector"},
      {"[bay B]\nread-only = 2\n", "line 2: read-only is yes or no"},
      {"[bay A]\ntransfer-pause = 10001\n", "line 2: transfer-pause is 0 to 10000"},
      {"[bay A]\ntransfer-pause = slow\n", "line 2: transfer-pause is 0 to 10000"},
      {"[system disk]\nletter = CD\n", "line 2: letter is one of A to Z"},
      {"[system disk]\nletter = 3\n", "line 2: letter is one of A to Z"},
      {"[system disk]\nletter =\n", "line 2: letter is one of A to Z"},
      {"[system disk]\nread-only = no\n", "line 2: unknown key read-only in [system disk]"},
      {"[system disks]\n", "line 1: unknown section [system disks]"},
  };
  for (const Case& c : cases) {
    MachineDescription m;
    // This mark would be lost if the parser reset or replaced the description before it met the
    // bad line.
    m.log = "untouched";
    std::string error;
    EXPECT_FALSE(os::sim::ParseMachineFile(c.text, m, error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
    EXPECT_EQ(m.log, "untouched") << c.text;
  }
}

// An empty text parses to a plugged dock, as the first row of the good files shows, so the default
// machine is not the same as an empty machine file.
TEST(MachineFile, DefaultMachineHasNoDock) { EXPECT_FALSE(os::sim::DefaultMachine().dockPlugged); }

TEST(MachineFile, LoadRefusesWhatIsNoMachineFile) {
  kvtest::TempDir dir;
  const std::string good = (dir / "good.machine").string();
  const std::string big = (dir / "big.machine").string();
  // The stream is a temporary that closes at the end of the statement, so the file is complete
  // before it is loaded.
  std::ofstream(good) << "[dock]\nchip = JM551\n";
  // One byte over the limit, and all of it a single comment line, so only the size can be the
  // reason for the refusal.
  std::ofstream(big) << std::string(os::sim::kMaxMachineFileBytes + 1, '#');
  struct Case {
    std::string path;
    bool ok;
    std::string error;
  };
  const Case cases[] = {
      {good, true, ""},
      {big, false, big + " is larger than 64 KiB"},
      {dir.path().string(), false, dir.path().string() + " is no regular file"},
      {(dir / "missing").string(), false, (dir / "missing").string() + " is no regular file"},
  };
  for (const Case& c : cases) {
    MachineDescription m;
    std::string error;
    EXPECT_EQ(os::sim::LoadMachineFile(c.path, m, error), c.ok) << c.path;
    EXPECT_EQ(error, c.error) << c.path;
    if (c.ok) {
      // JM551 is not the default chip, which is JM352, so this value must have come from the file.
      EXPECT_EQ(m.chip, MachineChip::kJm551);
    }
  }
}
}  // namespace
