// The simulated machine's volumes: the drive-letter queries, volume handles (opened by
// "\\.\X:", by interface path or through the proxy driver), their control requests and
// their sectors on the disk of the first extent.
#include <algorithm>
#include <cstring>
#include <memory>

#include "os/device_io.h"
#include "os/device_side.h"
#include "os/file.h"
#include "os/sim/sim_detail.h"
#include "os/sim/sim_devices.h"
#include "os/sim/devices/sim_disk_detail.h"

namespace os::sim {
namespace {
using detail::Fail;
using detail::Upper;
using detail::Put32;
using detail::Put64;
using detail::AnswerBytes;
// Keeps the simulated volumes in one store and answers for them on two sides: the os functions
// look a volume up by its drive letter, while a device handle carries an index into the store and
// is served by VolumeTransfer and VolumeControl. A volume owns no sectors; a transfer is shifted
// by the first extent's offset and lands on the image of the disk with that number. A vanished
// volume is only marked absent, so the indexes held by open handles stay right until ResetVolumes
// empties the store.
struct VolumeState {
  // Held by pointer so that the references AddSimVolume and SimVolumeAt hand out survive the
  // vector's growth; a reset destroys the volumes and ends those references.
  std::vector<std::unique_ptr<SimVolume>> volumes;
};

VolumeState& State() {
  static VolumeState state;
  return state;
}

char UpperLetter(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// The present volume of a root ("X:\", "X:" or "X") by its letter.
SimVolume* VolumeOfRoot(const char* root) {
  // The empty test must come before root[1] is read. Text after the colon is not looked at, so
  // "C:\" and "C:" both find C, while "CD" is refused.
  if (!root || !*root || (root[1] != ':' && root[1] != '\0')) return nullptr;
  const char letter = UpperLetter(root[0]);
  for (auto& v : State().volumes)
    if (v->present && v->params.letter && UpperLetter(v->params.letter) == letter) return v.get();
  return nullptr;
}

// Searches by number on every call, so a disk that went away or was renumbered gives null instead
// of an old match. Only the first extent counts, even when the volume spans several disks.
SimDisk* DiskOfVolume(const SimVolume& volume) {
  if (volume.params.extents.empty()) return nullptr;
  for (std::size_t i = 0; i < SimDiskCount(); ++i) {
    SimDisk& disk = SimDiskAt(i);
    if (disk.present && disk.params.deviceNumber == static_cast<std::int32_t>(volume.params.extents[0].diskNumber))
      return &disk;
  }
  return nullptr;
}

// Cuts the text to the room given and terminates it: "SYSTEM" into 4 bytes becomes "SYS". The size
// test also keeps size - 1 from wrapping round.
void CopyCut(const std::string& text, char* buffer, std::uint32_t size) {
  if (!buffer || size == 0) return;
  const std::size_t n = std::min<std::size_t>(text.size(), size - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
}

// Only the offset at byte 0 and the length at byte 8 are filled; the other 16 bytes stay zero.
std::vector<std::uint8_t> PartitionInformation(const SimExtent& p) {
  std::vector<std::uint8_t> b(32, 0);
  Put64(b.data(), p.startingOffset);
  Put64(b.data() + 8, p.length);
  return b;
}

// The same two values lie 8 bytes further on than in PartitionInformation, and the other 128 bytes
// stay zero.
std::vector<std::uint8_t> PartitionInformationEx(const SimExtent& p) {
  std::vector<std::uint8_t> b(144, 0);
  Put64(b.data() + 8, p.startingOffset);
  Put64(b.data() + 16, p.length);
  return b;
}

bool DiskExtents(const SimVolume& volume, std::uint8_t* out, std::uint32_t outBytes, std::uint32_t& returned) {
  const auto& extents = volume.params.extents;
  if (extents.empty()) return Fail(kErrorInvalidFunction);
  if (outBytes < 8) return Fail(kErrorInsufficientBuffer);
  std::memset(out, 0, outBytes);
  // The full count goes out even when not all entries fit, so the caller can work out the size to
  // ask again with: 3 extents need 8 + 24 * 3 = 80 bytes.
  Put32(out, static_cast<std::uint32_t>(extents.size()));
  // The test for 8 bytes above keeps this subtraction from wrapping. A 40-byte buffer holds (40 -
  // 8) / 24 = 1 entry.
  const std::size_t fit = (outBytes - 8) / 24;
  for (std::size_t i = 0; i < extents.size() && i < fit; ++i) {
    std::uint8_t* e = out + 8 + 24 * i;
    Put32(e, extents[i].diskNumber);
    Put64(e + 8, extents[i].startingOffset);
    Put64(e + 16, extents[i].length);
  }
  // Two extents and a 32-byte buffer: the count 2 and the first entry are written, returned is 32,
  // and the request still fails with kErrorMoreData. An 8-byte buffer gets the count alone.
  if (fit < extents.size()) {
    returned = std::min<std::uint32_t>(outBytes, 32);
    return Fail(kErrorMoreData);
  }
  returned = static_cast<std::uint32_t>(8 + 24 * extents.size());
  return true;
}
}  // namespace

std::string SimVolume::DevicePath() const {
  return detail::StoredInterfacePath(params.interfacePath);
}

SimVolume& AddSimVolume(const SimVolumeParams& params) {
  TheMachine();
  auto volume = std::make_unique<SimVolume>();
  volume->params = params;
  // Stored in upper case because PresentVolumeByName and GetLogicalDrives use the letter as it
  // stands.
  volume->params.letter = UpperLetter(params.letter);
  volume->node = AddDevNode(params.parent ? params.parent : RootDevNode(), params.deviceId);
  if (!params.description.empty()) SetDevNodeString(volume->node, os::kCmDrpDeviceDesc, params.description);
  State().volumes.push_back(std::move(volume));
  return *State().volumes.back();
}

std::size_t SimVolumeCount() { return State().volumes.size(); }
SimVolume& SimVolumeAt(std::size_t index) { return *State().volumes.at(index); }

// Handles still open on the volume get kErrorDeviceNotConnected from then on, because the transfer
// and control paths test present.
void VanishSimVolume(SimVolume& volume) {
  volume.present = false;
  RemoveDevNode(volume.node);
}

namespace detail {
void ResetVolumes() { State() = VolumeState{}; }

// The first present match in order of adding wins. The index, written only on a match, is the
// position VolumeOf looks up later.
SimVolume* PresentVolumeByName(const std::string& name, std::size_t* index) {
  const std::string wanted = Upper(name);
  for (std::size_t i = 0; i < State().volumes.size(); ++i) {
    SimVolume& v = *State().volumes[i];
    if (!v.present) continue;
    // Only the bare two-character form matches by letter: "c:" finds C, "c:\" does not.
    const bool byLetter = wanted.size() == 2 && wanted[1] == ':' && v.params.letter == wanted[0];
    const bool byPath = !v.params.interfacePath.empty() &&
                        AnswersToPath(v.params.withoutInterface, v.DevicePath(), v.params.moreInterfacePaths, wanted);
    if (!byLetter && !byPath) continue;
    if (index) *index = i;
    return &v;
  }
  return nullptr;
}

// Null when the index lies outside the store. An absent volume is still returned, so a caller to
// whom that matters must test present.
SimVolume* VolumeOf(const DeviceHandle& handle) {
  return handle.volume < State().volumes.size() ? State().volumes[handle.volume].get() : nullptr;
}

// Returns the error instead of setting it; 0 lets the open go on. openError is tested first and
// hides writeOpenError when both are set.
std::uint32_t VolumeOpenFailure(SimVolume& volume, std::uint32_t access) {
  if (volume.openError) return volume.openError;
  if ((access & kGenericWrite) && volume.writeOpenError) return volume.writeOpenError;
  // A locked volume is its locker's alone.
  if (volume.lockedBy != 0) return kErrorAccessDenied;
  return 0;
}

bool VolumeTransfer(SimVolume& volume, const DeviceHandle& handle, bool write, std::uint64_t offset, void* buffer,
                    std::uint32_t count, std::uint32_t& done) {
  done = 0;
  if (!volume.present) return Fail(kErrorDeviceNotConnected);
  if (!volume.params.mediaPresent) return Fail(kErrorNotReady);
  if (!(handle.access & (write ? kGenericWrite : kGenericRead))) return Fail(kErrorAccessDenied);
  // Counted as soon as the access is accepted, so transfers refused below for a missing disk,
  // alignment or range are included.
  ++(write ? volume.writes : volume.reads);
  SimDisk* disk = DiskOfVolume(volume);
  if (!disk || !disk->present) return Fail(kErrorNotReady);
  const SimExtent& extent = volume.params.extents[0];
  const std::uint32_t s = disk->SectorSize();
  // The image is addressed in whole sectors, so the offset, the count and the extent's start must
  // each be a multiple of the sector size.
  if (!buffer || offset % s || count % s || extent.startingOffset % s) return Fail(kErrorInvalidParameter);
  // Testing the offset first keeps the subtraction from wrapping, and comparing count with what is
  // left avoids an overflowing offset + count.
  if (offset > extent.length || count > extent.length - offset) return Fail(kErrorSectorNotFound);
  // With 512-byte sectors, an extent at 1048576 and offset 4096 give sector 2048 + 8 = 2056 of the
  // disk.
  const std::uint64_t lba = (extent.startingOffset + offset) / s;
  const bool ok = write ? disk->image->Write(lba, buffer, count / s) : disk->image->Read(lba, buffer, count / s);
  if (!ok) return Fail(write ? kErrorIoDevice : kErrorCrc);
  done = count;
  return true;
}

bool VolumeControl(SimVolume& volume, std::uint32_t code, const std::vector<std::uint8_t>& in, std::uint8_t* out,
                   std::uint32_t outBytes, std::uint32_t& returned) {
  // Recorded before any check, so refused and unknown requests appear in the list too.
  volume.requests.push_back(code);
  const SimVolumeParams& p = volume.params;
  if (!volume.present) return Fail(kErrorDeviceNotConnected);
  switch (code) {
    case kIoctlMountdevQueryDeviceName: {
      if (p.deviceName.empty()) return Fail(kErrorInvalidFunction);
      const std::u16string name = Utf8ToUtf16(p.deviceName);
      // A 16-bit byte length, low byte first, then the UTF-16 name without a terminator: 10 units
      // make b 22 bytes long, with 20 in b[0] and 0 in b[1].
      std::vector<std::uint8_t> b(2 + 2 * name.size(), 0);
      b[0] = static_cast<std::uint8_t>(2 * name.size());
      b[1] = static_cast<std::uint8_t>((2 * name.size()) >> 8);
      for (std::size_t i = 0; i < name.size(); ++i) {
        b[2 + 2 * i] = static_cast<std::uint8_t>(name[i]);
        b[3 + 2 * i] = static_cast<std::uint8_t>(name[i] >> 8);
      }
      return AnswerBytes(out, outBytes, b, returned);
    }
    case kIoctlStorageGetDeviceNumber: {
      if (!p.deviceNumber) return Fail(kErrorInvalidFunction);
      std::vector<std::uint8_t> b(12, 0);
      Put32(b.data(), p.deviceType);
      Put32(b.data() + 4, static_cast<std::uint32_t>(*p.deviceNumber));
      return AnswerBytes(out, outBytes, b, returned);
    }
    case kIoctlVolumeGetVolumeDiskExtents:
      return DiskExtents(volume, out, outBytes, returned);
    case kIoctlDiskGetPartitionInfo:
      return p.partitionInfo ? AnswerBytes(out, outBytes, PartitionInformation(*p.partitionInfo), returned)
                             : Fail(kErrorInvalidFunction);
    case kIoctlDiskGetPartitionInfoEx:
      return p.partitionInfoEx ? AnswerBytes(out, outBytes, PartitionInformationEx(*p.partitionInfoEx), returned)
                               : Fail(kErrorInvalidFunction);
    case kIoctlDiskGetDriveGeometry:
    case kIoctlCdromGetDriveGeometry: {
      const bool cd = code == kIoctlCdromGetDriveGeometry;
      // Each of the two codes answers for its own kind of drive only: the CD code fails on a fixed
      // disk and the disk code on a CD drive.
      if (p.bytesPerSector == 0 || cd != (p.driveType == kDriveCdrom)) return Fail(kErrorInvalidFunction);
      if (!p.mediaPresent) return Fail(kErrorNotReady);
      // The first eight bytes, the cylinder count in Windows' DISK_GEOMETRY, stay zero, so the
      // disk's size cannot be worked out from this answer.
      std::vector<std::uint8_t> g(24, 0);
      Put32(g.data() + 8, p.driveType == kDriveFixed ? 12 : 11);
      Put32(g.data() + 12, 255);
      Put32(g.data() + 16, 63);
      Put32(g.data() + 20, p.bytesPerSector);
      return AnswerBytes(out, outBytes, g, returned);
    }
    default:
      (void)in;
      return Fail(kErrorInvalidFunction);
  }
}
}  // namespace detail
}  // namespace os::sim

namespace os {
std::uint32_t GetLogicalDrives() {
  sim::TheMachine();
  std::uint32_t mask = 0;
  // Bit 0 stands for A, so present volumes C and E give 4 + 16 = 20.
  for (auto& v : sim::State().volumes)
    if (v->present && v->params.letter >= 'A' && v->params.letter <= 'Z') mask |= 1u << (v->params.letter - 'A');
  return mask;
}

std::uint32_t GetDriveTypeA(const char* root) {
  const sim::SimVolume* v = sim::VolumeOfRoot(root);
  return v ? v->params.driveType : kDriveNoRootDir;
}

bool GetDiskFreeSpaceExA(const char* root, std::uint64_t* freeToCaller, std::uint64_t* totalBytes,
                         std::uint64_t* totalFree) {
  const sim::SimVolume* v = sim::VolumeOfRoot(root);
  if (!v) return sim::Fail(kErrorPathNotFound);
  if (!v->params.mediaPresent) return sim::Fail(kErrorNotReady);
  if (freeToCaller) *freeToCaller = v->params.freeBytes;
  if (totalBytes) *totalBytes = v->params.totalBytes;
  if (totalFree) *totalFree = v->params.freeBytes;
  return true;
}

bool GetVolumeInformationA(const char* root, char* label, std::uint32_t labelSize, char* fileSystem,
                           std::uint32_t fileSystemSize) {
  const sim::SimVolume* v = sim::VolumeOfRoot(root);
  if (!v) return sim::Fail(kErrorPathNotFound);
  if (!v->params.mediaPresent) return sim::Fail(kErrorNotReady);
  sim::CopyCut(v->params.label, label, labelSize);
  sim::CopyCut(v->params.fileSystem, fileSystem, fileSystemSize);
  return true;
}

std::uint32_t QueryDosDeviceA(const char* deviceName, char* target, std::uint32_t targetSize) {
  const sim::SimVolume* v = sim::VolumeOfRoot(deviceName);
  // VolumeOfRoot also accepts "X" and "X:\", so the last two tests narrow the name to exactly
  // "X:". The test of v comes first because a null name gives a null v and must not be indexed.
  if (!v || v->params.dosTarget.empty() || !deviceName[1] || deviceName[2]) {
    SetLastError(kErrorFileNotFound);
    return 0;
  }
  const std::string& t = v->params.dosTarget;
  // The target and the multi-string's closing terminator.
  const auto needed = static_cast<std::uint32_t>(t.size() + 2);
  if (!target || targetSize < needed) {
    SetLastError(kErrorInsufficientBuffer);
    return 0;
  }
  std::memcpy(target, t.c_str(), t.size() + 1);
  target[t.size() + 1] = '\0';
  return needed;
}

bool FlushFileBuffers(Handle file) {
  sim::detail::DeviceHandle* handle = sim::detail::FindDeviceHandle(file);
  // A handle that is no device's is looked up among the open files, which set their own error.
  if (!handle) return FlushSystemFile(file);
  if (sim::SimVolume* v = sim::detail::VolumeOf(*handle)) ++v->flushes;
  // A disk's handle flushes its image, whose fault map may make the write-back fail.
  if (sim::SimDisk* d = sim::detail::DiskOf(*handle); d != nullptr && d->image && !d->image->Flush())
    return sim::Fail(kErrorIoDevice);
  return true;
}
}  // namespace os
