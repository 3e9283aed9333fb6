#include "devices/nt/nt_drive.h"

#include <limits>

#include "base/byte_order.h"
#include "common/system/os_version.h"
#include "base/path_format.h"
#include "devices/scsi/chunked_transfer.h"
#include "devices/model/disk.h"
#include "devices/nt/disk_ioctl_layout.h"
#include "devices/nt/nt_disk.h"
#include "devices/nt/volume_ioctl_layout.h"
#include "os/device_io.h"
#include "os/file.h"
#include "os/volume.h"

namespace {
std::uint64_t JoinLba(std::uint32_t low, std::uint32_t high) { return (std::uint64_t{high} << 32) | low; }

os::Handle OpenDirect(const std::string& deviceName, std::uint32_t access) {
  return os::CreateFileA(deviceName.c_str(), access, os::kFileShareRead | os::kFileShareWrite, os::kOpenExisting, 0);
}

// A request with a fixed-size answer that must arrive whole.
bool AskFixed(os::Handle handle, std::uint32_t code, std::uint8_t* answer, std::uint32_t bytes) {
  std::uint32_t returned = 0;
  return handle != os::kInvalidHandle && os::DeviceIoControl(handle, code, nullptr, 0, answer, bytes, returned) &&
         returned >= bytes;
}

// Both are needed to place the volume; a length that is not a whole number of sectors
// loses its part sector.
bool PartitionPlacement(os::Handle volume, std::uint32_t s, std::uint64_t& start, std::uint64_t& count) {
  std::uint8_t info[partition_info_ex::kBytes] = {};
  if (AskFixed(volume, os::kIoctlDiskGetPartitionInfo, info, partition_info::kBytes)) {
    start = le64(info, partition_info::kStartingOffset) / s;
    count = le64(info, partition_info::kPartitionLength) / s;
    return true;
  }
  if (AskFixed(volume, os::kIoctlDiskGetPartitionInfoEx, info, partition_info_ex::kBytes)) {
    start = le64(info, partition_info_ex::kStartingOffset) / s;
    count = le64(info, partition_info_ex::kPartitionLength) / s;
    return true;
  }
  return false;
}

bool ExtentPlacement(os::Handle volume, std::uint32_t s, std::uint64_t& start, std::uint64_t& count) {
  const std::vector<clDiskExtent> extents = QueryDiskExtents(volume);
  if (extents.empty()) return false;
  std::uint64_t total = 0;
  for (const clDiskExtent& e : extents) {
    const std::uint64_t sectors = e.length / s;
    if (sectors > std::numeric_limits<std::uint64_t>::max() - total) return false;
    total += sectors;
  }
  start = extents.front().startingOffset / s;
  count = total;
  return true;
}
}  // namespace

os::Handle OpenVolumeByName(const char* name) {
  std::string deviceName;
  if (!name || !*name || !FormatBounded(deviceName, kDeviceNameBytes, "\\\\.\\%s", name)) return os::kInvalidHandle;
  if (HasVolumeAccess()) return OpenDirect(deviceName, os::kGenericRead | os::kGenericWrite);
  // Never through the raw-device proxy: that is kept for the dock's own disks.
  os::Handle h = OpenDirect(deviceName, os::kGenericRead | os::kGenericWrite);
  if (h == os::kInvalidHandle) h = OpenDirect(deviceName, os::kGenericRead);
  return h;
}

std::optional<std::string> QueryVolumeDeviceName(os::Handle volume) {
  if (volume == os::kInvalidHandle) return std::nullopt;
  std::vector<std::uint8_t> answer(mountdev_name::kAnswerBytes, 0);
  std::uint32_t returned = 0;
  if (!os::DeviceIoControl(volume, os::kIoctlMountdevQueryDeviceName, nullptr, 0, answer.data(),
                           static_cast<std::uint32_t>(answer.size()), returned))
    return std::nullopt;
  answer.resize(std::min<std::size_t>(returned, answer.size()));
  return ReadMountdevName(answer);
}

std::vector<clDiskExtent> QueryDiskExtents(os::Handle volume) {
  if (volume == os::kInvalidHandle) return {};
  std::vector<std::uint8_t> answer(disk_extents::kFirstRequestBytes, 0);
  std::uint32_t returned = 0;
  bool ok = os::DeviceIoControl(volume, os::kIoctlVolumeGetVolumeDiskExtents, nullptr, 0, answer.data(),
                                static_cast<std::uint32_t>(answer.size()), returned);
  if (!ok && os::LastError() == os::kErrorMoreData) {
    const std::uint32_t announced = AnnouncedExtentCount(answer);
    if (announced == 0 || announced > kMaxDiskExtents) return {};
    answer.assign(std::size_t{announced} * disk_extents::kBytesPerExtentAsked, 0);
    returned = 0;
    ok = os::DeviceIoControl(volume, os::kIoctlVolumeGetVolumeDiskExtents, nullptr, 0, answer.data(),
                             static_cast<std::uint32_t>(answer.size()), returned);
  }
  if (!ok) return {};
  answer.resize(std::min<std::size_t>(returned, answer.size()));
  return ReadDiskExtents(answer);
}

clNtDrive::~clNtDrive() { clNtDrive::CloseDevice(); }

os::Handle clNtDrive::OpenVolume() {
  if (handle_ != os::kInvalidHandle) return handle_;
  // A removable drive's letter may already name the next medium's volume; its interface
  // path names this one.
  const bool byPath = letter == 0 || driveType == DriveType::Removable;
  char name[3] = {letter, ':', '\0'};
  const char* opened = byPath ? (devicePath.empty() ? nullptr : devicePath.c_str()) : name;
  if (!opened) return os::kInvalidHandle;
  handle_ = OpenVolumeByName(opened);
  return handle_;
}

void clNtDrive::CloseDevice() {
  if (handle_ == os::kInvalidHandle) return;
  os::CloseHandle(handle_);
  handle_ = os::kInvalidHandle;
}

void clNtDrive::Probe() {
  clWinDrive::Probe();
  if (driveType == DriveType::Removable) return;
  if (std::optional<std::string> name = QueryVolumeDeviceName(OpenVolume())) volumeDeviceName = *name;
  CloseDevice();
}

clDisk* clNtDrive::GetDisk() {
  clDisk* disk = clDrive::GetDisk();
  return disk && GetDiskNumber() != -1 ? disk : nullptr;
}

std::int32_t clNtDrive::DeviceNumberOfType(std::uint32_t deviceType, bool extentsFallback) {
  if (IsFloppyLetter()) return -1;
  const os::Handle volume = OpenVolume();
  std::int32_t answer = -1;
  std::uint8_t number[device_number::kBytes] = {};
  if (AskFixed(volume, os::kIoctlStorageGetDeviceNumber, number, sizeof number)) {
    const auto n = static_cast<std::int32_t>(le32(number, device_number::kDeviceNumber));
    if (le32(number, device_number::kDeviceType) == deviceType && n != -1) answer = n;
  } else if (extentsFallback) {
    const std::vector<clDiskExtent> extents = QueryDiskExtents(volume);
    // Disk numbers are small; one that does not fit is no disk of ours.
    if (!extents.empty() && extents.front().diskNumber <= static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max()))
      answer = static_cast<std::int32_t>(extents.front().diskNumber);
  }
  CloseDevice();
  return answer;
}

std::int32_t clNtDrive::GetDiskNumber() { return DeviceNumberOfType(os::kFileDeviceDisk, true); }
std::int32_t clNtDrive::GetCdromNumber() { return DeviceNumberOfType(os::kFileDeviceCdRom, false); }

std::uint32_t clNtDrive::GetSectorSize() {
  if (sectorSize != 0) return sectorSize;
  std::uint32_t code = 0;
  if (IsDiskType()) {
    if (parent && parent->kind == DeviceKind::Disk) {
      const std::uint32_t s = static_cast<clDisk*>(parent)->GetSectorSize();
      if (s != 0) return sectorSize = s;
    }
    code = os::kIoctlDiskGetDriveGeometry;
  } else if (driveType == DriveType::Cdrom) {
    code = os::kIoctlCdromGetDriveGeometry;
  } else {
    return sectorSize = 512;
  }
  std::uint8_t g[disk_geometry::kBytes] = {};
  const bool ok = AskFixed(OpenVolume(), code, g, sizeof g);
  CloseDevice();
  if (!ok) return 0;
  sectorSize = le32(g, disk_geometry::kBytesPerSector);
  return sectorSize;
}

bool clNtDrive::QueryVolumeHeads(std::uint32_t& heads) {
  std::uint8_t g[disk_geometry::kBytes] = {};
  const bool ok = AskFixed(OpenVolume(), os::kIoctlDiskGetDriveGeometry, g, sizeof g);
  CloseDevice();
  if (ok) heads = le32(g, disk_geometry::kTracksPerCylinder);
  return ok;
}

void clNtDrive::MeasurePlacement() {
  if (startSector != kUnknownSector || sectorCountMeasured != kUnknownSector) return;
  const std::uint32_t s = GetSectorSize();
  if (s == 0) return;
  const os::Handle volume = OpenVolume();
  std::uint64_t start = 0, count = 0;
  if (volume != os::kInvalidHandle &&
      (PartitionPlacement(volume, s, start, count) ||
       (driveType == DriveType::Fixed && ExtentPlacement(volume, s, start, count)))) {
    startSector = start;
    sectorCountMeasured = count;
  }
  CloseDevice();
}

std::uint64_t clNtDrive::GetStartSector() {
  // Floppy drives would be spun up for nothing.
  if (IsFloppyLetter()) return kUnknownSector;
  MeasurePlacement();
  return startSector;
}

std::uint64_t clNtDrive::GetSectorCount() {
  if (IsFloppyLetter()) return kFloppySectors;
  MeasurePlacement();
  return sectorCountMeasured == kUnknownSector ? 0 : sectorCountMeasured;
}

bool clNtDrive::ReadSectors(std::uint32_t lbaLow, std::uint32_t lbaHigh, void* buffer, std::uint32_t count) {
  if (count == 0) return true;
  const std::uint32_t s = GetSectorSize();
  if (s == 0) return false;
  const std::uint64_t lba = JoinLba(lbaLow, lbaHigh);
  if (ChunkedTransfer(OpenVolume(), false, lba, s, buffer, count)) return true;
  CloseDevice();
  if (ChunkedTransfer(OpenVolume(), false, lba, s, buffer, count)) return true;
  CloseDevice();
  return false;
}

bool clNtDrive::WriteSectors(std::uint32_t lbaLow, std::uint32_t lbaHigh, const void* buffer, std::uint32_t count) {
  if (count == 0) return true;
  const std::uint32_t s = GetSectorSize();
  if (s == 0) return false;
  const std::uint64_t lba = JoinLba(lbaLow, lbaHigh);
  // The transfer only reads from the buffer when writing.
  void* data = const_cast<void*>(buffer);
  if (ChunkedTransfer(OpenVolume(), true, lba, s, data, count)) return true;
  CloseDevice();
  return ChunkedTransfer(OpenVolume(), true, lba, s, data, count);
}

void clNtDrive::Flush() {
  const os::Handle volume = OpenVolume();
  if (volume != os::kInvalidHandle) os::FlushFileBuffers(volume);
}
