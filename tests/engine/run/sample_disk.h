#pragma once
// The sample disks make_sample_disks.sh makes, as the whole-disk clone tests read and
// judge them with the system's tools.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/fsck_fat_report.h"
#include "tests/support/partition_dump.h"
#include "tests/support/system_tool.h"

namespace kvtest {

struct SamplePart {
  int number;
  std::uint64_t start, size;
  std::string kind;
};

// The partitions written beside a disk image, one "number start size kind" a line.
inline std::vector<SamplePart> ReadSampleParts(const std::filesystem::path& partsFile) {
  const auto bytes = ReadFileBytes(partsFile);
  std::istringstream in(std::string(bytes.begin(), bytes.end()));
  std::vector<SamplePart> parts;
  SamplePart p{};
  while (in >> p.number >> p.start >> p.size >> p.kind) parts.push_back(p);
  return parts;
}

// Sectors [start, start + size) of image into the file out; out.
inline std::string ExtractSectors(const std::string& image, std::uint64_t start, std::uint64_t size,
                                  const std::string& out) {
  EXPECT_EQ(Run("dd if=" + Quote(image) + " of=" + Quote(out) + " bs=512 skip=" + std::to_string(start) +
                " count=" + std::to_string(size) + " status=none"),
            0);
  return out;
}

// The files and folders of a volume image as list_tree.sh gives them.
inline std::string VolumeTree(const std::string& volume, const char* kind) {
  int status = -1;
  const std::string tree = Tool("bash " + Quote(FixtureScript("list_tree.sh")) + " " + Quote(volume) + " " + kind, &status);
  EXPECT_EQ(status, 0) << tree;
  return tree;
}

inline std::string Sha256(const std::string& path) { return Tool("sha256sum < " + Quote(path)); }

// The copy `to` of a sample partition `from` of the kind make_sample_disks.sh names, as the
// system's tools judge it: a FAT or NTFS volume clean and holding the same files as the
// source (the samples' own among them), any other partition byte for byte.
inline void ExpectSoundCopy(const std::string& from, const std::string& to, const std::string& kind) {
  int status = -1;
  if (kind.rfind("fat", 0) == 0) {
    const std::string report = Tool("fsck.fat -n " + Quote(to), &status);
    EXPECT_EQ(status, 0) << report;
    EXPECT_TRUE(FsckFatSaysOnlyItsSummary(report)) << report;
    const std::string want = VolumeTree(from, "fat");
    EXPECT_NE(want.find("f HELLO.TXT "), std::string::npos) << want;
    EXPECT_NE(want.find("f Docs/A long file name.txt "), std::string::npos) << want;
    EXPECT_EQ(VolumeTree(to, "fat"), want);
  } else if (kind == "ntfs") {
    const std::string report = Tool("ntfsfix -n " + Quote(to), &status);
    EXPECT_EQ(status, 0) << report;
    const std::string want = VolumeTree(from, "ntfs");
    EXPECT_NE(want.find("f HELLO.TXT "), std::string::npos) << want;
    EXPECT_EQ(VolumeTree(to, "ntfs"), want);
  } else {
    EXPECT_EQ(Sha256(to), Sha256(from)) << "copied sector by sector";
  }
}

}  // namespace kvtest
