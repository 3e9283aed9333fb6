// Clones a source image (or block device) onto a destination through the whole run:
// the plan, every partition by its strategy, the boot area and the partition table.
//   kestovar-clone [--sector-size N] [--faults FILE] SOURCE.img DEST.img
// The source is opened read-only. Exit code 0 when the clone completed, 1 otherwise.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/format.h"
#include "common/language_list.h"
#include "common/message_text.h"
#include "engine/clone_plan.h"
#include "engine/clone_result.h"
#include "engine/disk_clone_run.h"
#include "engine/first_boot_loader.h"
#include "engine/volume_kind.h"
#include "os/sim/image_disk_set.h"
#include "os/sim/resources.h"
#include "resources/boot/first_boot_loader_resources.h"
#include "resources/texts/text_resources.h"

namespace {

constexpr std::int32_t kSourceNumber = 0;
constexpr std::int32_t kDestinationNumber = 1;
constexpr std::uint32_t kMsgCloneComplete = 20055;
constexpr std::uint32_t kMsgCloneCompleteBadSectors = 20056;

void Usage() {
  std::fprintf(stderr,
               "usage: kestovar-clone [--sector-size N] [--faults FILE] SOURCE.img DEST.img\n"
               "  Clones SOURCE (an image file or block device, opened read-only) onto DEST.\n"
               "  --sector-size N  sector size of both disks: 512 (default) or 4096\n"
               "  --faults FILE    fault map of the source: unreadable LBAs, one or FIRST-LAST a line\n");
}

std::string Utf8(const char16_t* text) {
  std::string out;
  if (text == nullptr) return out;
  for (const char16_t* p = text; *p != 0; ++p) {
    std::uint32_t c = *p;
    if (c >= 0xD800 && c <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (p[1] - 0xDC00);
      ++p;
    }
    if (c == '\r') continue;
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

const char* CloneKindName(std::uint8_t kind) {
  switch (kind) {
    case FS_NONE: return "no file system (raw copy)";
    case FS_FAT12: return "FAT12";
    case FS_FAT16: return "FAT16";
    case FS_FAT32: return "FAT32";
    case FS_NTFS: return "NTFS (raw copy)";
    case FS_EXFAT: return "exFAT (raw copy)";
    default: return "unknown (raw copy)";
  }
}

struct Progress {
  clStep* overall = nullptr;
  int lastTenth = -1;
};

void PrintProgress(clStep* overall) {
  overall->lastNotifyTick = overall->Now();  // the times are measured up to the last notice
  const float percent = Percent(overall);
  const clStepTimes times = Times(overall, percent);
  std::string read = FormatSizePair(overall->readDone, overall->readTotal);
  std::string written = FormatSizePair(overall->writeDone, overall->writeTotal);
  std::string elapsed = FormatDuration(static_cast<float>(times.elapsed));
  std::string total = FormatDuration(static_cast<float>(times.estimatedTotal));
  std::printf("  %5.1f%%  read %s  written %s  time %s / %s\n", percent, read.c_str(), written.c_str(),
              elapsed.c_str(), total.c_str());
  std::fflush(stdout);
}

// Each tenth of the way, and at most once a second in between.
void OnPartitionChange(void* context, clDriveCopyStep* step) {
  auto* progress = static_cast<Progress*>(context);
  if (progress->overall->startTick == 0) return;  // still preparing: nothing is moving yet
  const int tenth = static_cast<int>(Percent(progress->overall) / 10.0f);
  if (tenth != progress->lastTenth || ShouldNotify(step)) {
    progress->lastTenth = tenth;
    PrintProgress(progress->overall);
  }
}

// The program's resources: the language tables and the first-boot loader together, since
// the simulated machine carries one set at a time.
std::vector<os::ResourceBlob> ProgramResources() {
  std::vector<os::ResourceBlob> blobs;
  for (const os::ResourceBlob& b : KestovarTextResources()) blobs.push_back(b);
  for (const os::ResourceBlob& b : FirstBootLoaderResources()) blobs.push_back(b);
  return blobs;
}

std::string MessageText(std::uint32_t number) { return Utf8(GetMessageText(static_cast<std::int32_t>(number))); }

}  // namespace

int main(int argc, char** argv) {
  std::uint32_t sectorSize = 512;
  const char* faults = nullptr;
  std::vector<const char*> paths;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--sector-size") == 0 && i + 1 < argc) {
      sectorSize = static_cast<std::uint32_t>(std::strtoul(argv[++i], nullptr, 10));
    } else if (std::strcmp(argv[i], "--faults") == 0 && i + 1 < argc) {
      faults = argv[++i];
    } else if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      Usage();
      return 0;
    } else if (argv[i][0] == '-' && argv[i][1] != 0) {
      std::fprintf(stderr, "kestovar-clone: unknown option %s\n", argv[i]);
      Usage();
      return 1;
    } else {
      paths.push_back(argv[i]);
    }
  }
  if (paths.size() != 2) {
    Usage();
    return 1;
  }

  const std::vector<os::ResourceBlob> resources = ProgramResources();
  os::sim::SetProgramResources(resources);
  LoadLanguageTables();
  SelectLanguage("ENG");

  clImageDiskSet disks;
  clImageDisk* source = disks.Add(clImageDisk::Open(paths[0], sectorSize, kSourceNumber, /*readOnly=*/true));
  clImageDisk* destination = disks.Add(clImageDisk::Open(paths[1], sectorSize, kDestinationNumber));
  if (source == nullptr || destination == nullptr) {
    std::fprintf(stderr, "kestovar-clone: cannot open %s (sector size %u)\n",
                 source == nullptr ? paths[0] : paths[1], sectorSize);
    std::printf("%s\n", MessageText(kMsgInitFailed).c_str());
    return 1;
  }
  if (faults != nullptr) {
    std::string error;
    if (!source->Faults().LoadFile(faults, &error)) {
      std::fprintf(stderr, "kestovar-clone: fault map %s: %s\n", faults, error.c_str());
      return 1;
    }
  }

  clPartitionEntryList sourceList, planned;
  if (!sourceList.Load(ReadDiskLayout(*source))) {
    std::printf("%s\n", MessageText(kMsgAllocFailed).c_str());
    return 1;
  }
  sourceList.IdentifyAll(*source);
  const std::uint64_t destinationSectors = destination->GetSectorCount();
  if (!CanClone(sourceList, *destination)) {
    std::fprintf(stderr,
                 "kestovar-clone: the source cannot be cloned onto this destination (no partition, a dynamic "
                 "disk, different sector sizes, or a destination of %" PRIu64 " sectors too small)\n",
                 destinationSectors);
    std::printf("%s\n", MessageText(kMsgInitFailed).c_str());
    return 1;
  }
  planned.layout.diskNumber = static_cast<std::uint32_t>(kDestinationNumber);
  planned.layout.bytesPerSector = destination->GetSectorSize();
  planned.layout.totalSectors = destinationSectors;
  if (!LoadPlan(planned, sourceList)) {
    std::printf("%s\n", MessageText(kMsgInitFailed).c_str());
    return 1;
  }

  static const char* const kStyles[] = {"no partition table", "MBR", "GPT"};
  const std::uint8_t style = sourceList.layout.partitionStyle;
  std::printf("source %s: %" PRIu64 " sectors, %s\n", paths[0], sourceList.layout.totalSectors,
              style <= kStyleGpt ? kStyles[style] : "unknown table");
  for (const auto& entry : sourceList.entries) {
    if (entry->entryKind != EntryKind::Partition) continue;
    std::printf("  partition %u: start %" PRIu64 ", %" PRIu64 " sectors, %s\n", entry->partitionIndex + 1,
                entry->start, entry->length, CloneKindName(entry->fsKind));
  }
  std::printf("destination %s: %" PRIu64 " sectors\n", paths[1], destinationSectors);

  clStep overall;
  bool cancelRequested = false;
  Progress progress;
  progress.overall = &overall;
  const std::uint32_t result = [&] {
    clDiskCloneRun run(disks, sourceList, planned);
    run.partitionProgress = OnPartitionChange;
    run.partitionProgressContext = &progress;
    return run.RunDiskClone(&overall, &cancelRequested);
  }();
  PrintProgress(&overall);

  if (result != 0) {
    std::printf("%s\n", MessageText(result).c_str());
    return 1;
  }
  bool badSectors = false;
  for (const auto& entry : sourceList.entries) badSectors = badSectors || entry->badSectors;
  if (badSectors) {
    const char16_t* text = FormatMessageText(GetMessageText(kMsgCloneCompleteBadSectors), kSourceNumber);
    std::printf("%s\n", Utf8(text).c_str());
  } else {
    std::printf("%s\n", MessageText(kMsgCloneComplete).c_str());
  }
  ReleaseLanguageTables();
  return 0;
}
