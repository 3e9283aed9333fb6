#pragma once
// The volumes of one disk, locked and dismounted while the program writes the disk raw.
// Since Vista the system refuses a raw write through the disk into a volume whose file
// system is mounted; a dismount alone would last only until the next access mounts the
// volume again, so each stays locked until the writing is over.
#include <cstdint>
#include <string>
#include <vector>

#include "devices/model/retry_wait.h"
#include "os/handle.h"

// A lock is refused while anyone has a file open on the volume; a passing holder (an
// indexer, a virus scanner) gets this many further chances, this long apart.
inline constexpr std::uint32_t kVolumeLockRetries = 3;
inline constexpr std::uint32_t kVolumeLockRetryPauseMs = 500;

class clVolumeLocks {
public:
  clVolumeLocks() = default;
  clVolumeLocks(const clVolumeLocks&) = delete;
  clVolumeLocks& operator=(const clVolumeLocks&) = delete;
  ~clVolumeLocks() { Release(); }

  // Every volume the system lists (by letter, then by volume interface) with an extent on
  // the disk of this number is locked and dismounted and its handle kept; those held
  // already are dismounted again, as a layout change mounts them anew (one the change took
  // away is let go). throughProxy: the
  // disk is reached through the raw-device proxy, and so are its volumes when they cannot
  // be opened directly. False at the first volume of the disk that cannot be opened for
  // writing, locked or dismounted, its name in refused ("E:", else its device path).
  bool Hold(std::int32_t diskNumber, bool throughProxy, std::string& refused);
  // Closes the handles, which ends their locks.
  void Release();
  std::size_t HeldCount() const { return held_.size(); }

  clRetryWait* retryWait = nullptr;  // not owned; null = the system's sleep

private:
  struct clHeldVolume {
    os::Handle handle = os::kInvalidHandle;
    std::string name;
    std::uint64_t start = 0;  // byte offset of its extent on the disk, which no other volume shares
  };
  // Looks at one volume by name; false only for one of the disk that cannot be held.
  bool HoldIfOnDisk(const std::string& name, std::uint32_t diskNumber, bool throughProxy, std::string& refused);
  bool LockAndDismount(os::Handle volume);

  std::vector<clHeldVolume> held_;
};
