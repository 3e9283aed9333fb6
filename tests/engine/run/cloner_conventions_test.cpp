// The kestovar-clone program's conventions as a user meets them: --version names the
// product and its version, and the layouts it shows number partitions as sfdisk and the
// Linux device names do, logical partitions from 5 on.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <sstream>
#include <string>

#include "tests/support/partition_dump.h"
#include "tests/support/temp_dir.h"

namespace {

#ifdef KV_CLONE_TOOL
std::string Quoted(const std::string& text) {
  std::string out = "'";
  for (const char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::string Cloner(const std::string& arguments, int* status) {
  std::string out = kvtest::RunCapture(Quoted(KV_CLONE_TOOL) + " " + arguments + " </dev/null", status);
  if (*status > 0) *status = (*status >> 8) & 0xFF;
  return out;
}

TEST(ClonerConventions, VersionNamesTheProductAndItsVersion) {
#ifdef _WIN32
  GTEST_SKIP() << "the cloner is run through the Linux shell";
#endif
  int status = -1;
  const std::string out = Cloner("--version", &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_EQ(out, "kestovar-clone (Kestovar) 1.07.02\n");
}

TEST(ClonerConventions, LayoutNumbersPartitionsAsTheSystemsToolsDo) {
#ifdef _WIN32
  GTEST_SKIP() << "the disk tools run on Linux";
#endif
  if (!kvtest::HaveTools({"sfdisk", "truncate"})) GTEST_SKIP() << "sfdisk or truncate missing";
  kvtest::TempDir dir;
  const std::string source = (dir / "source.img").string(), destination = (dir / "destination.img").string();
  // Two primaries, slot 3 left empty, the extended partition in slot 4 and three
  // logicals; sfdisk takes each line's slot from the number ending its name.
  const std::string table =
      "label: dos\\n"
      "source.img1 : start=2048, size=4096, type=83\\n"
      "source.img2 : start=6144, size=4096, type=7\\n"
      "source.img4 : start=12288, size=40960, type=5\\n"
      "source.img5 : start=14336, size=4096, type=6\\n"
      "source.img6 : start=20480, size=4096, type=b\\n"
      "source.img7 : start=26624, size=4096, type=83\\n";
  ASSERT_EQ(kvtest::Run("truncate -s 32M " + Quoted(source) + " && truncate -s 32M " +
                        Quoted(destination) + " && printf '" + table +
                        "' | PATH=$PATH:/usr/sbin:/sbin sfdisk -q " + Quoted(source) + " >/dev/null 2>&1"),
            0);
  // The tools' number of every partition, by its start.
  std::map<std::uint64_t, int> numbers;
  for (const kvtest::DumpedPartition& p : kvtest::DumpPartitionTable(source).partitions) {
    if (p.type != "5") numbers[p.start] = p.number;
  }
  const std::map<std::uint64_t, int> expected = {{2048, 1}, {6144, 2}, {14336, 5}, {20480, 6}, {26624, 7}};
  ASSERT_EQ(numbers, expected) << "sfdisk numbered the fixture otherwise";

  // Without an answer on standard input the program shows both layouts and writes nothing.
  int status = -1;
  const std::string out = Cloner(Quoted(source) + " " + Quoted(destination), &status);
  EXPECT_EQ(status, 3) << out;
  const std::regex row(R"(^  (\d+) +(\d+) +(\d+) +(\d+) +0x[0-9A-F]{2} .*$)");
  std::istringstream lines(out);
  std::string line;
  std::map<std::uint64_t, int> shown, index;
  int layouts = 0;
  while (std::getline(lines, line)) {
    if (line.rfind("  number index ", 0) == 0) ++layouts;
    std::smatch m;
    if (!std::regex_match(line, m, row)) continue;
    const std::uint64_t start = std::stoull(m[3]);
    // The planned layout must show what the source's shows.
    if (layouts == 1) shown[start] = std::stoi(m[1]), index[start] = std::stoi(m[2]);
    if (layouts == 2) {
      EXPECT_EQ(std::stoi(m[1]), numbers[start]) << line;
    }
  }
  EXPECT_EQ(layouts, 2) << out;
  EXPECT_EQ(shown, numbers) << out;
  // Beside it the run's own index, counting every partition in table order.
  const std::map<std::uint64_t, int> order = {{2048, 1}, {6144, 2}, {14336, 3}, {20480, 4}, {26624, 5}};
  EXPECT_EQ(index, order) << out;
}
#endif

}  // namespace
