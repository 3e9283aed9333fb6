/*
 * Checks the reading of control files, whose lines plug or unplug the simulated dock and its bays.
 * The first test calls the parser directly with a text and the position already consumed. The
 * other two write a real file and poll it through one object, which must remember its position
 * between calls, so the order of writes and polls matters. Each write goes through a temporary
 * stream that closes at the end of its statement, so the next poll sees the bytes.
 */
#include "os/sim/devices/control_commands.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/temp_dir.h"

namespace {
using os::sim::ControlCommand;
constexpr ControlCommand kPlugDock{ControlCommand::kDock, true};
constexpr ControlCommand kUnplugDock{ControlCommand::kDock, false};
constexpr ControlCommand kPlugA{ControlCommand::kBayA, true};
constexpr ControlCommand kUnplugA{ControlCommand::kBayA, false};
constexpr ControlCommand kPlugB{ControlCommand::kBayB, true};
constexpr ControlCommand kUnplugB{ControlCommand::kBayB, false};

TEST(ControlCommands, CompleteLinesAfterTheConsumedOnes) {
  struct Case {
    std::string text;
    // Bytes and lines taken by earlier reads. The byte count picks where reading starts, while the
    // line count serves to number the faults.
    std::uint64_t consumed, linesBefore;
    std::vector<ControlCommand> commands;
    std::vector<std::string> faults;
    // The position for the next read, just past the last newline. "plug dock\nunplug B" gives 10,
    // so the unfinished second line is offered again later.
    std::uint64_t after;
  };
  const Case cases[] = {
      {"", 0, 0, {}, {}, 0},
      {"plug dock\n", 0, 0, {kPlugDock}, {}, 10},
      {"plug dock", 0, 0, {}, {}, 0},  // still being written
      {"plug dock\nunplug B", 0, 0, {kPlugDock}, {}, 10},
      {"plug dock\nunplug B\n", 10, 1, {kUnplugB}, {}, 19},
      {"PLUG A\r\n  Unplug   a \n\n# a note\nplug b\nunplug dock\n", 0, 0, {kPlugA, kUnplugA, kPlugB, kUnplugDock}, {},
       51},
      {"plug\nplug C\nunplug dock now\nplug A\n", 0, 0, {kPlugA},
       {"line 1: not a command: plug", "line 2: not a command: plug C", "line 3: not a command: unplug dock now"},
       35},
      // Line numbers count the lines consumed before.
      {"plug A\nfly\n", 7, 1, {}, {"line 2: not a command: fly"}, 11},
      // A file made afresh, shorter than what was consumed, is read from its start.
      {"plug B\n", 50, 9, {kPlugB}, {}, 7},
  };
  for (const Case& c : cases) {
    const os::sim::ControlRead read = os::sim::ReadControlCommands(c.text, c.consumed, c.linesBefore);
    EXPECT_EQ(read.commands, c.commands) << c.text;
    EXPECT_EQ(read.faults, c.faults) << c.text;
    EXPECT_EQ(read.consumed, c.after) << c.text;
  }
}

TEST(ControlCommands, FileLinesAreCarriedOutOnce) {
  kvtest::TempDir dir;
  const std::string path = (dir / "m.control").string();
  os::sim::clControlFile control(path);
  EXPECT_TRUE(control.Poll().commands.empty());  // no file yet
  // Ends inside a line: the poll may consume only the first 10 of these 16 bytes, or the command
  // completed below would be lost.
  std::ofstream(path, std::ios::app) << "plug dock\nunplug";
  EXPECT_EQ(control.Poll().commands, std::vector<ControlCommand>{kPlugDock});
  EXPECT_TRUE(control.Poll().commands.empty());
  std::ofstream(path, std::ios::app) << " A\nplug A\n";
  EXPECT_EQ(control.Poll().commands, (std::vector<ControlCommand>{kUnplugA, kPlugA}));
  EXPECT_TRUE(control.Poll().commands.empty());
  // Made afresh by a person.
  std::ofstream(path, std::ios::trunc) << "unplug dock\n";
  // The new text has 12 bytes against the 26 consumed before, and being shorter is what shows that
  // the file was replaced.
  EXPECT_EQ(control.Poll().commands, std::vector<ControlCommand>{kUnplugDock});
}

TEST(ControlCommands, OverlongLineIsSkipped) {
  kvtest::TempDir dir;
  const std::string path = (dir / "m.control").string();
  std::ofstream(path) << "plug dock\n" << std::string(1024 * 1024, 'x') << "\n";
  os::sim::clControlFile control(path);
  // The command ahead of the long line is delivered first, without a fault. The long line is
  // reported only by the next poll, and once.
  const os::sim::ControlRead first = control.Poll();
  EXPECT_EQ(first.commands, std::vector<ControlCommand>{kPlugDock});
  EXPECT_TRUE(first.faults.empty());
  const os::sim::ControlRead read = control.Poll();
  EXPECT_EQ(read.faults, std::vector<std::string>{"line 2: longer than 1 MiB, skipped"});
  EXPECT_TRUE(read.commands.empty());
  EXPECT_TRUE(control.Poll().commands.empty());  // the rest of that line
  std::ofstream(path, std::ios::app) << "plug B\n";
  EXPECT_EQ(control.Poll().commands, std::vector<ControlCommand>{kPlugB});
}
}  // namespace
