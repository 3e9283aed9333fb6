// Clones a source disk onto a destination through the whole run: the plan, every
// partition by its strategy, the boot area and the table.
//   kestovar-clone [options] SOURCE DESTINATION
// Built two ways. On the simulated machine's devices (KV_CLONE_SIMULATED: the Linux
// cloner, and kestovar-clone-sim.exe for tests under Wine) the disks are image files and
// Linux block devices, with fault maps, and with --dock they sit in the bays of a clone
// dock emulated there, whose chip copies between its bays. On the machine's own devices
// (kestovar-clone.exe) a disk is "\\.\PhysicalDriveN" of the device layer or an image
// file opened through the system's file calls.
// The source is opened read-only. Exit codes: 0 clone complete, 1 complete but some
// source sectors could not be read, 2 usage error, 3 refused before anything was written,
// 4 failed during the clone, 5 written but the destination does not read back as written
// (--verify), 130 cancelled (Ctrl-C, a hang-up or a request to end).
#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cinttypes>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#ifdef _WIN32
#include <io.h>
#define KV_ISATTY(f) _isatty(_fileno(f))
#else
#include <unistd.h>
#define KV_ISATTY(f) isatty(fileno(f))
#endif

#include "base/format.h"
#include "common/files/settings.h"
#include "common/system/product_version.h"
#include "common/texts/language_list.h"
#include "common/texts/message_text.h"
#include "disk/boot_area_memo_disk.h"
#include "base/utf8_text.h"
#include "engine/clone_setup.h"
#include "engine/plan/clone_plan.h"
#include "engine/plan/disk_identity.h"
#include "engine/plan/partition_number.h"
#include "engine/copy/clone_result.h"
#include "engine/disk_clone_run.h"
#include "engine/fit_setup.h"
#include "engine/boot/first_boot_loader.h"
#include "engine/snapshot/live_system_exclusions.h"
#include "engine/volume/sector_size_evidence.h"
#include "engine/volume/volume_kind.h"
#include "common/system/config_manager.h"
#include "tools/clone/device_disk_list.h"
#include "tools/clone/fit_view.h"
#include "tools/clone/loss_json.h"
#include "tools/clone/loss_report.h"
#include "tools/clone/rescue_mapfile.h"
#include "tools/clone/shutdown_notes.h"
#include "tools/clone/verify_pass.h"
#include "tools/recording_disk.h"
#if KV_CLONE_SIMULATED
#include "os/sim/devices/device_paths.h"
#include "os/sim/devices/image_disk_set.h"
#include "os/sim/resources.h"
#include "resources/boot/first_boot_loader_resources.h"
#include "resources/texts/text_resources.h"
#include "tools/clone/disk_list.h"
#include "tools/emulated_dock.h"
#else
#include "common/system/os_version.h"
#include "devices/model/disk_list.h"
#include "devices/model/drive_list.h"
#include "tools/clone/machine_disks.h"
#endif

namespace {

// These numbers identify the two disks throughout the run: they are given to the images, the
// emulated dock and the planned layout, and the bad-sector message names the source by its number.
constexpr std::int32_t kSourceNumber = 0;
constexpr std::int32_t kDestinationNumber = 1;
constexpr std::uint32_t kMsgCloneComplete = 20055;
constexpr std::uint32_t kMsgCloneCompleteBadSectors = 20056;

enum ExitCode : int {
  kExitOk = 0,
  kExitBadSectors = 1,
  kExitUsage = 2,
  kExitRefused = 3,
  kExitFailed = 4,
  kExitNotAsWritten = 5,
  kExitCancelled = 130,
};

// Set by the signal handler, acted on by the progress callback: the handler may touch
// nothing but a lock-free atomic.
std::atomic<bool> interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free);

// Ctrl-C, a terminal hung up and the system asking the program to end all cancel: killed
// outright, the program would leave the destination with no partition table at all.
#ifdef _WIN32
constexpr int kCancelSignals[] = {SIGINT, SIGTERM};
#else
constexpr int kCancelSignals[] = {SIGINT, SIGTERM, SIGHUP};
#endif

extern "C" void OnInterrupt(int signalNumber) {
  interrupted.store(true);
  // A second one ends the program at once, as the user then plainly wants.
  std::signal(signalNumber, SIG_DFL);
}

void HandleCancelSignals(bool handle) {
  for (const int s : kCancelSignals) std::signal(s, handle ? OnInterrupt : SIG_DFL);
}

// The usage text, each build naming the disks it opens and the options it has.
#ifdef _WIN32
constexpr char kUsageCancels[] = "Ctrl-C or SIGTERM";
#else
constexpr char kUsageCancels[] = "Ctrl-C, SIGHUP or SIGTERM";
#endif
#if KV_CLONE_SIMULATED
constexpr char kUsageDisks[] =
    "  Clones SOURCE (an image file or block device, opened read-only) onto DESTINATION,\n"
    "  whose contents are replaced. Both layouts are shown and the clone starts once\n"
    "  confirmed with \"y\" or \"yes\" on standard input.\n"
    "  --yes              clone without asking\n"
    "  --sector-size N    sector size of image files: 512 (default) or 4096; a block\n"
    "                     device is read in its own, which N must not contradict\n"
    "  --fault-map FILE   unreadable LBAs of the source, one LBA or FIRST-LAST a line\n"
    "                     (--faults is the same); a regular file of at most 4 MiB\n"
    "  --dock[=CHIP]      clone through a clone dock emulated on the simulated machine,\n"
    "                     SOURCE in bay A, DESTINATION in bay B; CHIP is jm352 (default)\n"
    "                     or jm551, which copy between their bays, or jm329, which cannot\n"
    "  --dock-fault=KIND  the emulated dock fails: no-ports (the port query never\n"
    "                     answers), copy (every copy between the bays fails) or\n"
    "                     copy-in-clone (only the copies of the clone fail)\n"
    "  --dock-log FILE    write every copy the dock made and every write to DESTINATION\n"
    "                     through the computer to FILE, in sectors\n";
constexpr char kUsageDestinationFaults[] =
    "  --destination-fault-map FILE\n"
    "                     faults of DESTINATION in the fault map's form; \"corrupt LBA\"\n"
    "                     lines make writes land damaged without an error\n";
constexpr char kUsageListed[] = "(Linux)";
#else
constexpr char kUsageDisks[] =
    "  Clones SOURCE (an image file or \\\\.\\PhysicalDriveN, opened read-only) onto\n"
    "  DESTINATION, whose contents are replaced. Both layouts are shown and the clone\n"
    "  starts once confirmed with \"y\" or \"yes\" on standard input.\n"
    "  --yes              clone without asking\n"
    "  --sector-size N    sector size of image files: 512 (default) or 4096; a disk is\n"
    "                     read in its own, which N must not contradict\n";
constexpr char kUsageDestinationFaults[] = "";
constexpr char kUsageListed[] = "(\\\\.\\PhysicalDriveN)";
#endif

std::string Usage() {
  return std::string(
             "usage: kestovar-clone [options] SOURCE DESTINATION\n"
             "       kestovar-clone --list\n") +
         kUsageDisks +
         "  --copy-disk-id     give DESTINATION the source's MBR disk signature or GPT disk\n"
         "                     GUID, for a clone that replaces the source and will not share\n"
         "                     a machine with it; else it keeps its own, or gets a new one\n"
         "  --verify           after the clone, read DESTINATION back and compare it with what\n"
         "                     was written (the dock's own copies: with the source)\n" +
         kUsageDestinationFaults +
         "  --fit              fit the layout to DESTINATION: FAT and NTFS partitions grow or\n"
         "                     shrink in proportion to its size (shrinking only as far as\n"
         "                     their used data allows), other partitions keep their length,\n"
         "                     every start on a 1 MiB boundary\n"
         "  --list             list this machine's disks with their partitions, and which\n"
         "                     holds the running system " + kUsageListed + "\n"
         "  --force-system     allow a DESTINATION on the disk of the running system\n"
         "  --report FILE      write what the unreadable source sectors hit as JSON to FILE\n"
         "  --mapfile FILE     write the source's read, unreadable and never read areas to\n"
         "                     FILE as a rescue mapfile\n"
         "  --help             show this text\n"
         "  --version          show the product and its version\n"
         "  Exit codes: 0 clone complete, 1 complete with unreadable source sectors, 2 usage\n"
         "  error, 3 refused before anything was written, 4 failed during the clone,\n"
         "  5 written, but the destination does not read back as written (--verify),\n"
         "  130 cancelled (" + kUsageCancels + ").\n";
}

struct Options {
  std::uint32_t sectorSize = 512;
  bool sectorSizeGiven = false;
  bool verify = false;
  bool copyDiskId = false;
  bool fit = false;
#if KV_CLONE_SIMULATED
  const char* faultMap = nullptr;
  const char* destinationFaultMap = nullptr;
  bool dock = false;
  EmulatedChip chip = EmulatedChip::kJm352;
  EmulatedDockFault dockFault = EmulatedDockFault::kNone;
  std::string dockLog;
#endif
  std::string report;
  std::string mapfile;
  bool yes = false;
  bool list = false;
  bool forceSystem = false;
  bool help = false;
  bool version = false;
  std::vector<const char*> paths;
};

int UsageError(const std::string& why) {
  std::fprintf(stderr, "kestovar-clone: %s\n%s", why.c_str(), Usage().c_str());
  return kExitUsage;
}

// kExitOk, or the usage error already reported.
int ParseOptions(int argc, char** argv, Options& options) {
  bool onlyPaths = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (onlyPaths || arg == "-" || arg.empty() || arg[0] != '-') {
      options.paths.push_back(argv[i]);
      continue;
    }
    if (arg == "--") {
      onlyPaths = true;
      continue;
    }
    std::string value;
    bool hasValue = false;
    const std::size_t equals = arg.find('=');
    if (arg.rfind("--", 0) == 0 && equals != std::string::npos) {
      value = arg.substr(equals + 1);
      arg.resize(equals);
      hasValue = true;
    }
#if KV_CLONE_SIMULATED
    const bool takesValue =
        arg == "--sector-size" || arg == "--fault-map" || arg == "--faults" || arg == "--dock-fault" || arg == "--dock-log" ||
        arg == "--destination-fault-map" || arg == "--report" || arg == "--mapfile";
    // The chip is optional: "--dock" alone is the default chip.
    if (arg == "--dock") {
      options.dock = true;
      if (!hasValue || value == "jm352") {
        options.chip = EmulatedChip::kJm352;
      } else if (value == "jm551") {
        options.chip = EmulatedChip::kJm551;
      } else if (value == "jm329") {
        options.chip = EmulatedChip::kJm329;
      } else {
        return UsageError("unknown dock chip " + value + " (jm352, jm551 or jm329)");
      }
      continue;
    }
#else
    const bool takesValue = arg == "--sector-size" || arg == "--report" || arg == "--mapfile";
#endif
    if (takesValue && !hasValue) {
      if (i + 1 >= argc) return UsageError(arg + " needs a value");
      value = argv[++i];
    } else if (!takesValue && hasValue) {
      return UsageError(arg + " takes no value");
    }
    if (arg == "--help" || arg == "-h") {
      options.help = true;
    } else if (arg == "--version") {
      options.version = true;
    } else if (arg == "--list") {
      options.list = true;
    } else if (arg == "--force-system") {
      options.forceSystem = true;
    } else if (arg == "--verify") {
      options.verify = true;
    } else if (arg == "--fit") {
      options.fit = true;
    } else if (arg == "--copy-disk-id") {
      options.copyDiskId = true;
    } else if (arg == "--yes" || arg == "-y") {
      options.yes = true;
    } else if (arg == "--sector-size") {
      if (value == "512") {
        options.sectorSize = 512;
      } else if (value == "4096") {
        options.sectorSize = 4096;
      } else {
        return UsageError("sector size " + value + " is neither 512 nor 4096");
      }
      options.sectorSizeGiven = true;
    } else if (arg == "--report") {
      options.report = value;
    } else if (arg == "--mapfile") {
      options.mapfile = value;
#if KV_CLONE_SIMULATED
    } else if (arg == "--dock-fault") {
      if (value == "no-ports") {
        options.dockFault = EmulatedDockFault::kNoPorts;
      } else if (value == "copy") {
        options.dockFault = EmulatedDockFault::kCopy;
      } else if (value == "copy-in-clone") {
        options.dockFault = EmulatedDockFault::kCopyInClone;
      } else {
        return UsageError("unknown dock fault " + value + " (no-ports, copy or copy-in-clone)");
      }
    } else if (arg == "--dock-log") {
      options.dockLog = value;
    } else if (arg == "--fault-map" || arg == "--faults") {
      options.faultMap = argv[i] + (hasValue ? std::strlen(argv[i]) - value.size() : 0);
    } else if (arg == "--destination-fault-map") {
      options.destinationFaultMap = argv[i] + (hasValue ? std::strlen(argv[i]) - value.size() : 0);
#endif
    } else {
      return UsageError("unknown option " + arg);
    }
  }
#if KV_CLONE_SIMULATED
  if (!options.dock && (options.dockFault != EmulatedDockFault::kNone || !options.dockLog.empty()))
    return UsageError("--dock-fault and --dock-log need --dock");
#endif
  if (options.list && !options.paths.empty()) return UsageError("--list takes no SOURCE or DESTINATION");
  if (!options.help && !options.version && !options.list && options.paths.size() != 2) {
    return UsageError(options.paths.size() < 2 ? "SOURCE and DESTINATION are needed" : "too many arguments");
  }
  return kExitOk;
}

const char* KindName(std::uint8_t kind) {
  switch (kind) {
    case FS_NONE: return "no file system (raw copy)";
    case FS_FAT12: return "FAT12";
    case FS_FAT16: return "FAT16";
    case FS_FAT32: return "FAT32";
    case FS_NTFS: return "NTFS";
    case FS_EXFAT: return "exFAT (raw copy)";
    case FS_DYNAMIC: return "dynamic disk";
    default: return "unknown (raw copy)";
  }
}

// Partitions by the numbers the system's tools give them (sfdisk, /dev/sdX5), which a
// user compares against; beside them the run's own index, which counts logical
// partitions on from the primaries.
void PrintLayout(const char* role, const char* path, const clPartitionEntryList& list) {
  static const char* const kStyles[] = {"no partition table", "MBR", "GPT"};
  const std::uint8_t style = list.layout.partitionStyle;
  std::printf("%s %s: %" PRIu64 " sectors of %u bytes, %s\n", role, path, list.layout.totalSectors,
              list.layout.bytesPerSector, style <= kStyleGpt ? kStyles[style] : "unknown table");
  std::printf("  %-6s %-5s %12s %12s %-6s %s\n", "number", "index", "start", "length", "type", "kind");
  for (const auto& entry : list.entries) {
    if (entry->entryKind != EntryKind::Partition) continue;
    // The kind of a planned entry is its source's.
    const std::uint8_t kind = entry->linkedSource != nullptr ? entry->linkedSource->fsKind : entry->fsKind;
    char type[8] = "GPT";
    if (style != kStyleGpt) std::snprintf(type, sizeof type, "0x%02X", entry->typeByte);
    std::printf("  %-6u %-5u %12" PRIu64 " %12" PRIu64 " %-6s %s\n",
                SystemPartitionNumber(list.layout, entry->partitionIndex), entry->partitionIndex + 1, entry->start,
                entry->length, type, KindName(kind));
  }
}

// One line per partition the run copied sector by sector instead of rebuilding it.
void PrintRawFallbacks(const std::vector<clRawFallback>& fallbacks, const clPartitionEntryList& planned) {
  for (const clRawFallback& f : fallbacks) {
    const PartitionEntry* entry = f.index < planned.entries.size() ? planned.entries[f.index].get() : nullptr;
    const unsigned number = entry != nullptr ? entry->partitionIndex + 1 : 0;
    const std::uint64_t start = entry != nullptr ? entry->start : 0;
    std::printf("Partition %u (%s at sector %" PRIu64 "): %s; copied sector by sector instead.\n", number,
                KindName(f.fsKind), start, f.reason.c_str());
  }
}

// Why the plan refused the pair, in the user's words.
std::string RefusalReason(const CloneCheck& check) {
  switch (check.refusal) {
    case CloneRefusal::kSourceLayoutFault: return "the source's partition table cannot be used: " + check.sourceFault;
    case CloneRefusal::kDynamicDisk: return "the source is a dynamic disk";
    case CloneRefusal::kNoPartition: return "the source has no partition";
    case CloneRefusal::kSectorSizesDiffer: return "the two disks' sector sizes differ";
    case CloneRefusal::kDestinationTooSmall: {
      char text[160];
      std::snprintf(text, sizeof text,
                    "the destination is too small: %" PRIu64 " sectors, the source's partitions end at sector %" PRIu64,
                    check.destinationSectors, check.partitionsEnd);
      return text;
    }
    case CloneRefusal::kNoRoomForGptBackup: return "the destination is too small for the GPT's backup copy";
    case CloneRefusal::kPlanNotMade: return "the destination's layout cannot be planned";
    case CloneRefusal::kNoPlan:
    default: return "the source's layout cannot be planned onto the destination";
  }
}

#if KV_CLONE_SIMULATED
std::vector<os::ResourceBlob> ProgramResources() {
  // The language tables and the first-boot loader together: the simulated machine carries
  // one set at a time.
  std::vector<os::ResourceBlob> blobs;
  for (const os::ResourceBlob& b : KestovarTextResources()) blobs.push_back(b);
  for (const os::ResourceBlob& b : FirstBootLoaderResources()) blobs.push_back(b);
  return blobs;
}
#endif

// Terminal text: carriage returns dropped (message texts keep CR LF).
std::string Utf8(const char16_t* text) {
  // A missing text becomes an empty string, so callers can print the result without a check.
  if (text == nullptr) return {};
  std::string out = Utf16ToUtf8(text);
  std::erase(out, '\r');
  return out;
}

// Needs the language tables, so it may be called only between LoadLanguageTables in main and their
// release.
std::string MessageText(std::uint32_t number) { return Utf8(GetMessageText(static_cast<std::int32_t>(number))); }

using Clock = std::chrono::steady_clock;

// The progress shown while the run works: one line rewritten in place on a terminal, a
// new line every few seconds otherwise (a log or a pipe).
struct ProgressView {
  clStep* overall = nullptr;
#if KV_CLONE_SIMULATED
  clEmulatedDock* dock = nullptr;
#endif
  const clDiskCloneRun* run = nullptr;
  const clPartitionEntryList* planned = nullptr;
  bool* cancelRequested = nullptr;
  bool terminal = false;
  bool printed = false;
  bool cancelNoticed = false;
  // Length of the last terminal line without its padding, needed to blank out what a shorter line
  // would leave behind.
  std::size_t lastWidth = 0;
  Clock::time_point started = Clock::now();
  Clock::time_point lastPrint;

  std::string Where(const clDriveCopyStep* step) const {
    if (step == nullptr || run == nullptr || planned == nullptr) return {};
    for (std::size_t i = 0; i < planned->entries.size(); ++i) {
      const clPartitionCopy* copy = run->CopyAt(i);
      if (copy == nullptr || copy->step.get() != step) continue;
      if (copy->process && copy->process->source && !copy->process->source->pathBuffer.empty())
        return Utf8(copy->process->source->pathBuffer.c_str());
      return "partition " + std::to_string(SystemPartitionNumber(planned->layout, planned->entries[i]->partitionIndex));
    }
    return {};
  }

  // Writes one progress line from the overall step's counters. It does not limit its own rate:
  // OnPartitionChange does that, which lets main force a last line.
  void Print(const clDriveCopyStep* step) {
    overall->lastNotifyTick = overall->Now();  // the times are measured up to the last notice
    const float percent = Percent(overall);
    const clStepTimes times = Times(overall, percent);
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    // Each text is copied into a string at once, since the next FormatSize call reuses the buffer.
    const std::string read = FormatSize(overall->readDone);
    const std::string written = FormatSize(overall->writeDone);
    // No rate is given in the first tenth of a second, where a tiny divisor would produce a
    // meaningless figure or a division by zero.
    const std::string rate = FormatSize(seconds > 0.1 ? static_cast<std::uint64_t>(overall->readDone / seconds) : 0);
    const std::string elapsed = FormatDuration(static_cast<float>(times.elapsed));
    // The estimate can fall behind the clock. With 90 estimated and 100 elapsed the unsigned
    // difference would wrap to a huge number, so it is held at 0.
    const std::uint32_t left = times.estimatedTotal > times.elapsed ? times.estimatedTotal - times.elapsed : 0;
    // An estimate of 0 means there is none yet and is shown as dashes, unless the work is already
    // complete.
    const std::string remaining = percent >= 100.0f         ? std::string("00:00:00")
                                  : times.estimatedTotal == 0 ? std::string("--:--:--")
                                                            : std::string(FormatDuration(static_cast<float>(left)));
    char head[200];
    std::snprintf(head, sizeof head, "%5.1f%%  read %s  written %s  %s/s  elapsed %s  left %s", percent, read.c_str(),
                  written.c_str(), rate.c_str(), elapsed.c_str(), remaining.c_str());
    std::string line = head;
    const std::string where = Where(step);
    if (!where.empty()) line += "  " + where;
    if (terminal) {
      // One terminal line: a long path keeps its end, where the file name is.
      constexpr std::size_t kWidth = 119;
      // The 5 is for the two spaces and three dots put before a shortened path. With an
      // 80-character head, 119 - 85 = 34 characters of the path's end remain.
      const std::size_t headWidth = std::strlen(head) + 5;
      if (line.size() > kWidth && kWidth > headWidth && where.size() > kWidth - headWidth)
        line = std::string(head) + "  ..." + where.substr(where.size() - (kWidth - headWidth));
      const std::size_t width = line.size();
      // The carriage return does not erase the old line. Going from 110 to 90 characters needs 20
      // spaces to cover the rest.
      if (width < lastWidth) line.append(lastWidth - width, ' ');
      lastWidth = width;
      std::printf("\r%s", line.c_str());
    } else {
      std::printf("%s\n", line.c_str());
    }
    // A line that ends without a newline would otherwise stay in the output buffer and not be
    // seen.
    std::fflush(stdout);
    printed = true;
    lastPrint = Clock::now();
  }

  // Ends the terminal's progress line so the next message starts on a line of its own.
  void EndLine() {
    // Without a terminal each progress line already ended itself, and before the first one there
    // is nothing to end.
    if (terminal && printed) std::printf("\n");
    std::fflush(stdout);
  }
};

void OnPartitionChange(void* context, clDriveCopyStep* step) {
  auto* view = static_cast<ProgressView*>(context);
#if KV_CLONE_SIMULATED
  if (view->dock != nullptr) view->dock->DrainTransfers();
#endif
  if (interrupted.load() && !view->cancelNoticed) {
    view->cancelNoticed = true;
    *view->cancelRequested = true;
    Cancel(view->overall);
    view->EndLine();
    std::printf("Cancelling: the copy stops, then the partition table is written ...\n");
    std::fflush(stdout);
  }
  // Still preparing, nothing is moving yet; or cancelling, where the final line says it all.
  if (view->overall->startTick == 0 || view->cancelNoticed) return;
  const auto interval = view->terminal ? std::chrono::milliseconds(250) : std::chrono::milliseconds(5000);
  if (view->printed && Clock::now() - view->lastPrint < interval) return;
  view->Print(step);
}

// True when the user agreed; an empty standard input is no agreement.
bool Confirm(const char* destination, int& refusal) {
  // Sets refusal on both paths that return false and leaves it alone when the user agrees.
  std::printf("All data on the destination %s will be replaced. Continue? [y/N] ", destination);
  std::fflush(stdout);
  char answer[64];
  // End of input is kept apart from a plain "no" so that a script without input is told about
  // --yes.
  if (std::fgets(answer, sizeof answer, stdin) == nullptr) {
    std::printf("\n");
    std::fprintf(stderr, "kestovar-clone: no answer on standard input; pass --yes to clone without asking. "
                         "Nothing was written.\n");
    refusal = kExitRefused;
    return false;
  }
  std::string text(answer);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  // tolower is defined only for unsigned char values and EOF, so a negative char has to be
  // converted first.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // Only the whole word counts: "Y" and "YES" pass after lowering, while "yep", an empty line or
  // an answer with a leading space is a refusal.
  if (text == "y" || text == "yes") return true;
  std::fprintf(stderr, "kestovar-clone: not confirmed. Nothing was written.\n");
  refusal = kExitRefused;
  return false;
}

int Refuse(const std::string& why) {
  std::fflush(stdout);
  std::fprintf(stderr, "kestovar-clone: %s. Nothing was written.\n", why.c_str());
  std::printf("%s\n", MessageText(kMsgInitFailed).c_str());
  return kExitRefused;
}

#if KV_CLONE_SIMULATED
// Why the path is no disk to clone from or onto (empty when it may be one): only image
// files and block devices are. A missing path is for the open to report.
std::string NotADisk(const char* role, const char* path) {
  const PathKind kind = KindOfPath(path);
  if (kind == PathKind::kRegularFile || kind == PathKind::kBlockDevice || kind == PathKind::kMissing) return {};
  return std::string("the ") + role + " " + path + " is " + PathKindText(kind) +
         ": only an image file or a block device can be cloned";
}

// The sector size both disks are read in: a block device's own, else --sector-size, else
// 512. Empty when settled, else why not.
std::string ChooseSectorSize(const Options& options, const char* sourcePath, const char* destinationPath,
                             std::uint32_t& size) {
  std::uint32_t own[2] = {};
  const char* paths[2] = {sourcePath, destinationPath};
  const char* roles[2] = {"source", "destination"};
  bool device[2] = {};
  size = options.sectorSize;
  for (int i = 0; i < 2; ++i) {
    device[i] = clImageDisk::DeviceSectorSize(paths[i], own[i]);
    if (!device[i]) continue;
    if (own[i] != 512 && own[i] != 4096)
      return std::string("the ") + roles[i] + " " + paths[i] + " has " + std::to_string(own[i]) +
             "-byte sectors; only 512 and 4096 are supported";
    if (options.sectorSizeGiven && own[i] != options.sectorSize)
      return std::string("the ") + roles[i] + " " + paths[i] + " has " + std::to_string(own[i]) +
             "-byte sectors, not the " + std::to_string(options.sectorSize) + " of --sector-size";
    size = own[i];
  }
  if (device[0] && device[1] && own[0] != own[1])
    return std::string("the source has ") + std::to_string(own[0]) + "-byte sectors, the destination " +
           std::to_string(own[1]) + "-byte sectors";
  return {};
}

// The dock's copier with the source's recording wrapper taken for the disk it wraps: the
// dock knows its member, not the wrapper.
class clSourceUnwrappingCopier : public clDirectCopier {
public:
  // Keeps a plain pointer and two references, so the dock and both disks must outlive the copier.
  // main guarantees this by declaring it after them.
  clSourceUnwrappingCopier(clDirectCopier* inner, clSectorDisk& wrapper, clSectorDisk& wrapped)
      : inner_(inner), wrapper_(wrapper), wrapped_(wrapped) {}
  bool CanCopyDirect(clSectorDisk* source, clSectorDisk* destination) override {
    // With no inner copier the answer is false, so the object can be built even when there is no
    // dock.
    return inner_ != nullptr && inner_->CanCopyDirect(Unwrap(source), Unwrap(destination));
  }
  bool CopyDirect(clSectorDisk* source, clSectorDisk* destination, std::uint64_t sourceLba,
                  std::uint64_t destinationLba, std::uint64_t count, clStep* step) override {
    return inner_ != nullptr &&
           inner_->CopyDirect(Unwrap(source), Unwrap(destination), sourceLba, destinationLba, count, step);
  }

private:
  // Compares addresses: only the wrapper itself is exchanged, and any other disk, the destination
  // included, passes through unchanged.
  clSectorDisk* Unwrap(clSectorDisk* disk) const { return disk == &wrapper_ ? &wrapped_ : disk; }
  clDirectCopier* inner_;
  clSectorDisk& wrapper_;
  clSectorDisk& wrapped_;
};

const char* ChipName(std::uint16_t code) {
  switch (code) {
    case 0x2352: return "JM352";
    case 0x2551: return "JM551";
    default: return "bridge";
  }
}

// What the dock list made of the emulated dock; the source is bay A, the destination bay
// B. Empty when the clone can go on, else why not.
std::string DescribeDock(clEmulatedDock& dock, clSectorDisk*& source, clSectorDisk*& destination) {
  // Reports on the dock and, through the two reference parameters, hands back the disks to use.
  // They are set only when the returned text is empty.
  clCustomKestovarDevice* device = dock.Dock();
  if (device == nullptr) return "the emulated dock was not recognised as a clone dock";
  // Member 0 may be asked for only when the dock has members; 0 stands for an unknown chip.
  const std::uint16_t code = device->MemberCount() > 0 ? device->Member(0).chipCode : 0;
  std::printf("dock: %s chip 0x%04X with %d disks, bays %s\n", ChipName(code), code, device->MemberCount(),
              device->baysKnown ? "known" : "not known");
  clDisk* a = dock.DiskInBay('A');
  clDisk* b = dock.DiskInBay('B');
  if (device->baysKnown && a != nullptr && b != nullptr) {
    // Both disks must sit where they were put. Going on with swapped bays would overwrite the
    // source.
    if (a != dock.ProgramSource() || b != dock.ProgramDestination())
      return "the dock found SOURCE in bay B: it is never the destination";
    source = a;
    destination = b;
  } else {
    // Without known bays the emulation's own placement tells source from destination.
    source = dock.ProgramSource();
    destination = dock.ProgramDestination();
  }
  // Asked here only for the printed line. The run puts the same question again through its own
  // copier.
  const bool direct = dock.List().CanCopyDirect(source, destination);
  std::printf("dock: bay A %s, bay B %s; %s\n", dock.DiskInBay('A') == source ? "SOURCE" : "unknown",
              dock.DiskInBay('B') == destination ? "DESTINATION" : "unknown",
              direct ? "the dock copies the partitions' data between its bays"
                     : "every sector crosses the computer");
  return {};
}

void ReportDock(clEmulatedDock& dock, const std::string& logPath, std::uint64_t fallbackBytes) {
  dock.DrainTransfers();
  if (fallbackBytes != 0) {
    const std::string size = FormatSize(fallbackBytes);
    std::printf("dock: the dock failed to copy %" PRIu64 " bytes (%s), which the computer copied instead\n",
                fallbackBytes, size.c_str());
  }
  const EmulatedDockCounters& c = dock.Counters();
  // Each size text lives in the scratch buffer only until the next one.
  const std::string inside = FormatSize(c.dockBytes);
  const std::string read = FormatSize(c.hostReadBytes);
  const std::string written = FormatSize(c.hostWrittenBytes);
  std::printf("dock: copied inside the dock %" PRIu64 " bytes (%s)\n", c.dockBytes, inside.c_str());
  std::printf("dock: through the computer %" PRIu64 " bytes read from the source (%s), %" PRIu64
              " bytes written to the destination (%s)\n",
              c.hostReadBytes, read.c_str(), c.hostWrittenBytes, written.c_str());
  if (const std::uint64_t changed = dock.SourceSectorsChanged(); changed != 0)
    std::fprintf(stderr, "kestovar-clone: the dock left %" PRIu64 " source sectors changed (the image file is not)\n",
                 changed);
  if (!logPath.empty() && !dock.WriteLog(logPath))
    std::fprintf(stderr, "kestovar-clone: cannot write the dock log %s\n", logPath.c_str());
  std::fflush(stdout);
}

#endif

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (const int code = ParseOptions(argc, argv, options); code != kExitOk) return code;
  if (options.help) {
    std::fputs(Usage().c_str(), stdout);
    return kExitOk;
  }
  if (options.version) {
    std::printf("kestovar-clone (%s) %s\n", kProductWord, FormatVersion(kProductVersion));
    return kExitOk;
  }
#if KV_CLONE_SIMULATED
#ifdef _WIN32
  // Windows has no /sys: the device layer finds the disks, as the main program does.
  BindConfigManager();
  if (options.list) {
    PrintDiskList(stdout, ListMachineDisks());
    return kExitOk;
  }
#else
  if (options.list) {
    PrintDiskList(stdout, ListDisks());
    return kExitOk;
  }
#endif
#else
  // The disks are the device layer's, found as the main program finds them.
  RefreshOsDescription();
  BindConfigManager();
  clNtDiskList machineDisks;
  clNtDriveList machineDrives;
  machineDisks.Enumerate();
  machineDrives.Enumerate();
  if (options.list) {
    PrintDiskList(stdout, ListDeviceDisks(machineDisks, machineDrives));
    return kExitOk;
  }
#endif
  const char* sourcePath = options.paths[0];
  const char* destinationPath = options.paths[1];

#if KV_CLONE_SIMULATED
  const std::vector<os::ResourceBlob> resources = ProgramResources();
  os::sim::SetProgramResources(resources);
#endif
  LoadLanguageTables();
  SelectLanguage("ENG");
  struct Tables {
    ~Tables() { ReleaseLanguageTables(); }
  } tables;

  clSectorDisk* source = nullptr;
  clSectorDisk* destination = nullptr;
  clDiskLookup* lookupInner = nullptr;
  std::uint32_t sectorSize = 512;
#if KV_CLONE_SIMULATED
#ifdef _WIN32
  // A disk of the running system or with a mounted volume is no destination.
  {
    const std::vector<clListedDisk> machine = ListMachineDisks();
    if (const clListedDisk* disk = FindListedDisk(machine, destinationPath))
      if (const std::string why = DestinationRefusal(*disk, options.forceSystem); !why.empty()) return Refuse(why);
  }
#endif
  for (const auto& [role, path] : {std::pair{"source", sourcePath}, std::pair{"destination", destinationPath}}) {
    if (const std::string why = NotADisk(role, path); !why.empty()) return Refuse(why);
  }
  // Two handles on one file would make the run overwrite its own source; so would a loop
  // device over it, a partition of it, or the disk under the file system holding it.
  std::error_code error;
  if (std::filesystem::equivalent(sourcePath, destinationPath, error))
    return Refuse(std::string("the source and the destination are the same file ") + sourcePath);
  if (SharesStorage(ResolveStorage(sourcePath), ResolveStorage(destinationPath)))
    return Refuse(std::string("the source ") + sourcePath + " and the destination " + destinationPath +
                  " are the same storage under two names");
  if (const std::string point = SystemMountPointOf(destinationPath); !point.empty() && !options.forceSystem)
    return Refuse(std::string("the destination ") + destinationPath + " holds the running system (mounted on " + point +
                  "); pass --force-system to clone onto it all the same");
  // Held for the whole run: a mounted destination would be changed under its file system.
  clExclusiveHold destinationHold;
  if (std::string why; !destinationHold.Take(destinationPath, why))
    return Refuse(std::string("the destination ") + destinationPath + " is in use: " + why);
  if (const std::string why = ChooseSectorSize(options, sourcePath, destinationPath, sectorSize); !why.empty())
    return Refuse(why);

  clImageDiskSet disks;
  std::unique_ptr<clImageDisk> sourceImage =
      clImageDisk::Open(sourcePath, sectorSize, kSourceNumber, /*readOnly=*/true);
  if (sourceImage == nullptr) return Refuse(std::string("cannot open the source ") + sourcePath + " for reading");
  clBootAreaMemoDisk memoSource(*sourceImage);
  std::uint32_t deviceSize = 0;
  if (!clImageDisk::DeviceSectorSize(sourcePath, deviceSize)) {
    // An image file has no sector size of its own, but its table may plainly name one.
    if (const std::uint32_t named = OtherNamedSectorSize(memoSource); named != 0)
      return Refuse(std::string("the source image ") + sourcePath + " counts " + std::to_string(named) +
                    "-byte sectors, not the " + std::to_string(sectorSize) + " in use" +
                    (options.sectorSizeGiven || clImageDisk::DeviceSectorSize(destinationPath, deviceSize)
                         ? std::string()
                         : "; pass --sector-size " + std::to_string(named)));
  }
  std::unique_ptr<clImageDisk> destinationImage =
      clImageDisk::Open(destinationPath, sectorSize, kDestinationNumber);
  if (destinationImage == nullptr)
    return Refuse(std::string("cannot open the destination ") + destinationPath + " for reading and writing");
  if (options.faultMap != nullptr) {
    std::string why;
    if (!sourceImage->Faults().LoadFile(options.faultMap, &why))
      return Refuse(std::string("fault map ") + options.faultMap + ": " + why);
    memoSource.Forget();
  }
  if (options.destinationFaultMap != nullptr) {
    std::string why;
    if (!destinationImage->Faults().LoadFile(options.destinationFaultMap, &why))
      return Refuse(std::string("destination fault map ") + options.destinationFaultMap + ": " + why);
  }

  lookupInner = &disks;
  std::unique_ptr<clEmulatedDock> dock;
  if (options.dock) {
    // The dock writes its bay test's marker to both disks; the source's image keeps
    // its bytes, the emulated disk holds that write in memory.
    sourceImage->KeepWritesInMemory();
    dock = std::make_unique<clEmulatedDock>();
    dock->keepLog = !options.dockLog.empty();
    std::string why;
    if (!dock->Plug(std::move(sourceImage), std::move(destinationImage), options.chip, options.dockFault,
                    kSourceNumber, kDestinationNumber, why))
      return Refuse(why);
    if (const std::string problem = DescribeDock(*dock, source, destination); !problem.empty()) return Refuse(problem);
    lookupInner = &dock->List();
  } else {
    source = disks.Add(std::move(sourceImage));
    destination = disks.Add(std::move(destinationImage));
  }
  // The dock reads the source by itself; everywhere else the boot area is read once.
  if (!options.dock) source = &memoSource;

#else
  MachineDiskRequest request;
  request.sourcePath = sourcePath;
  request.destinationPath = destinationPath;
  request.sectorSize = options.sectorSize;
  request.sectorSizeGiven = options.sectorSizeGiven;
  request.forceSystem = options.forceSystem;
  clMachineDisks disks(machineDisks, machineDrives);
  if (const std::string why = disks.Open(request); !why.empty()) return Refuse(why);
  source = disks.Source();
  destination = disks.Destination();
  lookupInner = &disks;
  sectorSize = source->GetSectorSize();
  std::int32_t driveNumber = 0;
  if (!PhysicalDriveNumber(sourcePath, driveNumber)) {
    // An image file has no sector size of its own, but its table may plainly name one.
    if (const std::uint32_t named = OtherNamedSectorSize(*source); named != 0)
      return Refuse(std::string("the source image ") + sourcePath + " counts " + std::to_string(named) +
                    "-byte sectors, not the " + std::to_string(sectorSize) + " in use" +
                    (options.sectorSizeGiven || PhysicalDriveNumber(destinationPath, driveNumber)
                         ? std::string()
                         : "; pass --sector-size " + std::to_string(named)));
  }
#endif

  clPartitionEntryList sourceList, planned;
  FitSetup fit;
  CloneSetup setup;
  if (options.fit) {
    fit = SetUpFitClone(*source, *destination, sourceList, planned, AddLiveSystemExclusions);
    setup = fit.setup;
  } else {
    setup = SetUpClone(*source, *destination, sourceList, planned);
  }
  if (setup.status == CloneSetupStatus::kNoMemory) {
    std::printf("%s\n", MessageText(kMsgAllocFailed).c_str());
    return kExitFailed;
  }
  PrintLayout("source", sourcePath, sourceList);
  for (const std::string& note : sourceList.layout.notes) std::printf("note: %s.\n", note.c_str());
  if (setup.status != CloneSetupStatus::kPlanned) {
    if (options.fit && setup.check.refusal == CloneRefusal::kNone)
      return Refuse(FitRefusalReason(fit, sourceList.layout.bytesPerSector));
    return Refuse(RefusalReason(setup.check));
  }
  PrintLayout("destination (planned)", destinationPath, planned);
  if (options.fit) PrintFitLayout(stdout, sourceList, planned, fit);
  const DiskIdentity identity =
      ChooseDiskIdentity(*source, *destination, sourceList.layout.partitionStyle, options.copyDiskId);
  static const char* const kOrigins[] = {"the destination's own", "copied from the source", "new"};
  std::printf("  disk id: %s (%s)\n", DiskIdText(identity).c_str(), kOrigins[static_cast<int>(identity.origin)]);
  PrintShutdownWarnings(*source, sourceList);

  if (!options.yes) {
    int refusal = kExitRefused;
    if (!Confirm(destinationPath, refusal)) return refusal;
  }

  clRecordingDisk recordingSource(*source);
  clRecordingLookup lookup(*lookupInner, recordingSource);
#if KV_CLONE_SIMULATED
  clSourceUnwrappingCopier copier(dock ? &dock->List() : nullptr, recordingSource, *source);
  clDirectCopier* directCopier = dock ? &copier : nullptr;
#else
  // No dock copies between its bays here: every sector crosses the computer.
  clDirectCopier* directCopier = nullptr;
#endif
  std::unique_ptr<clVerifyPass> verify;
  if (options.verify) verify = std::make_unique<clVerifyPass>(*destination, lookup, directCopier);
  clLossCollector losses(sectorSize);
  clStep overall;
  bool cancelRequested = false;
  ProgressView view;
  view.overall = &overall;
  view.planned = &planned;
  view.cancelRequested = &cancelRequested;
#if KV_CLONE_SIMULATED
  view.dock = dock.get();
#endif
  view.terminal = KV_ISATTY(stdout) != 0;

  HandleCancelSignals(true);
  std::uint32_t result = 0;
  bool written = true;
  std::vector<std::string> notes;
  std::vector<clRawFallback> rawFallbacks;
  bool bootTrackBadSectors = false;
  [[maybe_unused]] std::uint64_t dockFallbackBytes = 0;  // what a dock failed to copy
  {
    clDiskCloneRun run(verify ? verify->Lookup() : lookup, sourceList, planned);
    view.run = &run;
    run.partitionProgress = OnPartitionChange;
    run.partitionProgressContext = &view;
    run.addExclusions = AddLiveSystemExclusions;
    if (directCopier) run.directCopier = verify ? verify->Copier() : directCopier;
    run.diskIdentity = identity;
    run.readLossObserver = &losses;
    view.started = Clock::now();
    result = run.RunDiskClone(&overall, &cancelRequested);
    if (result == 0 || result == kMsgCancel) view.Print(nullptr);
    view.EndLine();
    view.run = nullptr;
    rawFallbacks = run.rawFallbacks;
    bootTrackBadSectors = run.bootTrackBadSectors;
    dockFallbackBytes = run.dockFallbackBytes;
    written = run.DestinationWritten();
    notes = run.Notes();
  }
  for (const std::string& note : notes) std::printf("%s\n", note.c_str());
  if (result != 0 && !written) {
    std::printf("%s\n", MessageText(result).c_str());
    std::fflush(stdout);
    std::fprintf(stderr, "kestovar-clone: refused%s%s. Nothing was written.\n", notes.empty() ? "" : ": ",
                 notes.empty() ? "" : notes.back().c_str());
    return result == kMsgCancel ? kExitCancelled : kExitRefused;
  }
  PrintRawFallbacks(rawFallbacks, planned);
  HandleCancelSignals(false);
#if KV_CLONE_SIMULATED
  if (dock) ReportDock(*dock, options.dockLog, dockFallbackBytes);
#endif

  const std::vector<clUnreadableRange> unreadable = recordingSource.UnreadableRanges();
  // The files are written however the run ended (a partial clone lost what it lost too);
  // one that cannot be written is said, and the clone's own status stands.
  const LossReport lossReport = BuildLossReport(losses, unreadable, sourceList, sectorSize);
  if (!options.report.empty()) {
    if (std::string why; !WriteLossJson(options.report, lossReport, why)) {
      std::fprintf(stderr, "kestovar-clone: %s\n", why.c_str());
    }
  }
  if (!options.mapfile.empty()) {
    if (std::string why; !WriteRescueMapfile(options.mapfile, recordingSource.ReadAreas(), unreadable,
                                             recordingSource.GetSectorCount(), sectorSize, why)) {
      std::fprintf(stderr, "kestovar-clone: %s\n", why.c_str());
    }
  }
  const auto listUnreadable = [&] {
    if (unreadable.empty()) return;
    std::printf("Unreadable source sectors (written as zeros):\n");
    for (const clUnreadableRange& r : unreadable) {
      if (r.first == r.last) {
        std::printf("  LBA %" PRIu64 "\n", r.first);
      } else {
        std::printf("  LBA %" PRIu64 "-%" PRIu64 " (%" PRIu64 " sectors)\n", r.first, r.last, r.last - r.first + 1);
      }
    }
    PrintLossReport(stdout, lossReport);
  };

  if (result == kMsgCancel || (result != 0 && interrupted.load())) {
    std::printf("%s\n", MessageText(kMsgCancel).c_str());
    std::fflush(stdout);
    std::fprintf(stderr, "kestovar-clone: cancelled; the destination %s holds a partial clone.\n", destinationPath);
    return kExitCancelled;
  }
  if (result != 0) {
    std::printf("%s\n", MessageText(result).c_str());
    listUnreadable();
    std::fflush(stdout);
    std::fprintf(stderr, "kestovar-clone: the clone failed: %s\n", MessageText(result).c_str());
    return kExitFailed;
  }
  bool badSectors = !unreadable.empty() || bootTrackBadSectors;
  for (const clRawFallback& f : rawFallbacks) badSectors = badSectors || f.warns;
  for (const auto& entry : sourceList.entries) badSectors = badSectors || entry->badSectors;
  if (verify && !verify->Run(*source, view.terminal)) {
    listUnreadable();
    std::fflush(stdout);
    std::fprintf(stderr, "kestovar-clone: written, but the destination %s does not read back as written\n",
                 destinationPath);
    return kExitNotAsWritten;
  }
  if (badSectors) {
    const char16_t* text = FormatMessageText(GetMessageText(kMsgCloneCompleteBadSectors), kSourceNumber);
    std::printf("%s\n", Utf8(text).c_str());
    listUnreadable();
    return kExitBadSectors;
  }
  std::printf("%s\n", MessageText(kMsgCloneComplete).c_str());
  return kExitOk;
}
