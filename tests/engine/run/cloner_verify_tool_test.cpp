// kestovar-clone --verify against a destination whose writes land damaged without an
// error (the simulated disk's "corrupt" faults): every damaged sector the clone wrote is
// named in a reported range, nothing else is, and the run ends with exit status 5; a
// damaged sector the clone never wrote, and a clean destination, verify as written.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/partition_dump.h"
#include "tests/support/temp_dir.h"

#if defined(KV_CLONE_TOOL) && !defined(_WIN32)
namespace {

std::string Shell(const std::string& command, int* status) {
  int wait = -1;
  std::string out = kvtest::RunCapture("PATH=$PATH:/usr/sbin:/sbin " + command, &wait);
  *status = wait > 0 ? (wait >> 8) & 0xFF : wait;
  return out;
}

std::string Quote(const std::string& text) { return "'" + text + "'"; }

struct Reported {
  std::uint64_t first = 0, last = 0;
};

// The ranges listed after "does not read back as written".
std::vector<Reported> ReportedRanges(const std::string& out) {
  std::vector<Reported> ranges;
  const std::size_t at = out.find("does not read back as written:");
  if (at == std::string::npos) return ranges;
  static const std::regex kLine(R"(\n  LBA (\d+)(?:-(\d+) \(\d+ sectors\))? (differs|cannot be read back))");
  for (std::sregex_iterator it(out.begin() + static_cast<std::ptrdiff_t>(at), out.end(), kLine), end; it != end; ++it) {
    const std::uint64_t first = std::stoull((*it)[1]);
    ranges.push_back({first, (*it)[2].matched ? std::stoull((*it)[2]) : first});
  }
  return ranges;
}

class ClonerVerify : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    if (!kvtest::HaveTools({"sfdisk", "mkfs.fat", "mcopy", "truncate"})) return;
    disks_ = new kvtest::TempDir;
    const std::string script = (kvtest::SourceDir() / "tests/fixtures/make_clone_disks.sh").string();
    const bool ntfs = kvtest::HaveTools({"mkntfs"});
    made_ = kvtest::Run("bash " + Quote(script) + " " + Quote(disks_->path().string()) + (ntfs ? " --ntfs" : "")) == 0;
  }
  static void TearDownTestSuite() {
    delete disks_;
    disks_ = nullptr;
  }
  void SetUp() override {
    if (disks_ == nullptr) GTEST_SKIP() << "sfdisk, mkfs.fat, mtools or truncate missing";
    ASSERT_TRUE(made_) << "make_clone_disks.sh failed";
  }

  // The cloner with --verify onto a fresh 64 MiB destination whose fault map is `faults`.
  std::string Clone(const std::string& faults, const std::string& arguments, int& status) {
    const std::string destination = (dir_.path() / "destination.img").string();
    const std::string map = (dir_.path() / "destination.faults").string();
    std::filesystem::remove(destination);
    std::ofstream(map) << faults;
    EXPECT_EQ(kvtest::Run("truncate -s 64M " + Quote(destination)), 0);
    return Shell("timeout 60 " + Quote(KV_CLONE_TOOL) + " --yes --verify --destination-fault-map " + Quote(map) + " " +
                     arguments + " " + Quote((disks_->path() / "source.img").string()) + " " + Quote(destination) +
                     " </dev/null 2>&1",
                 &status);
  }

  static inline kvtest::TempDir* disks_ = nullptr;
  static inline bool made_ = false;
  kvtest::TempDir dir_;
};

// The source's partitions (make_clone_disks.sh): FAT32 at 2048, raw Linux at 83968, raw
// exFAT at 100352, NTFS at 116736 (raw random bytes without mkntfs), ending at 129023.
TEST_F(ClonerVerify, NamesEveryDamagedSectorTheCloneWrote) {
  struct Case {
    const char* name;
    std::vector<std::uint64_t> damaged;  // written by the clone: each must be reported
    const char* arguments;
    bool exact;  // the dock's own copies are compared sector by sector
  };
  const Case cases[] = {
      {"the MBR, written by the layout request", {0}, "", false},
      {"the FAT32 boot sector and its first FAT", {2048, 2080}, "", false},
      {"a raw partition and the NTFS boot sector", {90000, 90001, 90002, 90003, 116736}, "", false},
      {"a raw partition copied by the dock", {90000, 90001, 90002, 90003}, "--dock", true},
  };
  for (const Case& c : cases) {
    std::string faults;
    for (const std::uint64_t lba : c.damaged) faults += "corrupt " + std::to_string(lba) + "\n";
    int status = -1;
    const std::string out = Clone(faults, c.arguments, status);
    EXPECT_EQ(status, 5) << c.name << "\n" << out;
    EXPECT_NE(out.find("written, but the destination"), std::string::npos) << c.name << "\n" << out;
    EXPECT_NE(out.find("verify 100.0%"), std::string::npos) << c.name << "\n" << out;
    const std::vector<Reported> ranges = ReportedRanges(out);
    for (const std::uint64_t lba : c.damaged) {
      bool named = false;
      for (const Reported& r : ranges) named = named || (lba >= r.first && lba <= r.last);
      EXPECT_TRUE(named) << c.name << ": LBA " << lba << " is not reported\n" << out;
    }
    // Nothing undamaged is named: a reported range is the damaged sector's own
    // megabyte of LBAs (or the sector itself for the dock's copies).
    for (const Reported& r : ranges) {
      bool holdsDamage = false;
      for (const std::uint64_t lba : c.damaged) holdsDamage = holdsDamage || (lba >= r.first && lba <= r.last);
      EXPECT_TRUE(holdsDamage) << c.name << ": LBA " << r.first << "-" << r.last << " reported but not damaged";
      EXPECT_LE(r.last - r.first + 1, c.exact ? c.damaged.size() : 2048u) << c.name;
    }
  }
}

TEST_F(ClonerVerify, WhatReadsBackAsWrittenEndsAsTheCloneDoes) {
  struct Case {
    const char* name;
    const char* faults;
    std::string arguments;
    int status;
  };
  const std::string sourceFaults = (dir_.path() / "source.faults").string();
  std::ofstream(sourceFaults) << "90500\n";
  const Case cases[] = {
      {"a clean destination", "", "", 0},
      {"a clean destination through the dock", "", "--dock", 0},
      // Past the last partition and no part of the table: the clone never writes it.
      {"damage where nothing is written", "corrupt 130000\n", "", 0},
      // The unreadable sector was written as zeros, and reads back so.
      {"an unreadable source sector", "", "--fault-map " + Quote(sourceFaults), 1},
  };
  for (const Case& c : cases) {
    int status = -1;
    const std::string out = Clone(c.faults, c.arguments, status);
    EXPECT_EQ(status, c.status) << c.name << "\n" << out;
    EXPECT_NE(out.find("verify: the destination reads back as written"), std::string::npos) << c.name << "\n" << out;
    EXPECT_TRUE(ReportedRanges(out).empty()) << c.name << "\n" << out;
  }
}

// Without --verify the same damage goes unseen, as it would on a real disk.
TEST_F(ClonerVerify, DamageIsSilentWithoutVerify) {
  const std::string destination = (dir_.path() / "plain.img").string();
  const std::string map = (dir_.path() / "plain.faults").string();
  std::ofstream(map) << "corrupt 90000\n";
  ASSERT_EQ(kvtest::Run("truncate -s 64M " + Quote(destination)), 0);
  int status = -1;
  const std::string out = Shell("timeout 60 " + Quote(KV_CLONE_TOOL) + " --yes --destination-fault-map " + Quote(map) +
                                    " " + Quote((disks_->path() / "source.img").string()) + " " + Quote(destination) +
                                    " </dev/null 2>&1",
                                &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_EQ(out.find("verify"), std::string::npos) << out;
  // The sector did land damaged: its first byte is the source's inverted.
  const std::string source = (disks_->path() / "source.img").string();
  const std::string cmp = Shell("cmp -l " + Quote(source) + " " + Quote(destination) + " | awk '$1>" +
                                    std::to_string(83968 * 512) + " && $1<=" + std::to_string(100352 * 512) + "' | wc -l",
                                &status);
  EXPECT_EQ(cmp, "1\n") << "exactly one byte of the raw partition differs";
}

}  // namespace
#endif
