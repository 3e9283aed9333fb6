/*
 * Builds the recording wrappers around the destination and, after the run, reads the destination
 * back and prints the verdict. The run has to write through Lookup() and Copier(), since that is
 * how its writes reach record_. Run then goes past the wrapper to the inner disk and lets the
 * record do the comparing, while clVerifyLine shows the progress.
 */
#include "tools/clone/verify_pass.h"

#include <chrono>
#include <cstdio>
#include <string>

#include "base/format.h"

namespace {
using Clock = std::chrono::steady_clock;

class clVerifyLine : public clVerifyProgress {
public:
  clVerifyLine(bool terminal, std::uint32_t sectorSize) : terminal_(terminal), sectorSize_(sectorSize) {}
  void OnVerify(std::uint64_t done, std::uint64_t total) override {
    const auto now = Clock::now();
    const auto interval = terminal_ ? std::chrono::milliseconds(250) : std::chrono::milliseconds(5000);
    // The first call and the final one get through whatever the time; those between are held to
    // one per interval.
    if (done < total && printed_ && now - last_ < interval) return;
    Print(done, total);
  }
  void Print(std::uint64_t done, std::uint64_t total) {
    last_ = Clock::now();
    const double seconds = std::chrono::duration<double>(last_ - started_).count();
    // With nothing to verify the line shows 100 percent instead of dividing by zero.
    const double percent = total == 0 ? 100.0 : 100.0 * static_cast<double>(done) / static_cast<double>(total);
    // Each size text lives in the scratch buffer only until the next one.
    const std::string read = FormatSize(done * sectorSize_);
    const std::string all = FormatSize(total * sectorSize_);
    // In the first tenth of a second the rate is shown as 0, as so short a time would give a
    // meaningless figure.
    const std::string rate =
        FormatSize(seconds > 0.1 ? static_cast<std::uint64_t>(static_cast<double>(done * sectorSize_) / seconds) : 0);
    const std::string elapsed = FormatDuration(static_cast<float>(seconds));
    std::printf("%sverify %5.1f%%  read back %s of %s  %s/s  elapsed %s%s", terminal_ ? "\r" : "", percent,
                read.c_str(), all.c_str(), rate.c_str(), elapsed.c_str(), terminal_ ? "" : "\n");
    std::fflush(stdout);
    printed_ = true;
  }
  // On a terminal the progress line has no newline of its own, so without this the verdict would
  // start on the same line.
  void End() {
    if (terminal_ && printed_) std::printf("\n");
    std::fflush(stdout);
  }

private:
  bool terminal_;
  std::uint32_t sectorSize_;
  bool printed_ = false;
  Clock::time_point started_ = Clock::now();
  Clock::time_point last_;
};
}  // namespace

// lookup_ and copier_ refer to disk_ and record_ inside this object, so it must stay in place
// while the run uses them.
clVerifyPass::clVerifyPass(clSectorDisk& destination, clDiskLookup& lookup, clDirectCopier* dockCopier)
    : record_(destination.GetSectorSize()),
      disk_(destination, record_),
      lookup_(lookup, disk_),
      copier_(dockCopier, disk_, record_),
      hasDock_(dockCopier != nullptr) {}

bool clVerifyPass::Run(clSectorDisk& source, bool terminal) {
  clSectorDisk& destination = disk_.Inner();
  // A fresh handle reads what the disk holds, not what this handle last wrote.
  destination.CloseDevice();
  clVerifyLine line(terminal, destination.GetSectorSize());
  line.Print(0, record_.SectorsToVerify());
  const std::vector<clVerifyMismatch> mismatches = record_.Verify(destination, source, &line);
  line.End();
  // Asked after Verify, which can itself run out of memory and clear the flag.
  if (!record_.Complete())
    std::printf("verify: memory ran out while the writes were recorded; part of the destination was not checked\n");
  if (mismatches.empty()) {
    std::printf("verify: the destination reads back as written\n");
    return true;
  }
  std::printf("The destination does not read back as written:\n");
  for (const clVerifyMismatch& m : mismatches)
    std::printf("  %s%s\n", DescribeMismatch(m).c_str(), m.unreadable ? " cannot be read back" : " differs");
  std::fflush(stdout);
  return false;
}
