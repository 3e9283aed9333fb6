// Demonstration on the simulated machine: a source image with one partition and an
// unreadable sector is copied onto a destination image through the clone channels,
// with progress, and the result is checked sector by sector.
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/byte_order.h"
#include "base/format.h"
#include "engine/copy/clone_disk_drive_read.h"
#include "engine/copy/fixed_disk_drive_write.h"
#include "engine/plan/partition_entry.h"
#include "engine/copy/progress_step.h"
#include "os/sim/devices/image_disk.h"

namespace {
constexpr std::uint32_t kSectorSize = 512;
constexpr std::uint64_t kDiskSectors = 128 * 1024;  // 64 MiB
constexpr std::uint64_t kPartStart = 2048;
// Comes to 129024 sectors, exactly 63 chunks of kChunk. Filling and checking both step in whole
// chunks with no shorter last one, so a new disk size, start or chunk must keep this divisible, or
// those loops run past the partition's end.
constexpr std::uint64_t kPartLength = kDiskSectors - kPartStart;
// Disk-absolute LBA 42048, while the reader and writer count from the partition start and meet the
// same sector as 40000.
constexpr std::uint64_t kBadLba = kPartStart + 40000;  // absolute, inside the partition
constexpr std::uint32_t kChunk = 2048;                 // 1 MiB per transfer

// Every sector carries its own LBA, so a misplaced sector shows at once.
void StampSector(std::uint8_t* sector, std::uint64_t lba) {
  // The multiplier is odd, so no two LBAs share a first word modulo 2^64. Adding the byte offset i
  // makes the 64 words within a sector differ too, so a stamp can't be all zeros and a zeroed
  // sector can't pass for an intact one.
  for (std::uint32_t i = 0; i < kSectorSize; i += 8) put64({sector + i, 8}, 0, lba * 0x9E3779B97F4A7C15ULL + i);
}

void OnProgress(void*, clDriveCopyStep* step) {
  if (!ShouldNotify(step)) return;
  std::printf("  copied %6.2f %%  read %s\n", Percent(step), FormatSizePair(step->readDone, step->readTotal));
}

// Writes the partition table first, then stamps the partition from its first sector to the disk's
// end. Returns false at the first failed write, leaving the image partly filled.
bool MakeSource(clImageDisk& disk) {
  std::uint8_t entries[16] = {};
  entries[4] = 0x83;  // a partition of a kind copied sector by sector
  // Start and length are 32-bit fields in the entry, so the casts lose nothing only while both
  // stay below 2^32 sectors.
  put32(entries, 8, static_cast<std::uint32_t>(kPartStart));
  put32(entries, 12, static_cast<std::uint32_t>(kPartLength));
  if (!disk.WriteDriveLayout(0x4B565354, entries, 1, kSectorSize)) return false;
  std::vector<std::uint8_t> chunk(kChunk * kSectorSize);
  for (std::uint64_t lba = kPartStart; lba < kDiskSectors; lba += kChunk) {
    for (std::uint32_t i = 0; i < kChunk; ++i) StampSector(&chunk[i * kSectorSize], lba + i);
    if (!disk.Write(lba, chunk.data(), kChunk)) return false;
  }
  return true;
}
}  // namespace

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  const fs::path dir = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "kestovar-demo";
  fs::create_directories(dir);
  const std::string srcPath = (dir / "source.img").string(), dstPath = (dir / "destination.img").string();
  const std::string faultPath = (dir / "source.faults").string();

  std::printf("Kestovar demonstration (simulated machine)\n");
  std::printf("  source      %s, %s\n", srcPath.c_str(), FormatSize(kDiskSectors * kSectorSize));
  std::printf("  destination %s\n", dstPath.c_str());
  auto source = clImageDisk::Create(srcPath, kSectorSize, kDiskSectors, 0);
  auto destination = clImageDisk::Create(dstPath, kSectorSize, kDiskSectors, 1);
  if (!source || !destination || !MakeSource(*source)) {
    std::fprintf(stderr, "cannot create the images in %s\n", dir.string().c_str());
    return 2;
  }
  {
    // The inner block closes the stream, which flushes the text to disk before LoadFile opens the
    // same path.
    std::ofstream faults(faultPath);
    faults << "# one unreadable sector in the middle of the partition\n" << kBadLba << "\n";
  }
  std::string error;
  // Loaded only after MakeSource has stamped the whole partition, so the bad sector holds real
  // data and zeros found later on the destination can't be a copy of the source's content.
  if (!source->Faults().LoadFile(faultPath, &error)) {
    std::fprintf(stderr, "fault map: %s\n", error.c_str());
    return 2;
  }
  std::printf("  fault map   %s (LBA %" PRIu64 " unreadable)\n\n", faultPath.c_str(), kBadLba);

  PartitionEntry entry;
  entry.start = kPartStart;
  entry.length = kPartLength;
  clCloneDiskDriveRead reader;
  reader.Bind(source.get(), kPartStart, kPartLength);
  // The entry is handed over by address and its badSectors flag is read after the copy, so it must
  // stay alive as long as the reader uses it.
  reader.BindSourceEntry(&entry);
  clFixedDiskDriveWrite writer;
  writer.Bind(destination.get(), kPartStart, kPartLength);
  if (!reader.Open()) {
    std::fprintf(stderr, "cannot read the source partition\n");
    return 1;
  }

  clDriveCopyStep step;
  step.changeCallback = OnProgress;
  // Totals cover the full partition, including the first sector that is copied after the loop:
  // 129023 sectors there plus one make 129024.
  AddReadTotal(&step, kPartLength * kSectorSize);
  AddWriteTotal(&step, kPartLength * kSectorSize);
  StartStep(&step);
  std::vector<std::uint8_t> chunk(kChunk * kSectorSize);
  // The partition's first sector goes last: an interrupted copy leaves nothing mountable.
  for (std::uint64_t s = 1; s < kPartLength; s += kChunk) {
    // Starting at 1 shifts the chunks, so the last begins at 126977 and holds 2047 sectors, not
    // 2048.
    const auto n = static_cast<std::uint32_t>(std::min<std::uint64_t>(kChunk, kPartLength - s));
    const std::span<std::uint8_t> part(chunk.data(), std::size_t{n} * kSectorSize);
    // Short-circuit order matters: a chunk is written only once its read has succeeded and been
    // counted, and a false from either counter also ends the copy.
    if (!reader.ReadData(s, part, n) || !CountRead(&step, part.size()) || !writer.WriteRaw(s, part, n) ||
        !CountWritten(&step, part.size())) {
      std::fprintf(stderr, "\ncopy failed at partition sector %" PRIu64 "\n", s);
      return 1;
    }
  }
  const std::span<std::uint8_t> first(chunk.data(), kSectorSize);
  if (!reader.ReadData(0, first, 1) || !writer.WriteRaw(0, first, 1)) return 1;
  CountRead(&step, kSectorSize);
  CountWritten(&step, kSectorSize);
  FinishStep(&step);
  std::printf("\n");

  // Check: every sector arrived with its own stamp, the unreadable one as zeros.
  std::uint64_t intact = 0, zeroed = 0, wrong = 0;
  std::vector<std::uint8_t> want(kSectorSize), got(kChunk * kSectorSize);
  destination->CloseDevice();
  for (std::uint64_t lba = kPartStart; lba < kDiskSectors; lba += kChunk) {
    // Reads the destination image directly by absolute LBA, bypassing the partition-relative
    // channels, so an offset mistake in them would show up as wrong sectors.
    if (!destination->Read(lba, got.data(), kChunk)) return 1;
    for (std::uint32_t i = 0; i < kChunk; ++i) {
      const std::uint8_t* g = &got[i * kSectorSize];
      StampSector(want.data(), lba + i);
      if (std::equal(want.begin(), want.end(), g)) ++intact;
      else if (lba + i == kBadLba && std::all_of(g, g + kSectorSize, [](std::uint8_t b) { return b == 0; })) ++zeroed;
      else ++wrong;
    }
  }
  std::printf("  sectors intact      %" PRIu64 "\n", intact);
  std::printf("  sectors zeroed      %" PRIu64 " (unreadable on the source)\n", zeroed);
  std::printf("  sectors wrong       %" PRIu64 "\n", wrong);
  std::printf("  bad-sector warning  %s\n\n", entry.badSectors ? "yes" : "no");
  // Exactly one zeroed sector and the flag are both required, so a run in which the fault never
  // took effect fails as well. Intact needs no test: with these values it must be 129023.
  const bool ok = wrong == 0 && zeroed == 1 && entry.badSectors;
  std::printf("%s\n", ok ? "Copy complete: bad sectors were found, some data may be lost." : "DEMO FAILED");
  return ok ? 0 : 1;
}
