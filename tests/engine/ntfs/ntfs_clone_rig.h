#pragma once
// An NTFS folders clone from a volume image onto an image disk, a clone in memory, and
// the NTFS tools that judge the outcome.
#include <algorithm>
#include <cstring>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/copy/clone_result.h"
#include "engine/copy/kestovar_process.h"
#include "engine/ntfs/rebuild/ntfs_folders_clone.h"
#include "disk/disk_sector.h"
#include "os/sim/devices/image_disk.h"
#include "tests/support/image_clone_rig.h"
#include "tests/support/partition_dump.h"
#include "tests/support/temp_dir.h"
#include "tests/support/vector_disk.h"

namespace kvtest {

class NtfsCloneRig : public ImageCloneRig<clNtfsDriveFoldersClone> {
public:
  NtfsCloneRig(const std::filesystem::path& sourceImage, const std::filesystem::path& work)
      : ImageCloneRig(sourceImage, work, 512) {
    if (!destination) return;
    BindChannels();
    clone = std::make_unique<clNtfsDriveFoldersClone>(&process);
    ready = process.source->Open();
  }
};

struct MemoryCloneOutcome {
  std::uint32_t result = 0;
  std::uint64_t strayWrites = 0;  // on the source, or outside the destination partition
  std::vector<std::uint8_t> destination;  // the destination partition's bytes afterwards
  std::u16string unlistedFile;    // the strategy's, when it refused to drop a file
};

// The clone of a volume held in a memory disk onto a partition at LBA 64 of another; with
// a budget, the metadata cache draws on it as a run's does.
inline MemoryCloneOutcome CloneInMemory(VectorDisk& source, clMetaBudget* budget = nullptr) {
  constexpr std::uint64_t kAt = 64;
  const std::uint64_t length = source.GetSectorCount();
  VectorDisk target(std::vector<std::uint8_t>((kAt * 2 + length) * 512, 0));
  target.writeFirst = kAt;
  target.writeEnd = kAt + length;
  clKestovarProcess process;
  process.metaBudget = budget;
  PartitionEntry entry;
  process.source = std::make_unique<clCloneDiskDriveRead>();
  process.source->Bind(&source, 0, length);
  process.source->BindSourceEntry(&entry);
  process.destination = std::make_unique<clFixedDiskDriveWrite>();
  process.destination->Bind(&target, kAt, length);
  clStep root;
  clDriveCopyStep step;
  step.parent = &root;
  process.step = &step;
  MemoryCloneOutcome out;
  if (!process.source->Open()) {
    out.result = CLONE_READ_ERROR;
    return out;
  }
  clNtfsDriveFoldersClone clone(&process);
  out.result = clone.Prepare();
  if (out.result == CLONE_OK) out.result = clone.Run();
  out.strayWrites = source.strayWrites + target.strayWrites;
  out.destination.assign(target.data.begin() + static_cast<std::ptrdiff_t>(kAt * 512),
                         target.data.begin() + static_cast<std::ptrdiff_t>((kAt + length) * 512));
  out.unlistedFile = clone.unlistedFile;
  return out;
}

inline MemoryCloneOutcome CloneInMemory(const std::vector<std::uint8_t>& image) {
  VectorDisk source(image);
  return CloneInMemory(source);
}

// What the system's checker says of a clone that succeeded: true when the destination
// is a sector-by-sector copy of the source, or when ntfsfix -n accepts it (why holds its
// report otherwise).
inline bool NtfsCloneAccepted(const std::vector<std::uint8_t>& source, const MemoryCloneOutcome& clone,
                              const std::filesystem::path& scratch, std::string* why = nullptr) {
  if (clone.destination.size() == source.size() / 512 * 512 &&
      std::equal(clone.destination.begin(), clone.destination.end(), source.begin())) {
    return true;
  }
  if (!WriteFileBytes(scratch, clone.destination)) return false;
  int status = -1;
  const std::string report = RunCapture("ntfsfix -n " + ShellQuoted(scratch.string()) + " 2>&1", &status);
  if (why != nullptr) *why = report;
  return status == 0;
}

inline std::string Md5Of(const std::filesystem::path& path) {
  int status = -1;
  const std::string out = RunCapture("md5sum " + ShellQuoted(path.string()), &status);
  return status == 0 ? out.substr(0, 32) : std::string();
}

// The volume mounted read-only by ntfs-3g for as long as this lives.
class NtfsMount {
public:
  explicit NtfsMount(const std::filesystem::path& image) {
    mounted_ = Run("ntfs-3g -o ro " + ShellQuoted(image.string()) + " " + ShellQuoted(dir_.path().string()) + " 2>/dev/null") == 0;
  }
  ~NtfsMount() {
    if (mounted_) Run("umount " + ShellQuoted(dir_.path().string()) + " || fusermount -u " + ShellQuoted(dir_.path().string()));
  }
  NtfsMount(const NtfsMount&) = delete;
  NtfsMount& operator=(const NtfsMount&) = delete;
  bool mounted() const { return mounted_; }
  const std::filesystem::path& path() const { return dir_.path(); }

private:
  TempDir dir_;
  bool mounted_ = false;
};

}  // namespace kvtest
