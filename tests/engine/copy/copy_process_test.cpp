// The copy process's movements: sector ranges, extent lists, FAT copies and boot records,
// written directly or through the destination channel or the dock, never onto the
// destination's first sector and never past its partition.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/copy/clone_result.h"
#include "engine/copy/kestovar_process.h"
#include "tests/engine/copy/channel_fixture.h"
#include "tests/engine/copy/process_fixture.h"

namespace {

using kvtest::AllBytes;
using kvtest::DirectCall;
using kvtest::DiskCall;
using kvtest::MemoryDisk;

// In the default geometry, data-area sector n is disk sector 110 + n on the source and 310 + n on
// the destination. Clusters have 4 sectors and start at number 2, so cluster c begins at data
// sector (c - 2) * 4: cluster 5 at 12, cluster 30 at 112. Both partitions are 4000 sectors long.
class CopyProcess : public ::testing::Test, protected kvtest::ProcessOnMemoryDisks {
protected:
  // Extents are written as length, then start. Add refuses more extents than Allocate was told, so
  // the list is sized first.
  ExtentList List(std::initializer_list<Extent> extents) {
    ExtentList list;
    EXPECT_TRUE(list.Allocate(static_cast<std::uint32_t>(extents.size())));
    for (const Extent& e : extents) EXPECT_TRUE(list.Add(e.start, e.length));
    return list;
  }
  // Destination data-area sector d holds source data-area sector s.
  bool Holds(std::uint64_t d, std::uint64_t s) { return AllBytes(DestinationData(d), 512, SourceData(s)); }
  // Works because the destination starts out zeroed; a sector that was written with zeros looks
  // the same.
  bool Untouched(std::uint64_t d) { return AllBytes(DestinationData(d), 512, 0); }
  // The step's counts must also arrive in root, its parent, with nothing lost or counted twice.
  void ExpectCounts(std::uint64_t read, std::uint64_t written) {
    EXPECT_EQ(step.readDone, read);
    EXPECT_EQ(step.writeDone, written);
    EXPECT_EQ(root.readDone, read);
    EXPECT_EQ(root.writeDone, written);
  }
  // Totals far above what the tests move, so that the counts never reach them.
  void ExpectTotals() {
    AddReadTotal(&step, 1ull << 40);
    AddWriteTotal(&step, 1ull << 40);
  }
};

TEST_F(CopyProcess, CopySectorsMovesChunksOfOneMegabyteAndCountsEveryByte) {
  ExpectTotals();
  // 3000 sectors make one full chunk of 2048 and a rest of 952.
  constexpr std::uint64_t kBytes = 3000 * 512;
  ASSERT_TRUE(process.CopySectors(0, 5, kBytes, &step));
  ASSERT_TRUE(process.FlushWrites());
  for (std::uint64_t s = 0; s < 3000; s += 37) ASSERT_TRUE(Holds(5 + s, s)) << s;
  // The loop's last stop is 81 * 37 = 2997, so the final sector needs its own check.
  EXPECT_TRUE(Holds(5 + 2999, 2999));
  EXPECT_TRUE(Untouched(4));
  EXPECT_TRUE(Untouched(3005));
  EXPECT_EQ(destinationDisk.writes, (std::vector<DiskCall>{{315, 2048}, {315 + 2048, 952}}));
  ExpectCounts(kBytes, kBytes);
}

TEST_F(CopyProcess, CopySectorsMovesAPartSectorAsAWholeOne) {
  ExpectTotals();
  // 1000 bytes reach into a second sector. Both sectors are copied whole, but the progress counts
  // the 1000 bytes asked for.
  ASSERT_TRUE(process.CopySectors(3, 0, 1000, &step));
  ASSERT_TRUE(process.FlushWrites());
  EXPECT_TRUE(Holds(0, 3));
  EXPECT_TRUE(Holds(1, 4));
  EXPECT_TRUE(Untouched(2));
  ExpectCounts(1000, 1000);
}

TEST_F(CopyProcess, DirectWritesRefuseTheFirstSectorThePartitionEndAndShortBuffers) {
  std::vector<bool> shown;
  // The vector reaches the callback through the context pointer; every value shown is kept, in
  // order.
  process.fastCopyIndicator = [](void* context, bool on) { static_cast<std::vector<bool>*>(context)->push_back(on); };
  process.fastCopyContext = &shown;
  std::vector<std::uint8_t> buf(4 * 512, 0x5A);
  // The raw writer refuses the partition's first sector; WriteBoot is the way to write it.
  EXPECT_FALSE(process.WriteDestinationRaw(0, buf, 1));
  EXPECT_FALSE(process.WriteDestinationRaw(3998, buf, 3));  // one past the partition
  EXPECT_FALSE(process.WriteDestinationRaw(5, buf, 5));     // more than the buffer holds
  EXPECT_TRUE(destinationDisk.writes.empty());
  EXPECT_TRUE(shown.empty());
  // 3996 + 4 = 4000 ends exactly at the partition's end and is allowed.
  ASSERT_TRUE(process.WriteDestinationRaw(3996, buf, 4));
  ASSERT_TRUE(process.FlushWrites());
  EXPECT_EQ(destinationDisk.writes, (std::vector<DiskCall>{{300 + 3996, 4}}));
  // A write through the buffer shows the indicator as off, and the refused writes above showed
  // nothing.
  EXPECT_EQ(shown, std::vector<bool>{false});
}

TEST_F(CopyProcess, DataAtTheVolumeStartLosesOnlyItsFirstSector) {
  VolumeGeometry& d = process.destination->geometry;
  // With both set to zero, data sector 0 is the partition's first sector, disk sector 300. That
  // one is left out and the other seven go to 301, taken from the buffer's second sector on; the
  // call still succeeds.
  d.dataSector = 0;
  d.firstCluster = 0;
  std::vector<std::uint8_t> buf(8 * 512, 0x5A);
  ASSERT_TRUE(process.WriteDestinationData(0, buf, 8));
  EXPECT_EQ(destinationDisk.writes, (std::vector<DiskCall>{{301, 7}}));
  EXPECT_TRUE(AllBytes(destinationDisk.Sector(300), 512, 0));
  EXPECT_TRUE(AllBytes(destinationDisk.Get(301, 7).data(), 7 * 512, 0x5A));
}

TEST_F(CopyProcess, ChannelFallbackOnlyForWholeClusters) {
  clDriveKestovarProcess plain;  // no direct writes at all: everything goes through the channel
  // The channels are handed over, so from here on the test works through plain and no longer
  // through process.
  plain.source = std::move(process.source);
  plain.destination = std::move(process.destination);
  std::vector<std::uint8_t> buf(4 * 512, 0x5A);
  // Sector 5 lies inside cluster 3: rounding it to a cluster would put the data three
  // sectors early.
  EXPECT_FALSE(plain.WriteDestinationData(5, buf, 4));
  EXPECT_TRUE(destinationDisk.writes.empty());
  // Sector 8 is the start of cluster 4 and four sectors fill it, so the channel can take it. The
  // write is on the disk without a FlushWrites.
  ASSERT_TRUE(plain.WriteDestinationData(8, buf, 4));
  EXPECT_EQ(destinationDisk.writes, (std::vector<DiskCall>{{310 + 8, 4}}));
}

// A process whose own disk writes fail, as a driver refusing direct access would.
class FailingDirectWrites : public clKestovarProcess {
public:
  // Refuses every direct write, which leaves the channel as the only way.
  bool WriteDestinationRaw(std::uint64_t, std::span<const std::uint8_t>, std::uint32_t) override { return false; }
};

TEST_F(CopyProcess, FailedDirectWritesSucceedThroughTheChannel) {
  FailingDirectWrites failing;
  failing.source = std::move(process.source);
  failing.destination = std::move(process.destination);
  VolumeGeometry& d = failing.destination->geometry;
  // The FAT copies are 2048 bytes, 4 sectors, at volume sectors 2 and 6, so disk sectors 302 and
  // 306.
  d.fat1Sector = 2;
  d.fat2Sector = 6;
  d.fatBytes = 2048;
  std::vector<std::uint8_t> buf(4 * 512, 0x5A);
  EXPECT_TRUE(failing.WriteDestinationData(4, buf, 4));
  EXPECT_TRUE(failing.WriteDestinationFats(buf));
  EXPECT_TRUE(failing.WriteBoot(buf, 2));
  // The channel writes are not joined: the FAT copies appear as two writes here, though they lie
  // side by side.
  EXPECT_EQ(destinationDisk.writes, (std::vector<DiskCall>{{314, 4}, {302, 4}, {306, 4}, {300, 2}}));
  // One bad sector in the second copy is enough to fail the whole call; a good first copy does not
  // make up for it.
  destinationDisk.badWrites.insert(306);
  EXPECT_FALSE(failing.WriteDestinationFats(buf));  // both ways failed
}

TEST_F(CopyProcess, FatsGoToBothCopiesAndTheBootToTheFirstSectors) {
  VolumeGeometry& d = process.destination->geometry;
  d.fat1Sector = 2;
  d.fat2Sector = 6;
  d.fatBytes = 2048;
  std::vector<std::uint8_t> buf(4 * 512, 0x5A);
  // The FATs are only held at this point. They reach the disk when WriteBoot sends what is held,
  // which keeps the boot sectors last.
  ASSERT_TRUE(process.WriteDestinationFats(buf));
  ASSERT_TRUE(process.WriteBoot(buf, 2));  // sends the FATs first
  // The copies lie side by side here: one write holds both.
  EXPECT_EQ(destinationDisk.writes, (std::vector<DiskCall>{{302, 8}, {300, 2}}));
  // Zero stands for a volume without a second FAT, so only the copy at 302 is written.
  d.fat2Sector = 0;
  destinationDisk.writes.clear();
  ASSERT_TRUE(process.WriteDestinationFats(buf));
  ASSERT_TRUE(process.FlushWrites());
  EXPECT_EQ(destinationDisk.writes, (std::vector<DiskCall>{{302, 4}}));
}

TEST_F(CopyProcess, ExtentsToExtentsSkipsSparseDestinationShares) {
  ExpectTotals();
  // Source clusters 5-6 and a hole; destination clusters 30 and 40 and a hole.
  const ExtentList from = List({{2, 5}, {1, kSparseStart}});
  // The two lists split at different places. Source cluster 5 goes to 30 and cluster 6 to 40,
  // though the source holds them in one extent; the last cluster is a hole on both sides and moves
  // nothing.
  const ExtentList to = List({{1, 30}, {1, 40}, {1, kSparseStart}});
  ASSERT_TRUE(process.CopyExtentsToExtents(from, to, &step));
  ASSERT_TRUE(process.FlushWrites());
  for (int i = 0; i < 4; ++i) {
    EXPECT_TRUE(Holds(112 + i, 12 + i)) << i;
    EXPECT_TRUE(Holds(152 + i, 16 + i)) << i;
  }
  EXPECT_EQ(destinationDisk.writes, (std::vector<DiskCall>{{310 + 112, 4}, {310 + 152, 4}}));
  // Only the two clusters that moved are counted; the hole adds nothing to either side.
  ExpectCounts(2 * 2048, 2 * 2048);
}

TEST_F(CopyProcess, ExtentsToLargerDestinationClustersCopyTheWholeFile) {
  // The destination now has 8 sectors in a cluster, so cluster 3 begins at (3 - 2) * 8 = 8. The
  // extents' cluster counts, 4 and 2, differ for the same 8 KiB: lengths have to be compared in
  // bytes or sectors, not clusters.
  process.destination->geometry.clusterBytes = 4096;
  const ExtentList from = List({{4, 5}});  // 8 KiB in 2 KiB clusters
  const ExtentList to = List({{2, 3}});    // 8 KiB in 4 KiB clusters
  // The step may be null; the copy then runs without progress.
  ASSERT_TRUE(process.CopyExtentsToExtents(from, to, nullptr));
  ASSERT_TRUE(process.FlushWrites());
  for (int i = 0; i < 16; ++i) EXPECT_TRUE(Holds(8 + i, 12 + i)) << i;
}

TEST_F(CopyProcess, FileDataToConsecutiveClusters) {
  ExpectTotals();
  ExtentList file = List({{2, 5}, {1, 9}});
  // 5000 bytes are two clusters of 2048 and 904 bytes more, which need 2 sectors of a third
  // cluster.
  file.byteLength = 5000;
  const CopyFileOutcome out = process.CopyFileData(file, 20);
  ASSERT_EQ(out.result, CLONE_OK);
  ASSERT_TRUE(process.FlushWrites());
  EXPECT_EQ(out.clustersUsed, 3u);
  // Destination cluster 20 begins at data sector (20 - 2) * 4 = 72. The clusters follow each other
  // from there, wherever the source extents lie.
  for (int i = 0; i < 8; ++i) EXPECT_TRUE(Holds(72 + i, 12 + i)) << i;
  EXPECT_TRUE(Holds(80, 28));
  EXPECT_TRUE(Holds(81, 29));
  EXPECT_TRUE(Untouched(82));  // 5000 bytes end in the second sector of the last cluster
  ExpectCounts(5000, 5000);
}

TEST_F(CopyProcess, FileDataThroughTheDockGoesExtentByExtent) {
  process.directCopier = &dock;
  ExtentList file = List({{2, 5}, {1, 9}});
  file.byteLength = 5000;
  const CopyFileOutcome out = process.CopyFileData(file, 20);
  ASSERT_EQ(out.result, CLONE_OK);
  EXPECT_EQ(out.clustersUsed, 3u);
  // The dock is given the last cluster whole, 4 sectors, where the copy through the buffer stops
  // after the 2 that hold data.
  EXPECT_EQ(dock.calls, (std::vector<DirectCall>{{100 + 10 + 12, 300 + 10 + 72, 8}, {100 + 10 + 28, 300 + 10 + 80, 4}}));
  EXPECT_EQ(destinationDisk.writes.size(), 12u);  // the double copies sector by sector

  // A sparse extent has no source sectors for the dock to copy, and here the file copy reports a
  // write error.
  ExtentList holey = List({{1, kSparseStart}});
  holey.byteLength = 2048;
  EXPECT_EQ(process.CopyFileData(holey, 30).result, CLONE_WRITE_ERROR);
}

TEST_F(CopyProcess, DockCopyLeavesOutTheFirstSectorAndStaysInsideBothPartitions) {
  process.directCopier = &dock;
  std::vector<bool> shown;
  process.fastCopyIndicator = [](void* context, bool on) { static_cast<std::vector<bool>*>(context)->push_back(on); };
  process.fastCopyContext = &shown;
  ASSERT_TRUE(process.CopyDirect(0, 0, 100, &step));
  // Source and destination both move on by one sector, so the pairs stay aligned, and 100 sectors
  // become 99.
  EXPECT_EQ(dock.calls, (std::vector<DirectCall>{{101, 301, 99}}));
  EXPECT_EQ(shown, std::vector<bool>{true});
  dock.calls.clear();
  // One sector at the destination's start, or a count of zero, is a success with no call to the
  // dock.
  EXPECT_TRUE(process.CopyDirect(0, 0, 1, &step));  // nothing left to copy
  EXPECT_TRUE(process.CopyDirect(7, 0, 0, &step));
  EXPECT_FALSE(process.CopyDirect(10, 3990, 20, &step));  // past the destination's end
  EXPECT_FALSE(process.CopyDirect(3990, 10, 20, &step));  // past the source's end
  EXPECT_TRUE(dock.calls.empty());
  // 3980 + 20 = 4000 touches the end of both partitions without passing it.
  ASSERT_TRUE(process.CopyDirect(3980, 3980, 20, &step));
  EXPECT_EQ(dock.calls, (std::vector<DirectCall>{{100 + 3980, 300 + 3980, 20}}));
  process.directCopier = nullptr;
  // Without a dock the call returns false, which tells the caller to copy some other way.
  EXPECT_FALSE(process.CopyDirect(5, 5, 1, &step));
}

TEST_F(CopyProcess, CopyRangeTakesTheDockWhenItCan) {
  process.directCopier = &dock;
  // 4096 bytes are 8 sectors, from data sector 4 to 8.
  ASSERT_EQ(process.CopyRange(4, 8, 4096), CLONE_OK);
  EXPECT_EQ(dock.calls, (std::vector<DirectCall>{{100 + 14, 300 + 18, 8}}));
  EXPECT_TRUE(Holds(8, 4));
  // When the dock cannot take the copy, CopyRange falls back to the buffer. Those writes are held,
  // so this path needs FlushWrites before the disk can be checked.
  dock.able = false;  // the disks are not the dock's bays
  ASSERT_EQ(process.CopyRange(4, 100, 4096), CLONE_OK);
  ASSERT_TRUE(process.FlushWrites());
  EXPECT_EQ(dock.calls.size(), 1u);
  EXPECT_TRUE(Holds(107, 11));
}

TEST_F(CopyProcess, ExtentsDirectInLockstepWithZerosForSourceHoles) {
  process.directCopier = &dock;
  // Fills the sectors that will receive the source's hole with another value, so finding zeros
  // there proves that they were written and not just left alone.
  destinationDisk.PutBytes((kDestinationStart + 10 + 80) * 512, std::vector<std::uint8_t>(4 * 512, 0xEE));
  const ExtentList from = List({{2, 5}, {1, kSparseStart}, {1, 9}});
  const ExtentList to = List({{4, 20}});
  ASSERT_EQ(process.CopyByExtents(from, to), CLONE_OK);
  // Destination cluster 20 begins at data sector 72. Source clusters 5 and 6 fill 72 to 79, the
  // hole takes 80 to 83 and cluster 9 goes to 84, so the hole still uses up its room.
  EXPECT_EQ(dock.calls, (std::vector<DirectCall>{{100 + 22, 300 + 82, 8}, {100 + 38, 300 + 94, 4}}));
  EXPECT_TRUE(Untouched(80));
  EXPECT_TRUE(Untouched(83));
  EXPECT_TRUE(Holds(84, 28));

  const ExtentList nowhere = List({{1, kSparseStart}});
  // The other way round is an error: real source data facing a destination hole has nowhere to go.
  EXPECT_EQ(process.CopyByExtents(List({{1, 5}}), nowhere), CLONE_WRITE_ERROR);
}

TEST_F(CopyProcess, CancelOrAFailedWriteStopsTheMovement) {
  AddReadTotal(&step, 4 << 20);
  AddWriteTotal(&step, 4 << 20);
  // The callback runs when the step's counts change and cancels root, the parent, not the step it
  // is given.
  step.changeCallback = [](void* context, clDriveCopyStep*) { Cancel(static_cast<clStep*>(context)); };
  step.changeContext = &root;
  EXPECT_EQ(process.CopyRange(0, 0, 3 << 20), CLONE_CANCELLED);
  EXPECT_TRUE(destinationDisk.writes.empty());  // cancelled as the first chunk was counted

  step.changeCallback = nullptr;
  // Root was cancelled above; it is started again so that the next copy runs far enough to hit the
  // bad sector.
  StartStep(&root);
  destinationDisk.badWrites.insert(310 + 1000);  // inside the first chunk
  // The failure is returned by CopyRange itself, without a FlushWrites by the caller. 3 << 19
  // bytes are 3072 sectors, more than one chunk, so the first chunk does not stay held until the
  // end.
  EXPECT_EQ(process.CopyRange(0, 0, 3 << 19), CLONE_WRITE_ERROR);
}

TEST_F(CopyProcess, WritesThatContinueEachOtherGoAsOneUpToAChunk) {
  // 600 one-cluster files laid side by side, as a rebuilt volume of small files is:
  // 2400 sectors in two writes, not 600.
  for (std::uint64_t f = 0; f < 600; ++f) {
    // The source clusters lie 7 apart and repeat after 100 files, so only the destination is
    // continuous.
    ExtentList file = List({{1, 3 + 7 * (f % 100)}});
    file.byteLength = 2048;
    // File f goes to cluster 3 + f, the first at disk sector 310 + 4 = 314.
    ASSERT_EQ(process.CopyFileData(file, 3 + f).result, CLONE_OK) << f;
  }
  // 2400 sectors were handed over but only a full chunk of 2048 has gone out; the other 352 are
  // still held.
  EXPECT_EQ(destinationDisk.writes, (std::vector<DiskCall>{{314, 2048}}));
  // A write elsewhere sends what is held first; so does the boot sector.
  std::vector<std::uint8_t> buf(4 * 512, 0x5A);
  ASSERT_TRUE(process.WriteDestinationRaw(3000, buf, 4));
  ASSERT_TRUE(process.WriteBoot(buf, 1));
  EXPECT_EQ(destinationDisk.writes,
            (std::vector<DiskCall>{{314, 2048}, {314 + 2048, 352}, {3300, 4}, {300, 1}}));
  // A cluster number becomes a data sector by (c - 2) * 4, written here as 4 * c - 8.
  for (std::uint64_t f = 0; f < 600; f += 41) EXPECT_TRUE(Holds(4 * (3 + f) - 8, 4 * (3 + 7 * (f % 100)) - 8)) << f;
}

TEST_F(CopyProcess, HeldWritesGoBeforeTheDockCopiesAndAreDroppedWithTheBuffer) {
  process.directCopier = &dock;
  std::vector<std::uint8_t> buf(4 * 512, 0x5A);
  ASSERT_TRUE(process.WriteDestinationRaw(20, buf, 4));
  // The dock works on the disks without passing through the held buffer, so what is held has to be
  // sent first or the two would land in the wrong order.
  ASSERT_TRUE(process.CopyDirect(40, 40, 8, &step));
  // The double copies by writing the destination itself: the held write came first.
  ASSERT_FALSE(destinationDisk.writes.empty());
  EXPECT_EQ(destinationDisk.writes.front(), (DiskCall{320, 4}));
  EXPECT_EQ(dock.calls, (std::vector<DirectCall>{{140, 340, 8}}));

  // A held write that fails shows when it is sent.
  destinationDisk.writes.clear();
  destinationDisk.badWrites.insert(330);
  // Success here only means that the write was taken in. A caller has to check FlushWrites as well
  // to know that the data reached the disk.
  ASSERT_TRUE(process.WriteDestinationRaw(30, buf, 4));
  EXPECT_FALSE(process.FlushWrites());
  // A copy that ends without sending its held writes has failed: they are not written.
  destinationDisk.writes.clear();
  ASSERT_TRUE(process.WriteDestinationRaw(50, buf, 4));
  // Releasing drops the held write, and the flush after it succeeds with nothing to send. Its
  // result therefore says nothing about the lost data: flush before releasing.
  process.ReleaseBuffer();
  EXPECT_TRUE(process.FlushWrites());
  EXPECT_TRUE(destinationDisk.writes.empty());
}

TEST_F(CopyProcess, ClustersAreWrittenInChunksOfOneMegabyte) {
  ExpectTotals();
  std::vector<std::uint8_t> clusters(600 * 2048);
  // The sectors get their number modulo 256 as fill, so a chunk written from the wrong place in
  // the buffer shows. The last one, 2399, holds 95.
  for (std::size_t i = 0; i < clusters.size(); ++i) clusters[i] = static_cast<std::uint8_t>(i / 512);
  ASSERT_TRUE(process.WriteDestinationClusters(3, clusters, 600, &step));
  ASSERT_TRUE(process.FlushWrites());
  EXPECT_EQ(destinationDisk.writes, (std::vector<DiskCall>{{314, 2048}, {314 + 2048, 352}}));
  EXPECT_TRUE(AllBytes(DestinationData(4 + 2399), 512, static_cast<std::uint8_t>(2399)));
  // The data was already in memory, so only the write side counts.
  ExpectCounts(0, 600 * 2048);
  EXPECT_FALSE(process.WriteDestinationClusters(3, clusters, 601, &step));  // more than the buffer holds
  // Clusters are numbered from 2, so cluster 1 would lie before data sector 0.
  EXPECT_FALSE(process.WriteDestinationClusters(1, clusters, 1, &step));    // before the data area
}

TEST_F(CopyProcess, EnsureBufferKeepsALargerBufferAndRefusesImpossibleSizes) {
  ASSERT_TRUE(process.EnsureBuffer(4096));
  std::uint8_t* first = process.buffer.get();
  ASSERT_TRUE(process.EnsureBuffer(1000));
  // A smaller request keeps the same memory and the same size, so pointers into the buffer stay
  // good.
  EXPECT_EQ(process.buffer.get(), first);
  EXPECT_EQ(process.bufferBytes, 4096u);
  ASSERT_TRUE(process.EnsureBuffer(8192));
  EXPECT_EQ(process.bufferBytes, 8192u);
  // A buffer that had to grow comes back zeroed.
  EXPECT_TRUE(AllBytes(process.buffer.get(), 8192, 0));
  // A refused size also gives up the buffer held before, so a caller cannot go on with the old one
  // after a failure.
  EXPECT_FALSE(process.EnsureBuffer(0x80000000ull));
  EXPECT_FALSE(process.buffer);
  EXPECT_EQ(process.bufferBytes, 0u);
}

TEST_F(CopyProcess, WorkingBufferHoldsAChunkOrTheLargestStructure) {
  EXPECT_EQ(process.BufferSize(), std::uint64_t{kCopyChunkBytes});
  process.destination->geometry.fatBytes = 3 << 20;
  // A FAT of 3 MiB is larger than the 1 MiB chunk and sets the size, as it has to fit in one
  // piece.
  EXPECT_EQ(process.BufferSize(), 3u << 20);
  ASSERT_TRUE(process.PrepareBuffer());
  EXPECT_EQ(process.bufferBytes, 3u << 20);
  process.clusterBitmap.assign(64, 0xFF);
  process.clusterBitmapBytes = 64;
  // Frees the cluster bitmap and its byte count along with the buffer, so neither may be used
  // after this call.
  process.ReleaseBuffer();
  EXPECT_FALSE(process.buffer);
  EXPECT_EQ(process.bufferBytes, 0u);
  EXPECT_TRUE(process.clusterBitmap.empty());
  EXPECT_EQ(process.clusterBitmapBytes, 0u);
}

// Stands in for a snapshot: reads give 0x33 whatever the sector, so data from here can be told
// from the disk's pattern.
class SnapshotDouble : public clKestovarProcess {
public:
  void PrepareSnapshot() override { snapshotInUse = prepared = true; }
  void CloseSnapshot() override { snapshotInUse = false; }
  bool ReadFromSnapshot(std::uint64_t, std::span<std::uint8_t> data, std::uint32_t count) override {
    std::memset(data.data(), 0x33, std::size_t{count} * 512);
    return true;
  }
  bool prepared = false;
};

TEST_F(CopyProcess, MetadataReadsComeFromTheSnapshotWhileOneIsInUse) {
  SnapshotDouble snap;
  snap.source = std::move(process.source);
  snap.destination = std::move(process.destination);
  std::vector<std::uint8_t> buf(512);
  // No snapshot has been prepared yet, so this read comes from the source disk.
  ASSERT_TRUE(snap.ReadSourceMeta(4, buf, 1));
  EXPECT_TRUE(AllBytes(buf.data(), 512, SourceData(4)));
  // PrepareBuffer also prepares the snapshot and ReleaseBuffer closes it, so the snapshot lives as
  // long as the working buffer.
  ASSERT_TRUE(snap.PrepareBuffer());
  EXPECT_TRUE(snap.prepared);
  ASSERT_TRUE(snap.ReadSourceMeta(4, buf, 1));
  EXPECT_TRUE(AllBytes(buf.data(), 512, 0x33));
  snap.ReleaseBuffer();
  EXPECT_FALSE(snap.snapshotInUse);

  // Without a snapshot implementation nothing changes.
  ASSERT_TRUE(process.PrepareBuffer());
  EXPECT_FALSE(process.snapshotInUse);
}

TEST_F(CopyProcess, ReportKeepsTheTextAndItsBytesAsHexadecimal) {
  const std::uint8_t bytes[] = {0xF8, 0xFF, 0x0F};
  process.Report("FAT32", bytes, 3);
  // Every byte becomes two digits and a space, the last one too. Without bytes the text stays as
  // it is, with nothing added.
  EXPECT_EQ(process.lastReport, "FAT32 F8 FF 0F ");
  process.Report("NTFS Index Root Data fail !", nullptr, 0);
  EXPECT_EQ(process.lastReport, "NTFS Index Root Data fail !");
}

}  // namespace
