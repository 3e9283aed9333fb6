#include "devices/nt/nt_optical.h"

#include "base/byte_order.h"
#include "common/system/os_version.h"
#include "base/path_format.h"
#include "devices/scsi/chunked_transfer.h"
#include "devices/nt/disk_ioctl_layout.h"
#include "devices/nt/nt_disk.h"
#include "devices/nt/storage_descriptor.h"
#include "os/device_io.h"
#include "os/file.h"

namespace {
os::Handle OpenDirect(const std::string& name, std::uint32_t access) {
  return os::CreateFileA(name.c_str(), access, os::kFileShareRead | os::kFileShareWrite, os::kOpenExisting, 0);
}

const char* OrNone(const std::optional<std::string>& text) { return text ? text->c_str() : nullptr; }

// The access bits of control codes a handle opened with these generic rights may send.
std::uint32_t ControlAccessOf(std::uint32_t openAccess) {
  return ((openAccess & os::kGenericRead) ? os::kFileReadAccess : 0) |
         ((openAccess & os::kGenericWrite) ? os::kFileWriteAccess : 0);
}
}  // namespace

os::Handle clNtOpticalScsi::GetHandle() { return optical ? optical->OpenHandle() : os::kInvalidHandle; }

clNtOptical::~clNtOptical() { clNtOptical::CloseDevice(); }

os::Handle clNtOptical::OpenHandle() {
  if (handle_ != os::kInvalidHandle) return handle_;
  std::string name;
  if (devicePath.empty() || !scsi || !FormatBounded(name, kDeviceNameBytes, "\\\\.\\%s", devicePath.c_str()))
    return os::kInvalidHandle;
  // Never through the raw-device proxy, which is kept for the dock's own disks: the
  // drive's own handle takes the 32-bit pass-through record.
  handleAccess_ = os::kGenericRead | os::kGenericWrite;
  handle_ = OpenDirect(name, handleAccess_);
  if (handle_ == os::kInvalidHandle && !HasVolumeAccess()) {
    handleAccess_ = os::kGenericRead;
    handle_ = OpenDirect(name, handleAccess_);
  }
  static_cast<clNtScsi*>(scsi.get())->wideLayout = false;
  return handle_;
}

bool clNtOptical::CommandsAllowed() {
  if (OpenHandle() == os::kInvalidHandle) return false;
  // Windows refuses IOCTL_SCSI_PASS_THROUGH on a handle without both rights
  // (ERROR_ACCESS_DENIED), and the read-only open is all a user may get on many systems.
  const std::uint32_t wanted = os::ControlCodeAccess(os::kIoctlScsiPassThrough);
  return (ControlAccessOf(handleAccess_) & wanted) == wanted;
}

void clNtOptical::CloseDevice() {
  if (handle_ == os::kInvalidHandle) return;
  os::CloseHandle(handle_);
  handle_ = os::kInvalidHandle;
}

void clNtOptical::UpdateDeviceNumber() {
  std::uint8_t number[device_number::kBytes] = {};
  std::uint32_t returned = 0;
  const os::Handle h = OpenHandle();
  if (h != os::kInvalidHandle &&
      os::DeviceIoControl(h, os::kIoctlStorageGetDeviceNumber, nullptr, 0, number, sizeof number, returned) &&
      returned >= sizeof number)
    deviceNumber = static_cast<std::int32_t>(le32(number, device_number::kDeviceNumber));
  CloseDevice();
}

void clNtOptical::Probe() {
  auto commands = std::make_unique<clNtOpticalScsi>(this);
  clNtOpticalScsi* ntScsi = commands.get();
  scsi = std::move(commands);
  ntScsi->QueryAddress();
  UpdateDeviceNumber();
  std::vector<std::uint8_t> answer;
  clDescriptorFacts facts;
  if (QueryStorageProperty(OpenHandle(), property_query::kStorageDeviceProperty, answer) &&
      ReadDeviceDescriptor(answer, facts)) {
    busKind = BusKindOf(facts.busType);
    descriptor = std::move(answer);
    vendor_ = facts.vendor;
    product_ = facts.product;
    revision_ = facts.revision;
  }
  ReadCapabilities();
  ReadProfiles();
  OnMediaArrived();
  CloseDevice();
}

bool clNtOptical::ReadSectors(std::uint32_t lbaLow, std::uint32_t lbaHigh, void* buffer, std::uint32_t count) {
  if (!disc) return false;
  if (count == 0) return true;
  const std::uint64_t lba = (std::uint64_t{lbaHigh} << 32) | lbaLow;
  const std::uint32_t s = disc->blockLength;
  if (lba > disc->BlockCount() || count > disc->BlockCount() - lba) return false;
  if (ChunkedTransfer(OpenHandle(), false, lba, s, buffer, count)) return true;
  CloseDevice();
  return ChunkedTransfer(OpenHandle(), false, lba, s, buffer, count);
}

const char* clNtOptical::GetVendor() { return OrNone(vendor_); }
const char* clNtOptical::GetProduct() { return OrNone(product_); }
const char* clNtOptical::GetRevision() { return OrNone(revision_); }
