#include "devices/nt/nt_disk.h"

#include "base/byte_order.h"
#include "common/system/config_manager.h"
#include "common/system/os_version.h"
#include "base/path_format.h"
#include "devices/scsi/chunked_transfer.h"
#include "devices/dock/dock_usb_identity.h"
#include "devices/nt/disk_ioctl_layout.h"
#include "devices/nt/drive_layout_request.h"
#include "devices/nt/nt_ata.h"
#include "devices/nt/nt_scsi.h"
#include "devices/nt/proxy_driver.h"
#include "devices/scsi/scsi_cdb.h"
#include "devices/nt/storage_descriptor.h"
#include "os/device_io.h"
#include "os/file.h"
#include "os/volume.h"

namespace {
std::uint64_t JoinLba(std::uint32_t low, std::uint32_t high) { return (std::uint64_t{high} << 32) | low; }

bool DeviceName(const char* devicePath, std::string& name) {
  return devicePath && *devicePath && FormatBounded(name, kDeviceNameBytes, "\\\\.\\%s", devicePath);
}

os::Handle OpenDirect(const char* devicePath, std::uint32_t access) {
  std::string name;
  if (!DeviceName(devicePath, name)) {
    os::SetLastError(os::kErrorInvalidName);
    return os::kInvalidHandle;
  }
  return os::CreateFileA(name.c_str(), access, os::kFileShareRead | os::kFileShareWrite, os::kOpenExisting, 0);
}

// A request with a fixed-size answer that must arrive whole.
bool AskFixed(os::Handle handle, std::uint32_t code, std::uint8_t* answer, std::uint32_t bytes) {
  std::uint32_t returned = 0;
  return handle != os::kInvalidHandle && os::DeviceIoControl(handle, code, nullptr, 0, answer, bytes, returned) &&
         returned >= bytes;
}

const char* OrNone(const std::optional<std::string>& text) { return text ? text->c_str() : nullptr; }
}  // namespace

bool PassesOpenTest(const char* devicePath) {
  os::Handle h = OpenDirect(devicePath, os::kGenericRead | os::kGenericWrite);
  if (h == os::kInvalidHandle) h = OpenDirect(devicePath, os::kGenericRead);
  if (h != os::kInvalidHandle) {
    os::CloseHandle(h);
    return true;
  }
  // Only an administrator may open a disk; for anyone else a refusal still means it is there.
  return os::LastError() == os::kErrorAccessDenied;
}

clNtDisk::~clNtDisk() { clNtDisk::CloseDevice(); }

os::Handle clNtDisk::OpenHandle() {
  if (handle_ != os::kInvalidHandle) return handle_;
  if (devicePath.empty()) return os::kInvalidHandle;
  handle_ = openThroughProxy ? OpenThroughProxy(devicePath.c_str())
                             : OpenDirect(devicePath.c_str(), os::kGenericRead | os::kGenericWrite);
  return handle_;
}

void clNtDisk::CloseDevice() {
  if (handle_ == os::kInvalidHandle) return;
  os::CloseHandle(handle_);
  handle_ = os::kInvalidHandle;
}

void clNtDisk::Probe() {
  auto ntScsi = std::make_unique<clNtDiskScsi>(this);
  clNtDiskScsi* commands = ntScsi.get();
  scsi = std::move(ntScsi);
  openThroughProxy = !HasVolumeAccess() && HangsOnDockUsbNode(devInst);
  // The proxy passes requests on untranslated: on 64-bit Windows they must already be in
  // the 64-bit record.
  commands->wideLayout = openThroughProxy && Is64BitWindows();
  commands->QueryAddress();
  OpenHandle();
  UpdateDeviceNumber();

  std::vector<std::uint8_t> answer;
  clDescriptorFacts facts;
  if (QueryStorageProperty(OpenHandle(), property_query::kStorageDeviceProperty, answer) &&
      ReadDeviceDescriptor(answer, facts)) {
    removableMedia = facts.removableMedia;
    busKind = BusKindOf(facts.busType);
    std::unique_ptr<clNtAta> commandsAta;
    if (busKind == BusKind::Scsi) commandsAta = std::make_unique<clNtScsiAta>();
    if (busKind == BusKind::Ata) commandsAta = std::make_unique<clNtIdeAta>();
    if (commandsAta) {
      commandsAta->Bind(this);
      if (!commandsAta->IdentifyDrive()) commandsAta.reset();
    }
    ata = std::move(commandsAta);
    descriptor_ = std::move(answer);
    vendor_ = facts.vendor;
    product_ = facts.product;
    revision_ = facts.revision;
  }
  writeProtected = !IsWritable();
  CloseDevice();
}

void clNtDisk::SetProxyAccess(bool wanted) {
  const bool proxy = wanted && !HasVolumeAccess();
  if (proxy == openThroughProxy) return;
  CloseDevice();
  openThroughProxy = proxy;
  if (auto* commands = dynamic_cast<clNtScsi*>(scsi.get())) commands->wideLayout = proxy && Is64BitWindows();
}

bool clNtDisk::IsWritable() {
  const os::Handle h = OpenHandle();
  std::uint32_t returned = 0;
  return h != os::kInvalidHandle && os::DeviceIoControl(h, os::kIoctlDiskIsWritable, nullptr, 0, nullptr, 0, returned);
}

void clNtDisk::UpdateDeviceNumber() {
  CloseDevice();
  std::uint8_t number[device_number::kBytes] = {};
  if (AskFixed(OpenHandle(), os::kIoctlStorageGetDeviceNumber, number, sizeof number))
    deviceNumber = static_cast<std::int32_t>(le32(number, device_number::kDeviceNumber));
  CloseDevice();
}

void clNtDisk::CheckPresent() {
  bool present;
  if (!devicePath.empty()) {
    present = PassesOpenTest(devicePath.c_str());
  } else {
    // Nothing to open: the disk stays while the device tree still has its node (asking
    // the path again would add and drop it on every refresh).
    std::uint32_t length = 0;
    const os::ConfigRet result = CmGetDeviceIdSize(length, devInst);
    present = devInst != 0 && (result == os::kCrSuccess || result == os::kCrNotBound);
  }
  if (!present) SetRemoved(true);
}

void clNtDisk::RefreshMedia() {
  if (!removableMedia) return;
  OpenHandle();
  sectorCount = 0;
  tracksPerCylinder = 0;
  sectorsPerTrack = 0;
  bytesPerSector = 0;
  writeProtected = !IsWritable();
  CloseDevice();
}

const char* clNtDisk::GetVendor() { return OrNone(vendor_); }
const char* clNtDisk::GetProduct() { return OrNone(product_); }
const char* clNtDisk::GetRevision() { return OrNone(revision_); }

std::uint32_t clNtDisk::GetSectorSize() {
  if (bytesPerSector != 0) return bytesPerSector;
  std::uint32_t lastLba = 0, blockLength = 0;
  if (scsi && scsi->ReadCapacity10(lastLba, blockLength) && blockLength != 0) {
    bytesPerSector = blockLength;
  } else {
    std::uint8_t g[disk_geometry::kBytes] = {};
    if (!AskFixed(OpenHandle(), os::kIoctlDiskGetDriveGeometry, g, sizeof g)) {
      CloseDevice();
      return kDefaultSectorSize;
    }
    // Kept as the device says, 0 included: every transfer then fails instead of guessing.
    bytesPerSector = le32(g, disk_geometry::kBytesPerSector);
  }
  CloseDevice();
  return bytesPerSector;
}

bool clNtDisk::GetGeometry(std::uint32_t& tracksPerCylinderOut, std::uint32_t& sectorsPerTrackOut) {
  if (tracksPerCylinder == 0 || sectorsPerTrack == 0) {
    std::uint8_t g[disk_geometry::kBytes] = {};
    const bool ok = AskFixed(OpenHandle(), os::kIoctlDiskGetDriveGeometry, g, sizeof g);
    const std::uint32_t bps = le32(g, disk_geometry::kBytesPerSector);
    const std::uint32_t tpc = le32(g, disk_geometry::kTracksPerCylinder);
    const std::uint32_t spt = le32(g, disk_geometry::kSectorsPerTrack);
    if (!ok || bps == 0 || bps % 512 != 0 || tpc == 0 || spt == 0) {
      CloseDevice();
      return false;
    }
    tracksPerCylinder = tpc;
    sectorsPerTrack = spt;
    if (bytesPerSector != 0) bytesPerSector = bps;
    CloseDevice();
  }
  tracksPerCylinderOut = tracksPerCylinder;
  sectorsPerTrackOut = sectorsPerTrack;
  return true;
}

std::uint64_t clNtDisk::GetSectorCount() {
  if (sectorCount != 0) return sectorCount;
  if (!scsi) return 0;
  std::uint64_t count = 0;
  std::uint8_t length[length_info::kBytes] = {};
  if (AskFixed(OpenHandle(), os::kIoctlDiskGetLengthInfo, length, sizeof length)) {
    const std::uint32_t s = GetSectorSize();
    count = s ? le64(length, length_info::kLength) / s : 0;
  } else {
    std::uint32_t lastLba = 0, blockLength = 0;
    if (!scsi->ReadCapacity10(lastLba, blockLength)) {
      CloseDevice();
      return 0;
    }
    // The largest answer means the device is too large to tell its size this way.
    count = lastLba == cdb::kCapacityTooLarge ? 0 : std::uint64_t{lastLba} + 1;
    if (blockLength != 0) bytesPerSector = blockLength;
  }
  CloseDevice();
  sectorCount = count;
  return sectorCount;
}

bool clNtDisk::Transfer(bool write, std::uint64_t lba, std::uint32_t sectorSize, void* buffer, std::uint32_t count) {
  return ChunkedTransfer(OpenHandle(), write, lba, sectorSize, buffer, count);
}

bool clNtDisk::ReadSectors(std::uint32_t lbaLow, std::uint32_t lbaHigh, void* buffer, std::uint32_t count) {
  if (count == 0) return true;
  const std::uint32_t s = GetSectorSize();
  if (s == 0) return false;
  const std::uint64_t lba = JoinLba(lbaLow, lbaHigh);
  if (Transfer(false, lba, s, buffer, count)) return true;
  CloseDevice();
  return Transfer(false, lba, s, buffer, count);
}

bool clNtDisk::WriteSectors(std::uint32_t lbaLow, std::uint32_t lbaHigh, const void* buffer, std::uint32_t count) {
  if (count == 0) return true;
  const std::uint32_t s = GetSectorSize();
  if (s == 0) return false;
  const std::uint64_t lba = JoinLba(lbaLow, lbaHigh);
  // The transfer only reads from the buffer when writing.
  void* data = const_cast<void*>(buffer);
  if (Transfer(true, lba, s, data, count)) return true;
  for (std::uint32_t attempt = 0; attempt < kWriteRetries; ++attempt) {
    CloseDevice();
    RetrySleep(retryWait, kWriteRetryPauseMs);
    if (Transfer(true, lba, s, data, count)) return true;
  }
  return false;
}

bool clNtDisk::Flush() {
  const os::Handle h = OpenHandle();
  if (h == os::kInvalidHandle) return false;
  if (os::FlushFileBuffers(h)) return true;
  // A device that has no flush request (the proxy driver's, for one) holds no cache of
  // ours: its writes were final when they were accepted.
  const std::uint32_t error = os::LastError();
  return error == os::kErrorInvalidFunction || error == os::kErrorNotSupported;
}

bool clNtDisk::SetLayout(const std::vector<std::uint8_t>& request) {
  const os::Handle h = OpenHandle();
  if (h == os::kInvalidHandle || request.empty()) return false;
  std::uint32_t returned = 0;
  return os::DeviceIoControl(h, os::kIoctlDiskSetDriveLayout, request.data(),
                             static_cast<std::uint32_t>(request.size()), nullptr, 0, returned);
}

bool clNtDisk::ClearDriveLayout(std::uint32_t signature) { return SetLayout(BuildClearLayoutRequest(signature)); }

bool clNtDisk::WriteDriveLayout(std::uint32_t signature, const std::uint8_t* entries, std::uint32_t entryCount,
                                std::uint32_t bytesPerSectorOfEntries) {
  if (!entries || entryCount == 0 || entryCount > kMaxLayoutEntries) return false;
  const std::span<const std::uint8_t> table(entries, std::size_t{entryCount} * kMbrEntryBytes);
  return SetLayout(BuildDriveLayoutRequest(signature, table, entryCount, bytesPerSectorOfEntries));
}

bool clNtDisk::DismountVolumes(std::string& refused) {
  volumeLocks_.retryWait = retryWait;
  return volumeLocks_.Hold(deviceNumber, openThroughProxy, refused);
}

void clNtDisk::ReleaseVolumes() { volumeLocks_.Release(); }
