// The forward pass: whatever order the pieces come in, the source is read ascending in
// requests of at most 4 MiB that take small gaps along, and every destination byte is
// the source byte the piece named.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/copy/clone_result.h"
#include "engine/copy/custom_file_system_drive_process.h"
#include "engine/copy/forward_copy.h"

namespace {

constexpr std::uint32_t kSector = 512;
constexpr std::uint64_t kMiB = 0x100000;

struct Read {
  std::uint64_t from, bytes;
};

// A source and a destination data area in memory; reads and writes are logged.
class MemoryProcess : public clCustomFileSystemDriveProcess {
public:
  explicit MemoryProcess(std::uint64_t bytes, std::uint32_t destinationSector = kSector)
      : source(bytes), destination(bytes, 0xEE) {
    for (std::uint64_t k = 0; k < bytes; ++k) source[k] = static_cast<std::uint8_t>(k * 7 + k / 4093);
    s.bytesPerSector = kSector;
    d.bytesPerSector = destinationSector;
    s.clusterBytes = d.clusterBytes = 4096;
  }
  VolumeGeometry* SourceGeometry() override { return &s; }
  VolumeGeometry* DestinationGeometry() override { return &d; }
  bool ReadSource(std::uint64_t sector, std::span<std::uint8_t> buffer, std::uint32_t count) override {
    const std::uint64_t at = sector * kSector, bytes = std::uint64_t{count} * kSector;
    if (bytes > buffer.size() || at + bytes > source.size() || at / kSector == failAtSector) return false;
    reads.push_back({at, bytes});
    std::copy_n(source.begin() + at, bytes, buffer.begin());
    return true;
  }
  bool WriteDestinationData(std::uint64_t sector, std::span<const std::uint8_t> buffer, std::uint32_t count) override {
    const std::uint64_t at = sector * d.bytesPerSector, bytes = std::uint64_t{count} * d.bytesPerSector;
    if (bytes > buffer.size() || at + bytes > destination.size()) return false;
    writes.push_back({at, bytes});
    std::copy_n(buffer.begin(), bytes, destination.begin() + at);
    return true;
  }
  std::vector<std::uint8_t> source, destination;
  std::vector<Read> reads, writes;
  std::uint64_t failAtSector = ~std::uint64_t{0};
  VolumeGeometry s, d;
};

struct Piece {
  std::uint64_t from, to, bytes;
};

struct Case {
  const char* name;
  std::vector<Piece> pieces;  // in the order a walk hands them over
  std::size_t requests;       // source requests the pass makes
};

class ForwardCopyCases : public testing::TestWithParam<Case> {};

TEST_P(ForwardCopyCases, ReadsAscendingInLargeRequestsAndPlacesEveryByte) {
  const Case& c = GetParam();
  MemoryProcess p(48 * kMiB);
  clForwardCopy copy;
  std::vector<std::uint8_t> expected = p.destination;
  for (const Piece& piece : c.pieces) {
    ASSERT_TRUE(copy.Add(piece.from, piece.to, piece.bytes));
    std::copy_n(p.source.begin() + piece.from, piece.bytes, expected.begin() + piece.to);
  }
  std::uint64_t wanted = 0;
  for (const Piece& piece : c.pieces) wanted += piece.bytes;
  clStep step;
  step.readTotal = step.writeTotal = wanted;
  ASSERT_EQ(copy.Run(p, &step), CLONE_OK);
  EXPECT_TRUE(p.destination == expected);
  EXPECT_EQ(copy.Pieces(), 0u);
  ASSERT_EQ(p.reads.size(), c.requests);
  std::uint64_t bytes = 0;
  for (std::size_t k = 0; k < p.reads.size(); ++k) {
    EXPECT_LE(p.reads[k].bytes, kForwardRequestBytes);
    if (k > 0) EXPECT_GE(p.reads[k].from, p.reads[k - 1].from + p.reads[k - 1].bytes) << k;
    bytes += p.reads[k].bytes;
  }
  EXPECT_EQ(step.readDone, wanted);
  EXPECT_EQ(step.writeDone, wanted);
  // Every source byte is read once, and beyond those only the gaps taken along, each
  // smaller than a seek.
  std::vector<Piece> sorted = c.pieces;
  std::sort(sorted.begin(), sorted.end(), [](const Piece& a, const Piece& b) { return a.from < b.from; });
  std::uint64_t distinct = 0, reached = 0;
  for (const Piece& piece : sorted) {
    const std::uint64_t end = piece.from + piece.bytes;
    if (end > reached) distinct += end - std::max(reached, piece.from);
    reached = std::max(reached, end);
  }
  EXPECT_GE(bytes, distinct);
  EXPECT_LE(bytes - distinct, c.pieces.size() * kForwardGapBytes);
}

INSTANTIATE_TEST_SUITE_P(
    Orders, ForwardCopyCases,
    testing::Values(
        // Four small files handed over backwards, close together on the source: one request.
        Case{"CloseFilesBackwards",
             {{3 * 8192, 0, 4096}, {2 * 8192, 4096, 4096}, {8192, 8192, 4096}, {0, 12288, 4096}},
             1},
        // Files farther apart than a gap are read apart.
        Case{"FarApart", {{8 * kMiB, 0, 4096}, {0, 4096, 4096}, {kMiB, 8192, 8192}}, 3},
        // A 20 MiB file goes in 4 MiB requests, over more than one batch.
        Case{"LargerThanABatch", {{kMiB, 24 * kMiB, 20 * kMiB}}, 5},
        // Cross-linked clusters: both files get them, read once.
        Case{"CrossLinked", {{kMiB, 0, 16384}, {kMiB + 8192, kMiB, 16384}, {kMiB, 2 * kMiB, 8192}}, 1},
        // The walk's order on the destination, scattered on the source, across a request's end.
        Case{"Scattered",
             {{6 * kMiB, 0, 3 * kMiB}, {2 * kMiB, 3 * kMiB, 4096}, {9 * kMiB + 4096, 3 * kMiB + 4096, 2 * kMiB},
              {2 * kMiB + 12288, 6 * kMiB, 65536}},
             3}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(ForwardCopy, AFileSplitAcrossFragmentsKeepsItsDestinationOrder) {
  MemoryProcess p(4 * kMiB);
  ExtentList source, destination;
  // Clusters 100-101, a hole of 3, 40-43: packed to 0-1, hole, 2-5 as the rebuild plans them.
  ASSERT_TRUE(source.Allocate(3) && source.Add(100, 2) && source.Add(kSparseStart, 3) && source.Add(40, 4));
  ASSERT_TRUE(destination.Allocate(3) && destination.Add(0, 2) && destination.Add(kSparseStart, 3) &&
              destination.Add(2, 4));
  clForwardCopy copy;
  ASSERT_EQ(copy.AddExtents(p.s, p.d, source, destination), CLONE_OK);
  EXPECT_EQ(copy.Pieces(), 2u);
  ASSERT_EQ(copy.Run(p, nullptr), CLONE_OK);
  EXPECT_TRUE(std::equal(p.destination.begin(), p.destination.begin() + 8192, p.source.begin() + 100 * 4096));
  EXPECT_TRUE(std::equal(p.destination.begin() + 8192, p.destination.begin() + 6 * 4096, p.source.begin() + 40 * 4096));
  EXPECT_EQ(p.destination[6 * 4096], 0xEE);
  ASSERT_EQ(p.reads.size(), 2u);
  EXPECT_EQ(p.reads[0].from, 40u * 4096);
}

TEST(ForwardCopy, PairsThatAreNoPlainCopyAreRefusedWhole) {
  MemoryProcess p(kMiB);
  ExtentList data, hole, other;
  ASSERT_TRUE(data.Allocate(2) && data.Add(10, 1) && data.Add(kSparseStart, 1));
  ASSERT_TRUE(hole.Allocate(1) && hole.Add(20, 2));  // the hole would need zeros written
  ASSERT_TRUE(other.Allocate(1) && other.Add(30, 1));
  clForwardCopy copy;
  EXPECT_EQ(copy.AddExtents(p.s, p.d, data, hole), CLONE_BAD_ARGUMENT);
  EXPECT_EQ(copy.Pieces(), 0u);
  VolumeGeometry larger = p.d;
  larger.clusterBytes = 8192;
  EXPECT_EQ(copy.AddExtents(p.s, larger, other, other), CLONE_BAD_ARGUMENT);
  VolumeGeometry bigSectors = p.d;
  bigSectors.bytesPerSector = 8192;
  EXPECT_EQ(copy.AddExtents(p.s, bigSectors, other, other), CLONE_BAD_ARGUMENT);
  EXPECT_EQ(copy.Pieces(), 0u);
}

TEST(ForwardCopy, LargerDestinationSectorsAreWrittenWhole) {
  MemoryProcess p(2 * kMiB, 4096);
  clForwardCopy copy;
  ASSERT_TRUE(copy.Add(65536, 0, 8192));
  ASSERT_TRUE(copy.Add(4096, 8192, 4096));
  ASSERT_EQ(copy.Run(p, nullptr), CLONE_OK);
  EXPECT_TRUE(std::equal(p.destination.begin(), p.destination.begin() + 8192, p.source.begin() + 65536));
  EXPECT_TRUE(std::equal(p.destination.begin() + 8192, p.destination.begin() + 12288, p.source.begin() + 4096));
  // A piece that is no whole destination sector is refused before anything moves.
  ASSERT_TRUE(copy.Add(0, 12288, 512));
  EXPECT_EQ(copy.Run(p, nullptr), CLONE_BAD_ARGUMENT);
  EXPECT_EQ(p.reads.size(), 2u);
}

TEST(ForwardCopy, ADryRunMovesNothingAndAFailedReadIsAReadError) {
  MemoryProcess p(2 * kMiB);
  clForwardCopy copy;
  ASSERT_TRUE(copy.Add(0, 0, 4096));
  p.dryRun = true;
  EXPECT_EQ(copy.Run(p, nullptr), CLONE_OK);
  EXPECT_TRUE(p.reads.empty());
  EXPECT_TRUE(p.writes.empty());
  p.dryRun = false;
  ASSERT_TRUE(copy.Add(0, 0, 4096));
  ASSERT_TRUE(copy.Add(kMiB, 4096, 4096));
  p.failAtSector = kMiB / kSector;
  EXPECT_EQ(copy.Run(p, nullptr), CLONE_READ_ERROR);
  EXPECT_TRUE(p.sourceReadFailed);
  // Nothing of a batch whose read failed is written.
  EXPECT_TRUE(p.writes.empty());

  p.failAtSector = ~std::uint64_t{0};
  ASSERT_TRUE(copy.Add(0, 0, 4096));
  clStep step;
  step.readTotal = step.writeTotal = 4096;
  Cancel(&step);
  EXPECT_EQ(copy.Run(p, &step), CLONE_CANCELLED);
  EXPECT_TRUE(p.writes.empty());
}

// A file given as its clusters and length, laid on consecutive destination sectors as the
// FAT rebuild packs it: the bytes up to the end of its last sector arrive, nothing after.
struct FileCase {
  const char* name;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> clusters;  // (first, count), firstCluster 2
  std::uint64_t length;
  std::uint64_t toSector;
  std::uint32_t destinationSector;  // bytes
  std::uint32_t result;
};

class ForwardCopyFiles : public testing::TestWithParam<FileCase> {};

TEST_P(ForwardCopyFiles, TheFileArrivesPackedOrIsRefusedWhole) {
  const FileCase& c = GetParam();
  MemoryProcess p(4 * kMiB, c.destinationSector);
  p.s.firstCluster = p.d.firstCluster = 2;
  ExtentList file;
  ASSERT_TRUE(file.Allocate(static_cast<std::uint32_t>(c.clusters.size())));
  for (const auto& [first, count] : c.clusters) ASSERT_TRUE(file.Add(first, count));
  file.byteLength = c.length;
  clForwardCopy copy;
  ASSERT_EQ(copy.AddFile(p.s, p.d, file, c.toSector), c.result);
  if (c.result != CLONE_OK) {
    EXPECT_EQ(copy.Pieces(), 0u);
    return;
  }
  std::vector<std::uint8_t> expected = p.destination;
  const std::uint64_t whole = (c.length + kSector - 1) / kSector * kSector;
  std::uint64_t at = c.toSector * kSector, left = whole;
  for (const auto& [first, count] : c.clusters) {
    const std::uint64_t n = std::min(left, count * 4096);
    std::copy_n(p.source.begin() + (first - 2) * 4096, n, expected.begin() + at);
    at += n;
    left -= n;
  }
  ASSERT_EQ(copy.Run(p, nullptr), CLONE_OK);
  EXPECT_TRUE(p.destination == expected);
}

INSTANTIATE_TEST_SUITE_P(
    Files, ForwardCopyFiles,
    testing::Values(
        FileCase{"OneClusterPartlyUsed", {{12, 1}}, 1000, 64, kSector, CLONE_OK},
        FileCase{"FragmentsInOrder", {{300, 2}, {40, 3}, {41 + 100, 1}}, 5 * 4096 + 1, 0, kSector, CLONE_OK},
        FileCase{"LastClusterPartlyUsed", {{20, 3}}, 2 * 4096 + 512, 8, kSector, CLONE_OK},
        FileCase{"ChainShorterThanTheLength", {{20, 1}}, 4097, 0, kSector, CLONE_BAD_ARGUMENT},
        FileCase{"ClusterBeforeTheDataArea", {{1, 1}}, 100, 0, kSector, CLONE_BAD_ARGUMENT},
        FileCase{"OtherDestinationSectors", {{20, 1}}, 100, 0, 4096, CLONE_BAD_ARGUMENT}),
    [](const testing::TestParamInfo<FileCase>& info) { return std::string(info.param.name); });

}  // namespace
