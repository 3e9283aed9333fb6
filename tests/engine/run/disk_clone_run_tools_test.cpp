// Whole disks made by the system's tools, cloned by the run and by the kestovar-clone
// program, and read back by those tools: the same table, a FAT volume that checks clean,
// every other partition byte for byte, a GPT destination keeping its own disk GUID, and a
// source left as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#endif

#include "engine/clone_setup.h"
#include "engine/plan/clone_plan.h"
#include "engine/disk_clone_run.h"
#include "os/sim/devices/image_disk_set.h"
#include "tests/engine/boot/boot_area_fixture.h"
#include "tests/support/fsck_fat_report.h"
#include "tests/support/partition_dump.h"
#include "tests/support/system_tool.h"
#include "tests/support/temp_dir.h"

namespace {

using kvtest::Tool;

// One line of parts.txt as the disk scripts write it. `start` and `size` count 512-byte sectors,
// so the tests multiply by 512 to get byte offsets into an image.
struct ToolPart {
  int number;
  std::uint64_t start, size;
};

// The source images are made once for the suite and shared, while each test gets a fresh `dir_`
// for its destination. `Clone` fills `sourceList_` and `planned_`, which stay in the fixture so
// that a test can inspect the entries after the run.
class CloneRunFromTools : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    // Returning here leaves `disks_` null, which `SetUp` turns into a skip for each test.
    if (!kvtest::HaveTools({"sfdisk", "sgdisk", "mkfs.fat", "fsck.fat", "mmd", "mcopy", "truncate", "dd"})) return;
    disks_ = new kvtest::TempDir;
    const auto dir = disks_->path().string();
    // The scripts run in order and the second only after the first exits with 0. The outcome is
    // kept in `made_` so that `SetUp` can fail every test that would otherwise use half-made
    // disks.
    made_ = kvtest::Run("bash '" + (kvtest::SourceDir() / "tests/fixtures/make_clone_disks.sh").string() + "' '" +
                        dir + "'") == 0 &&
            kvtest::Run("bash '" + (kvtest::SourceDir() / "tests/fixtures/make_plan_disks.sh").string() + "' '" +
                        dir + "' gpt") == 0;
  }
  // With the tools missing `disks_` is still null, and deleting a null pointer does nothing.
  static void TearDownTestSuite() {
    delete disks_;
    disks_ = nullptr;
  }
  void SetUp() override {
#ifdef _WIN32
    GTEST_SKIP() << "the disk tools run on Linux";
#endif
    // This must come before the check of `made_`, which is also false when the scripts were not
    // run at all. Missing tools are a skip, a failing script is an error.
    if (!disks_) GTEST_SKIP() << "sfdisk, sgdisk, mkfs.fat, fsck.fat, mtools or truncate missing";
    ASSERT_TRUE(made_) << "make_clone_disks.sh or make_plan_disks.sh failed";
  }

  // A bare name is looked up in the shared directory. A name starting with '/' is used as it is,
  // which lets a test clone an image of its own. The name must not be empty, since `front()` needs
  // a character.
  static std::string SourcePath(const std::string& name) {
    return name.front() == '/' ? name : (disks_->path() / name).string();
  }
  std::string Destination() const { return (dir_ / "destination.img").string(); }

  // Reads whitespace-separated triples until one cannot be read in full. The vector keeps file
  // order and may be empty, so tests that index into it check its size first.
  static std::vector<ToolPart> Parts() {
    const auto bytes = kvtest::ReadFileBytes(disks_->path() / "parts.txt");
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    std::vector<ToolPart> parts;
    ToolPart p{};
    while (in >> p.number >> p.start >> p.size) parts.push_back(p);
    return parts;
  }

  // The source opened read-only, planned onto a blank destination of `sectors` (unless
  // it exists already) and cloned; the run's message number.
  std::uint32_t Clone(const std::string& sourceName, std::uint64_t sectors, std::vector<clLbaRange> bad = {}) {
    kvtest::LoaderResources loader;
    clImageDiskSet set;
    clImageDisk* source = set.Add(clImageDisk::Open(SourcePath(sourceName), 512, 0, /*readOnly=*/true));
    // An existing destination is kept with its contents, and `sectors` then has no effect. The GPT
    // test relies on this to hand in a disk that already has a GUID.
    if (!std::filesystem::exists(Destination())) clImageDisk::Create(Destination(), 512, sectors, 1);
    clImageDisk* destination = set.Add(clImageDisk::Open(Destination(), 512, 1));
    EXPECT_TRUE(source && destination);
    // A function returning a value cannot use the ASSERT macros, so it leaves by hand. All callers
    // demand 0, so ~0u fails them too.
    if (!source || !destination) return ~0u;
    // Set before planning, so the faults are in place for the planner's reads as well as for the
    // copy. Both ends of a range are included: {bad, bad} is one sector.
    source->Faults().unreadable = bad;
    EXPECT_EQ(SetUpClone(*source, *destination, sourceList_, planned_).status, CloneSetupStatus::kPlanned);
    clDiskCloneRun run(set, sourceList_, planned_);
    clStep overall;
    bool cancel = false;
    return run.RunDiskClone(&overall, &cancel);
  }

  // The file comes in through standard input, so the output does not carry its path and the
  // results for two different files can be compared as text.
  static std::string Hash(const std::string& path) { return Tool("sha256sum < '" + path + "'"); }

  kvtest::TempDir dir_;
  clPartitionEntryList sourceList_, planned_;
  // Static because the suite-level functions are static and the images outlive each single test. A
  // pointer, so that no directory is made until the tools are known to be there.
  static inline kvtest::TempDir* disks_ = nullptr;
  static inline bool made_ = false;
};

TEST_F(CloneRunFromTools, WholeMbrDiskOntoALargerOne) {
  const std::string source = SourcePath("source.img");
  const std::string before = Hash(source);
  // 3 * 65536 sectors of 512 bytes make a destination of 96 MiB.
  ASSERT_EQ(Clone("source.img", 3 * 65536), 0u);
  EXPECT_EQ(Hash(source), before) << "the source is never written";

  const auto want = kvtest::DumpPartitionTable(source);
  const auto got = kvtest::DumpPartitionTable(Destination());
  EXPECT_EQ(got.label, "dos");
  ASSERT_EQ(want.partitions.size(), 3u);
  EXPECT_EQ(got.partitions, want.partitions);

  const auto src = kvtest::ReadFileBytes(source);
  const auto dst = kvtest::ReadFileBytes(Destination());
  for (const ToolPart& p : Parts()) {
    // Both images must reach the partition's end before iterators are formed past it. A partition
    // at sector 2048 with 4096 sectors, for example, ends at byte 6144 * 512 = 3145728.
    ASSERT_LE((p.start + p.size) * 512, src.size());
    ASSERT_LE((p.start + p.size) * 512, dst.size());
    const std::vector<std::uint8_t> s(src.begin() + p.start * 512, src.begin() + (p.start + p.size) * 512);
    const std::vector<std::uint8_t> d(dst.begin() + p.start * 512, dst.begin() + (p.start + p.size) * 512);
    // A rebuilt volume need not match the source byte for byte, so this partition is judged by
    // what the FAT tools read from it.
    if (p.number == 1) {  // FAT32, rebuilt from its used data
      const auto volume = dir_ / "fat.img";
      // Cut out into a file of its own, so that the volume starts at offset 0 where fsck.fat and
      // mtools expect it.
      ASSERT_TRUE(kvtest::WriteFileBytes(volume, d));
      // Starts at -1 so that a status left unset cannot pass for success.
      int status = -1;
      const std::string report = Tool("fsck.fat -n '" + volume.string() + "'", &status);
      EXPECT_EQ(status, 0) << report;
      EXPECT_TRUE(kvtest::FsckFatSaysOnlyItsSummary(report)) << report;
      const std::string listing = Tool("MTOOLS_SKIP_CHECK=1 mdir -i '" + volume.string() + "' -/ ::");
      // mdir pads the name to eight columns and shows the size, so this one string checks the
      // name, the extension and the length of 300000 bytes.
      EXPECT_NE(listing.find("BIG      BIN    300000"), std::string::npos) << listing;
      EXPECT_NE(listing.find("EMPTY    TXT"), std::string::npos) << listing;
      const std::string hello = Tool("MTOOLS_SKIP_CHECK=1 mtype -i '" + volume.string() + "' ::/HELLO.TXT");
      EXPECT_EQ(hello, "hello from the source disk\n");
    } else {  // ext4 or random bytes, exFAT: sector for sector
      EXPECT_TRUE(s == d) << "partition " << p.number;
    }
  }
}

// An NTFS partition made by mkntfs comes out rebuilt, and ntfsfix finds nothing wrong.
TEST_F(CloneRunFromTools, NtfsPartitionIsRebuiltAndChecksClean) {
  // Checked here and not for the suite, so that a machine without the NTFS tools still runs the
  // other tests.
  if (!kvtest::HaveTools({"mkntfs", "ntfsfix"})) GTEST_SKIP() << "mkntfs or ntfsfix missing";
  // A separate directory, because the script writes its own source.img and parts.txt.
  const std::filesystem::path disks = dir_ / "ntfs";
  std::filesystem::create_directories(disks);
  ASSERT_EQ(kvtest::Run("bash '" + (kvtest::SourceDir() / "tests/fixtures/make_clone_disks.sh").string() + "' '" +
                        disks.string() + "' --ntfs"),
            0);
  const std::string source = (disks / "source.img").string();
  const std::string before = Hash(source);
  ASSERT_EQ(Clone(source, 3 * 65536), 0u);
  EXPECT_EQ(Hash(source), before);
  const auto bytes = kvtest::ReadFileBytes(disks / "parts.txt");
  std::istringstream in(std::string(bytes.begin(), bytes.end()));
  ToolPart p{};
  bool found = false;
  const auto src = kvtest::ReadFileBytes(source);
  const auto dst = kvtest::ReadFileBytes(Destination());
  while (in >> p.number >> p.start >> p.size) {
    // Only partition 4 is examined; `found` records that it was there.
    if (p.number != 4) continue;
    ASSERT_LE((p.start + p.size) * 512, dst.size());
    const std::vector<std::uint8_t> s(src.begin() + p.start * 512, src.begin() + (p.start + p.size) * 512);
    const std::vector<std::uint8_t> d(dst.begin() + p.start * 512, dst.begin() + (p.start + p.size) * 512);
    // Bytes 3 to 10 of an NTFS boot sector hold this eight-character name, padded with four
    // spaces. Without it the checks below would say nothing about NTFS.
    ASSERT_EQ(std::string(s.begin() + 3, s.begin() + 11), "NTFS    ") << "mkntfs did not make partition 4";
    found = true;
    // A raw copy would be identical to the source, so a difference is the sign that the volume was
    // rebuilt.
    EXPECT_FALSE(s == d) << "copied sector by sector, not rebuilt";
    const auto volume = dir_ / "ntfs.img";
    ASSERT_TRUE(kvtest::WriteFileBytes(volume, d));
    int status = -1;
    const std::string report = Tool("ntfsfix -n '" + volume.string() + "'", &status);
    EXPECT_EQ(status, 0) << report;
    EXPECT_EQ(report.find("FAILED"), std::string::npos) << report;
  }
  // Without this the test would pass with no check made if parts.txt listed no partition 4.
  EXPECT_TRUE(found);
}

TEST_F(CloneRunFromTools, UnreadableSourceSectorIsZeroAndFlagged) {
  const auto parts = Parts();
  ASSERT_GE(parts.size(), 3u);
  const std::uint64_t bad = parts[2].start + 5;  // in the exFAT partition, copied raw
  // The run still answers 0 with a sector it could not read; the loss shows only in the entries'
  // flags.
  ASSERT_EQ(Clone("source.img", 2 * 65536, {{bad, bad}}), 0u);
  std::vector<bool> flagged;
  // Entries of other kinds are passed over, so the flags line up with the partitions in list
  // order.
  for (const auto& e : sourceList_.entries)
    if (e->entryKind == EntryKind::Partition) flagged.push_back(e->badSectors);
  EXPECT_EQ(flagged, (std::vector<bool>{false, false, true}));
  const auto src = kvtest::ReadFileBytes(SourcePath("source.img"));
  const auto dst = kvtest::ReadFileBytes(Destination());
  EXPECT_TRUE(std::all_of(dst.begin() + bad * 512, dst.begin() + (bad + 1) * 512, [](std::uint8_t b) { return b == 0; }));
  // The rest of the partition must match from the very next sector, which shows that one bad
  // sector costs only its own 512 bytes and does not shift what follows.
  EXPECT_TRUE(std::equal(dst.begin() + (bad + 1) * 512, dst.begin() + (parts[2].start + parts[2].size) * 512,
                         src.begin() + (bad + 1) * 512));
}

TEST_F(CloneRunFromTools, GptSourceKeepsTheDestinationsDiskGuid) {
  constexpr std::uint64_t kSectors = 2 * 65536;
  // Created before `Clone`, which then leaves the file and its GUID for the run to find.
  ASSERT_TRUE(clImageDisk::Create(Destination(), 512, kSectors, 1));
  const std::string guid = "0DE57000-AAAA-BBBB-CCCC-DDDDEEEEFFFF";
  // sgdisk takes its options in order: -o makes an empty table, then -U gives it the known GUID.
  // The letters are capitals, as sgdisk prints them, because the check below is a text search.
  Tool("sgdisk -o -U " + guid + " '" + Destination() + "'");
  ASSERT_EQ(Clone("gpt.img", kSectors), 0u);
  const std::string print = Tool("sgdisk -p '" + Destination() + "'");
  EXPECT_NE(print.find("Disk identifier (GUID): " + guid), std::string::npos) << print;
  const std::string verify = Tool("sgdisk -v '" + Destination() + "'");
  EXPECT_NE(verify.find("No problems found"), std::string::npos) << verify;
  const auto want = kvtest::DumpPartitionTable(SourcePath("gpt.img"));
  const auto got = kvtest::DumpPartitionTable(Destination());
  EXPECT_EQ(got.label, "gpt");
  EXPECT_EQ(got.partitions, want.partitions);
  // The protective MBR: the source's sector 0 whose table the layout writer replaced.
  const auto dst = kvtest::ReadFileBytes(Destination());
  // The first MBR entry starts at byte 446 and its type is the fifth byte, hence 450. 0xEE marks a
  // protective entry, and 0x55 0xAA at 510 is the boot signature.
  EXPECT_EQ(dst[450], 0xEE) << "protective entry";
  EXPECT_EQ(dst[510], 0x55);
  EXPECT_EQ(dst[511], 0xAA);
}

#ifdef KV_CLONE_TOOL
// Each invocation of the program, its exit code and what it must say. {SRC}, {DST},
// {FAULTS} and {FAT_FAULTS} stand for the source, the destination and two fault maps.
struct ClonerCase {
  const char* name;
  const char* arguments;
  const char* input;         // piped to standard input; null: none (end of file at once)
  std::uint64_t destinationMiB;
  int status;
  std::vector<std::string> said;     // all of these in the output
  std::vector<std::string> notSaid;  // none of these
  bool destinationUnchanged;         // refused: not a byte written; else the table arrived
};

// The search resumes behind the inserted value, so a value that contains its own key is not
// expanded again, and repeated keys, as in "{SRC} {SRC}", are each replaced. The key must not be
// empty.
std::string Substitute(std::string text, const std::string& key, const std::string& value) {
  for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size()))
    text.replace(at, key.size(), value);
  return text;
}

TEST_F(CloneRunFromTools, ClonerProgramExitCodes) {
  const std::string tool = KV_CLONE_TOOL;
  const std::string source = SourcePath("source.img");
  const std::string before = Hash(source);
  const auto parts = Parts();
  ASSERT_GE(parts.size(), 2u);
  // Partition 2 is copied sector by sector, so these sectors are read one at a time.
  const std::uint64_t bad = parts[1].start + 2;
  // With partition 2 starting at sector 1000, for example, these become "1002" and "1012-1014",
  // three sectors with both ends counted.
  const std::string badOne = std::to_string(bad), badRange = std::to_string(bad + 10) + "-" + std::to_string(bad + 12);
  const auto faults = dir_ / "faults.txt";
  // The map shows the three kinds of line the program must accept: a comment, a single sector and
  // a range.
  const std::string faultText = "# unreadable\n" + badOne + "\n" + badRange + "\n";
  ASSERT_TRUE(kvtest::WriteFileBytes(faults, std::vector<std::uint8_t>(faultText.begin(), faultText.end())));
  // One string across two output lines, so the report must list both faults next to each other, in
  // this order and with this indent.
  const std::string badLines = "LBA " + badOne + "\n  LBA " + badRange + " (3 sectors)";
  // The FAT32 volume's first FAT (after mkfs.fat's 32 reserved sectors): the second one
  // stands in for it, and the volume is rebuilt.
  const auto fatFaults = dir_ / "fat_faults.txt";
  const std::string fatText = std::to_string(parts[0].start + 32) + "-" + std::to_string(parts[0].start + 40) + "\n";
  ASSERT_TRUE(kvtest::WriteFileBytes(fatFaults, std::vector<std::uint8_t>(fatText.begin(), fatText.end())));

  // The statuses fall into groups: 2 for a wrong command line, 3 for a clone refused before
  // writing, 1 for a finished clone with unreadable sectors, 0 for a clean one. 80 MiB is enough
  // for the source, 8 MiB is not.
  const ClonerCase cases[] = {
      {"no arguments", "", nullptr, 80, 2, {"usage: kestovar-clone"}, {}, true},
      {"unknown option", "--frobnicate {SRC} {DST}", nullptr, 80, 2, {"unknown option --frobnicate"}, {}, true},
      {"bad sector size", "--sector-size 1000 {SRC} {DST}", nullptr, 80, 2, {"neither 512 nor 4096"}, {}, true},
      {"one path", "--yes {SRC}", nullptr, 80, 2, {"usage:"}, {}, true},
      {"unknown dock chip", "--yes --dock=jm999 {SRC} {DST}", nullptr, 80, 2, {"unknown dock chip jm999"}, {}, true},
      {"dock fault without a dock", "--yes --dock-fault=copy {SRC} {DST}", nullptr, 80, 2, {"need --dock"}, {}, true},
      {"unknown dock fault", "--yes --dock --dock-fault=melt {SRC} {DST}", nullptr, 80, 2, {"unknown dock fault melt"},
       {}, true},
      {"missing source", "--yes {SRC}.missing {DST}", nullptr, 80, 3, {"cannot open the source"}, {}, true},
      {"missing fault map", "--yes --fault-map {FAULTS}.missing {SRC} {DST}", nullptr, 80, 3,
       {"fault map", "Nothing was written"}, {}, true},
      {"same file", "--yes {SRC} {SRC}", nullptr, 80, 3, {"the same file"}, {}, true},
      {"destination too small", "--yes {SRC} {DST}", nullptr, 8, 3,
       {"too small", "Nothing was written", "Initialization failed !"}, {"Clone complete"}, true},
      {"no answer", "{SRC} {DST}", nullptr, 80, 3, {"will be replaced", "pass --yes"}, {"Clone complete"}, true},
      {"answer no", "{SRC} {DST}", "no\n", 80, 3, {"not confirmed"}, {"Clone complete"}, true},
      {"answer yes", "{SRC} {DST}", "yes\n", 80, 0,
       {"destination (planned)", "FAT32", "0x83", "will be replaced", "100.0%", "Clone complete !"},
       {"bad sectors", "Unreadable"},
       false},
      {"unreadable sectors", "--yes --fault-map={FAULTS} {SRC} {DST}", nullptr, 80, 1,
       {"Clone complete !\nDisk 0 found bad sectors, some data may be lost !", badLines}, {}, false},
      {"old fault option", "--yes --faults {FAULTS} {SRC} {DST}", nullptr, 80, 1, {badLines}, {}, false},
      {"unreadable FAT", "--yes --fault-map {FAT_FAULTS} {SRC} {DST}", nullptr, 80, 1,
       {"Clone complete !\nDisk 0 found bad sectors, some data may be lost !",
        "LBA " + std::to_string(parts[0].start + 32) + "-" + std::to_string(parts[0].start + 40) + " (9 sectors)"},
       {"Read HD failed !", "copied sector by sector"}, false},
  };
  for (const ClonerCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a new file of zeros, so nothing written by the case before can make a
    // table appear or alter the blank hash.
    std::filesystem::remove(Destination());
    ASSERT_EQ(kvtest::Run("truncate -s " + std::to_string(c.destinationMiB) + "M '" + Destination() + "'"), 0);
    const std::string blank = Hash(Destination());
    std::string command = "'" + tool + "' " + c.arguments;
    // The paths are quoted as they go in. "{SRC}.missing" becomes '...'.missing, which the shell
    // still joins into one word.
    command = Substitute(command, "{SRC}", "'" + source + "'");
    command = Substitute(command, "{DST}", "'" + Destination() + "'");
    command = Substitute(command, "{FAT_FAULTS}", "'" + fatFaults.string() + "'");
    command = Substitute(command, "{FAULTS}", "'" + faults.string() + "'");
    // In a pipeline the shell reports the status of the last command, here the program and not
    // printf. With no input, /dev/null gives end of file at once, so the question cannot wait on a
    // terminal.
    command = c.input != nullptr ? "printf '" + std::string(c.input) + "' | " + command : command + " </dev/null";
    int status = -1;
    const std::string out = Tool(command, &status);
    EXPECT_EQ(status, c.status) << out;
    for (const std::string& text : c.said) EXPECT_NE(out.find(text), std::string::npos) << text << "\n" << out;
    for (const std::string& text : c.notSaid) EXPECT_EQ(out.find(text), std::string::npos) << text << "\n" << out;
    if (c.destinationUnchanged) {
      EXPECT_EQ(Hash(Destination()), blank);
    } else {
      EXPECT_EQ(kvtest::DumpPartitionTable(Destination()).partitions, kvtest::DumpPartitionTable(source).partitions);
    }
  }
  // Checked once after all cases, which include the one naming the source as its own destination.
  EXPECT_EQ(Hash(source), before) << "the source is never written";
}

#ifndef _WIN32
// Ctrl-C in the middle of a long copy, or the terminal hung up, or the system asking the
// program to end: the program stops through the run's cancel path, says so, answers 130,
// and the destination still receives the partition table.
TEST_F(CloneRunFromTools, ClonerProgramCancelledBySignal) {
  const std::string source = (dir_ / "big.img").string();
  // The file is sparse, so 4 GiB costs little space yet takes long enough to copy for a signal to
  // land midway. The sbin directories are added because sfdisk is often outside a user's PATH.
  ASSERT_EQ(kvtest::Run("truncate -s 4G '" + source + "' && echo 'start=2048, type=83' | "
                        "PATH=$PATH:/usr/sbin:/sbin sfdisk -q '" + source + "'"),
            0);
  for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signalNumber));
    std::filesystem::remove(Destination());
    ASSERT_EQ(kvtest::Run("truncate -s 4G '" + Destination() + "'"), 0);
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    // Started by hand and not through `Tool`, because the test needs the process id to send a
    // signal while the program runs.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Standard output and error share the pipe, so messages on either end up in `out`.
      dup2(pipeFds[1], 1);
      dup2(pipeFds[1], 2);
      const int none = open("/dev/null", O_RDONLY);
      if (none >= 0) dup2(none, 0);
      close(pipeFds[0]);
      execl(KV_CLONE_TOOL, KV_CLONE_TOOL, "--yes", source.c_str(), Destination().c_str(), static_cast<char*>(nullptr));
      // Reached only if execl fails. `_exit` ends the child without running the exit handlers and
      // buffers it inherited from the test program.
      _exit(127);
    }
    // The parent's copy of the write end must go, or `read` would not see end of file after the
    // child exits and the loop would run to its limit.
    close(pipeFds[1]);
    std::string out;
    bool interruptSent = false, ended = false;
    // A guard against a program that never ends, not a measure of speed.
    for (int idle = 0; idle < 600 && !ended;) {
      pollfd ready{pipeFds[0], POLLIN, 0};
      if (poll(&ready, 1, 1000) <= 0) {
        ++idle;
        continue;
      }
      char buffer[4096];
      const ssize_t got = read(pipeFds[0], buffer, sizeof buffer);
      if (got <= 0) {
        ended = true;
        break;
      }
      out.append(buffer, static_cast<std::size_t>(got));
      // Searches all output so far, since the text may be split between two reads. A progress line
      // means the copy is under way, and the flag keeps the signal from being sent twice.
      if (!interruptSent && out.find("%  read ") != std::string::npos) {
        kill(child, signalNumber);
        interruptSent = true;
      }
    }
    close(pipeFds[0]);
    int wstatus = 0;
    if (!ended) {
      // The child is killed and reaped before failing, so it does not go on writing to files the
      // fixture is about to remove.
      kill(child, SIGKILL);
      waitpid(child, &wstatus, 0);
      FAIL() << "the program did not end\n" << out;
    }
    waitpid(child, &wstatus, 0);
    ASSERT_TRUE(interruptSent) << out;
    // The program must catch the signal and exit by itself. Left to its default action, each of
    // the three signals would end it without an exit status.
    ASSERT_TRUE(WIFEXITED(wstatus)) << "ended by signal " << WTERMSIG(wstatus) << "\n" << out;
    EXPECT_EQ(WEXITSTATUS(wstatus), 130) << out;
    EXPECT_NE(out.find("\nCancel\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("Clone complete"), std::string::npos) << out;
    // A cancelled copy still has to leave the whole partition table on the destination, even
    // though the data is incomplete.
    EXPECT_EQ(kvtest::DumpPartitionTable(Destination()).partitions, kvtest::DumpPartitionTable(source).partitions);
  }
}
#endif
#endif

}  // namespace
