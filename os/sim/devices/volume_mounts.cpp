// The simulated machine's mount rule for raw writes: since Vista the system refuses a
// write through a disk handle into a volume whose file system is mounted, unless the
// volume is locked or dismounted. The lock, unlock and dismount requests on volume
// handles, and what a layout change and a closed handle do to them.
#include "os/device_io.h"
#include "os/file.h"
#include "os/volume.h"
#include "os/sim/sim_detail.h"
#include "os/sim/devices/sim_disk_detail.h"

namespace os::sim {
namespace {
using detail::Fail;

bool HasFileSystem(const SimVolume& volume) {
  const std::string& fs = volume.params.fileSystem;
  // The RAW file system claims what no other recognises and guards nothing.
  return !fs.empty() && detail::Upper(fs) != "RAW";
}

bool Overlaps(std::uint64_t start, std::uint64_t length, std::uint64_t offset, std::uint64_t count) {
  return count != 0 && length != 0 && offset < start + length && start < offset + count;
}
}  // namespace

bool GuardsRawWrites(const SimVolume& volume) {
  return volume.present && volume.params.mediaPresent && HasFileSystem(volume) && !volume.dismounted &&
         volume.lockedBy == 0;
}

namespace detail {
bool RawWriteRefused(const SimDisk& disk, std::uint64_t offset, std::uint64_t count) {
  if (disk.params.deviceNumber < 0) return false;
  const auto number = static_cast<std::uint32_t>(disk.params.deviceNumber);
  for (std::size_t i = 0; i < SimVolumeCount(); ++i) {
    const SimVolume& volume = SimVolumeAt(i);
    if (!GuardsRawWrites(volume)) continue;
    for (const SimExtent& e : volume.params.extents)
      if (e.diskNumber == number && Overlaps(e.startingOffset, e.length, offset, count)) return true;
  }
  return false;
}

bool IsMountRequest(std::uint32_t code) {
  return code == kFsctlLockVolume || code == kFsctlUnlockVolume || code == kFsctlDismountVolume;
}

bool VolumeMountControl(SimVolume& volume, os::Handle device, const DeviceHandle& handle, std::uint32_t code) {
  volume.requests.push_back(code);
  if (!volume.present) return Fail(kErrorDeviceNotConnected);
  if (!(handle.access & kGenericWrite)) return Fail(kErrorAccessDenied);
  switch (code) {
    case kFsctlLockVolume:
      // Any other handle on the volume (its own handles are counted in opens) holds files
      // or the volume itself open: the lock would pull them away, so it is refused.
      if (volume.lockedBy != 0 || volume.inUse || volume.opens - volume.closes > 1) return Fail(kErrorAccessDenied);
      volume.lockedBy = device;
      return true;
    case kFsctlUnlockVolume:
      if (volume.lockedBy != device) return Fail(kErrorNotLocked);
      volume.lockedBy = 0;
      return true;
    case kFsctlDismountVolume:
      // Succeeds locked or not: an unlocked dismount invalidates what others hold open.
      if (volume.dismountError) return Fail(volume.dismountError);
      volume.dismounted = true;
      return true;
    default:
      return Fail(kErrorInvalidFunction);
  }
}

void RemountVolumesOn(std::int32_t diskNumber) {
  if (diskNumber < 0) return;
  for (std::size_t i = 0; i < SimVolumeCount(); ++i) {
    SimVolume& volume = SimVolumeAt(i);
    for (const SimExtent& e : volume.params.extents)
      if (e.diskNumber == static_cast<std::uint32_t>(diskNumber)) volume.dismounted = false;
  }
}

void ReleaseVolumeLocks(os::Handle handle) {
  for (std::size_t i = 0; i < SimVolumeCount(); ++i) {
    SimVolume& volume = SimVolumeAt(i);
    if (volume.lockedBy == handle) volume.lockedBy = 0;
  }
}
}  // namespace detail
}  // namespace os::sim
