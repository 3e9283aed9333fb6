#pragma once
// The sample disks make_sample_disks.sh makes, as the whole-disk clone tests read and
// judge them with the system's tools.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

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

}  // namespace kvtest
