#include "devices/nt/volume_locks.h"

#include <new>
#include <optional>

#include "base/path_format.h"
#include "devices/map/interface_enum.h"
#include "devices/nt/nt_disk.h"
#include "devices/nt/nt_drive.h"
#include "devices/nt/proxy_driver.h"
#include "os/device_io.h"
#include "os/file.h"
#include "os/setupapi.h"
#include "os/volume.h"

namespace {
os::Handle OpenDirect(const std::string& name, std::uint32_t access) {
  std::string deviceName;
  if (name.empty() || !FormatBounded(deviceName, kDeviceNameBytes, "\\\\.\\%s", name.c_str())) {
    os::SetLastError(os::kErrorInvalidName);
    return os::kInvalidHandle;
  }
  return os::CreateFileA(deviceName.c_str(), access, os::kFileShareRead | os::kFileShareWrite, os::kOpenExisting, 0);
}

// Directly, else (for a disk the proxy reaches) through the proxy, whose handles can write.
os::Handle OpenVolume(const std::string& name, std::uint32_t access, bool throughProxy) {
  const os::Handle h = OpenDirect(name, access);
  if (h != os::kInvalidHandle || !throughProxy) return h;
  return OpenThroughProxy(name.c_str());
}

// Where the volume starts on the disk; none when it has no extent there.
std::optional<std::uint64_t> StartOnDisk(os::Handle volume, std::uint32_t diskNumber) {
  for (const clDiskExtent& e : QueryDiskExtents(volume))
    if (e.diskNumber == diskNumber) return e.startingOffset;
  return std::nullopt;
}

bool Request(os::Handle volume, std::uint32_t code) {
  std::uint32_t returned = 0;
  return os::DeviceIoControl(volume, code, nullptr, 0, nullptr, 0, returned);
}
}  // namespace

bool clVolumeLocks::Hold(std::int32_t diskNumber, bool throughProxy, std::string& refused) {
  refused.clear();
  const auto number = static_cast<std::uint32_t>(diskNumber);
  for (std::size_t i = 0; i < held_.size();) {
    if (Request(held_[i].handle, os::kFsctlDismountVolume)) {
      ++i;
      continue;
    }
    // The table change may have taken the volume away with its partition: gone, it
    // guards nothing. One still on the disk that will not dismount does.
    if (diskNumber >= 0 && StartOnDisk(held_[i].handle, number)) {
      refused = held_[i].name;
      return false;
    }
    os::CloseHandle(held_[i].handle);
    held_.erase(held_.begin() + static_cast<std::ptrdiff_t>(i));
  }
  // A disk whose number is not known cannot be told from the others.
  if (diskNumber < 0) return true;
  const std::uint32_t mask = os::GetLogicalDrives();
  // A and B are floppy letters, never a disk's volume, and asking would spin them up.
  for (char letter = 'C'; letter <= 'Z'; ++letter) {
    if (!(mask & (1u << (letter - 'A')))) continue;
    const char root[4] = {letter, ':', '\\', '\0'};
    const std::uint32_t type = os::GetDriveTypeA(root);
    if (type != os::kDriveFixed && type != os::kDriveRemovable) continue;
    if (!HoldIfOnDisk(std::string{letter, ':'}, number, throughProxy, refused)) return false;
  }
  // Volumes without a letter are refused raw writes alike.
  bool held = true;
  InterfaceWalkOptions options;
  options.openTest = false;
  ForEachInterface(
      os::kGuidDevInterfaceVolume,
      [&](os::DevInst, const std::optional<std::string>& path) {
        if (path) held = HoldIfOnDisk(*path, number, throughProxy, refused);
        return held;
      },
      options);
  return held;
}

bool clVolumeLocks::HoldIfOnDisk(const std::string& name, std::uint32_t diskNumber, bool throughProxy,
                                 std::string& refused) {
  // Read-only first: a volume of another disk is only looked at.
  os::Handle h = OpenVolume(name, os::kGenericRead, throughProxy);
  // One that cannot even be opened cannot be told apart; one held here (locked: nobody
  // else may open it) is among those.
  if (h == os::kInvalidHandle) return true;
  const std::optional<std::uint64_t> start = StartOnDisk(h, diskNumber);
  os::CloseHandle(h);
  if (!start) return true;
  for (const clHeldVolume& v : held_)
    if (v.start == *start) return true;
  h = OpenVolume(name, os::kGenericRead | os::kGenericWrite, throughProxy);
  if (h == os::kInvalidHandle || !LockAndDismount(h)) {
    if (h != os::kInvalidHandle) os::CloseHandle(h);
    refused = name;
    return false;
  }
  try {
    held_.push_back(clHeldVolume{h, name, *start});
  } catch (const std::bad_alloc&) {
    os::CloseHandle(h);
    refused = name;
    return false;
  }
  return true;
}

bool clVolumeLocks::LockAndDismount(os::Handle volume) {
  bool locked = Request(volume, os::kFsctlLockVolume);
  for (std::uint32_t attempt = 0; !locked && attempt < kVolumeLockRetries; ++attempt) {
    RetrySleep(retryWait, kVolumeLockRetryPauseMs);
    locked = Request(volume, os::kFsctlLockVolume);
  }
  return locked && Request(volume, os::kFsctlDismountVolume);
}

void clVolumeLocks::Release() {
  for (const clHeldVolume& v : held_) os::CloseHandle(v.handle);
  held_.clear();
}
