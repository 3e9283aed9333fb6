// The simulated machine's disks: their registry, device handles (direct and through the
// proxy driver) and the positioned transfers on them.
#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>

#include "os/device_io.h"
#include "os/file.h"
#include "os/sim/sim_detail.h"
#include "os/sim/sim_devices.h"
#include "os/sim/devices/control_access.h"
#include "os/sim/devices/sim_disk_detail.h"
#include "os/sim/devices/sim_usb_detail.h"

namespace os::sim {
namespace {
using detail::Fail;
using detail::Upper;
constexpr std::uint32_t kCmDrpFriendlyName = 0x0D;
constexpr char kProxyName[] = "ZARARORA";

struct DiskState {
  std::vector<std::unique_ptr<SimDisk>> disks;
  std::map<os::Handle, detail::DeviceHandle> handles;
  std::vector<OpenRecord> opens;
  bool proxyInstalled = true;
  ProxyPassThrough proxyPassThrough = ProxyPassThrough::kOwnRequest;
  bool setupApiFails = false;
};

DiskState& State() {
  static DiskState state;
  return state;
}

os::Handle NewDeviceHandle(const detail::DeviceHandle& handle) {
  const os::Handle number = detail::NewHandle();
  State().handles[number] = handle;
  return number;
}

// The part of "\\.\NAME" after the prefix; empty when path is not a device path.
std::string DeviceName(const char* path) {
  if (!path || std::strncmp(path, "\\\\.\\", 4) != 0) return {};
  const std::string name(path + 4);
  const auto isLetter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  // "\\.\C:" is a volume: a simulated one opens here, any other in the file area.
  if (name.size() == 2 && isLetter(name[0]) && name[1] == ':' && !detail::PresentVolumeByName(name)) return {};
  return name;
}

bool Transfer(bool write, os::Handle file, std::uint64_t offset, void* buffer, std::uint32_t count,
              std::uint32_t& done) {
  done = 0;
  detail::DeviceHandle* handle = detail::FindDeviceHandle(file);
  if (SimVolume* volume = handle ? detail::VolumeOf(*handle) : nullptr)
    return detail::VolumeTransfer(*volume, *handle, write, offset, buffer, count, done);
  SimDisk* disk = handle ? detail::DiskOf(*handle) : nullptr;
  if (!disk) return Fail(handle ? kErrorInvalidFunction : kErrorInvalidHandle);
  TransferRecord record{write, offset, count, false, 0, 0};
  const auto finish = [&](bool ok, std::uint32_t error) {
    record.ok = ok;
    record.done = done;
    record.error = ok ? 0 : error;
    disk->transfers.push_back(record);
    if (!ok) os::SetLastError(error);
    return ok;
  };
  if (!disk->present || disk->image->IsRemoved()) return finish(false, kErrorDeviceNotConnected);
  if (!(handle->access & (write ? kGenericWrite : kGenericRead))) return finish(false, kErrorAccessDenied);
  if (write && !disk->params.writable) return finish(false, kErrorWriteProtect);
  // Refused by the system above the device: nothing of the script is used up.
  if (write && detail::RawWriteRefused(*disk, offset, count)) return finish(false, kErrorAccessDenied);
  // A short transfer moves the whole sectors of what it reports.
  std::optional<std::uint32_t> shortBytes;
  if (!disk->transferScript.empty()) {
    const TransferFault fault = disk->transferScript.front();
    disk->transferScript.pop_front();
    if (fault.kind == TransferFault::kError) return finish(false, fault.error);
    // The system's exception guard answers what the exception was.
    if (fault.kind == TransferFault::kException) return finish(false, kStatusAccessViolation);
    shortBytes = std::min(fault.bytes, count);
  }
  if (disk->transferHandler) {
    std::uint32_t error = 0;
    if (!disk->transferHandler(write, offset, buffer, count, error)) return finish(false, error);
    done = count;
    return finish(true, 0);
  }
  const std::uint32_t s = disk->SectorSize();
  if (offset % s != 0 || count % s != 0 || !buffer) return finish(false, kErrorInvalidParameter);
  const std::uint64_t lba = offset / s;
  std::uint32_t sectors = count / s;
  const std::uint32_t limit = disk->image->Faults().maxTransferSectors;
  if (limit != 0 && sectors > limit) return finish(false, kErrorNoSystemResources);
  if (lba > disk->image->GetSectorCount() || sectors > disk->image->GetSectorCount() - lba)
    return finish(false, kErrorSectorNotFound);
  if (shortBytes) sectors = *shortBytes / s;
  const bool ok = write ? disk->image->Write(lba, buffer, sectors) : disk->image->Read(lba, buffer, sectors);
  if (!ok) return finish(false, write ? kErrorIoDevice : kErrorCrc);
  done = shortBytes ? *shortBytes : count;
  return finish(true, 0);
}
}  // namespace

std::string SimDisk::DevicePath() const {
  return detail::StoredInterfacePath(params.interfacePath);
}

SimDisk& AddSimDisk(const SimDiskParams& params, std::unique_ptr<clImageDisk> image) {
  auto disk = std::make_unique<SimDisk>();
  disk->params = params;
  disk->image = std::move(image);
  disk->node = AddDevNode(params.parent ? params.parent : RootDevNode(), params.deviceId);
  if (!params.friendlyName.empty()) SetDevNodeString(disk->node, kCmDrpFriendlyName, params.friendlyName);
  if (!params.driverKey.empty()) SetDevNodeString(disk->node, os::kCmDrpDriver, params.driverKey);
  State().disks.push_back(std::move(disk));
  return *State().disks.back();
}

std::size_t SimDiskCount() { return State().disks.size(); }
SimDisk& SimDiskAt(std::size_t index) { return *State().disks.at(index); }

void VanishSimDisk(SimDisk& disk) {
  disk.present = false;
  RemoveDevNode(disk.node);
}

void SetProxyDriverInstalled(bool installed) { State().proxyInstalled = installed; }
void SetProxyPassThrough(ProxyPassThrough kind) { State().proxyPassThrough = kind; }
void SetSetupApiFails(bool fails) { State().setupApiFails = fails; }
const std::vector<OpenRecord>& DeviceOpens() { return State().opens; }
std::size_t OpenDeviceHandles() { return State().handles.size(); }

namespace detail {
void ResetDisks() { State() = DiskState{}; }

bool SetupApiFails() { return State().setupApiFails; }

DeviceHandle* FindDeviceHandle(os::Handle handle) {
  auto it = State().handles.find(handle);
  return it == State().handles.end() ? nullptr : &it->second;
}

SimDisk* DiskOf(const DeviceHandle& handle) {
  return handle.disk < State().disks.size() ? State().disks[handle.disk].get() : nullptr;
}

SimDisk* PresentDiskByPath(const std::string& devicePath, std::size_t* index) {
  const std::string wanted = Upper(devicePath);
  for (std::size_t i = 0; i < State().disks.size(); ++i) {
    SimDisk& disk = *State().disks[i];
    if (!disk.present || !AnswersToPath(disk.params.withoutInterface, disk.DevicePath(),
                                        disk.params.moreInterfacePaths, wanted))
      continue;
    if (index) *index = i;
    return &disk;
  }
  return nullptr;
}

bool ExpectsWidePassThrough(const DeviceHandle& handle) {
  return handle.proxy && IsWow64() && State().proxyPassThrough == ProxyPassThrough::kOwnRequest;
}
bool RefusesPassThrough(const DeviceHandle& handle) {
  return handle.proxy && State().proxyPassThrough == ProxyPassThrough::kRefuses;
}
bool ProxyInstalled() { return State().proxyInstalled; }

std::uint32_t OpenFailure(SimDisk& disk) {
  if (disk.failOpens > 0) {
    --disk.failOpens;
    return kErrorSharingViolation;
  }
  return disk.openError;
}

bool OpenDevicePath(const char* path, std::uint32_t access, std::uint32_t share, std::uint32_t flags,
                    os::Handle& handle) {
  const std::string name = DeviceName(path);
  if (name.empty()) return false;
  TheMachine();
  handle = kInvalidHandle;
  DiskState& s = State();
  s.opens.push_back(OpenRecord{path, access, false});
  const auto failed = [&](std::uint32_t error) {
    os::SetLastError(error);
    return true;
  };
  if (Upper(name) == kProxyName) {
    if (!s.proxyInstalled) return failed(kErrorFileNotFound);
    handle = NewDeviceHandle(DeviceHandle{kNoDisk, true, access, {}});
  } else if (OpenUsbName(name)) {
    handle = NewDeviceHandle(DeviceHandle{kNoDisk, false, access, name});
  } else if (std::size_t at = 0; SimHid* hid = PresentHidByPath(name, &at)) {
    if (hid->params.openError) return failed(hid->params.openError);
    ++hid->opens;
    hid->openAccess.push_back(access);
    hid->openFlags.push_back(flags);
    DeviceHandle device{kNoDisk, false, access, {}};
    device.hid = at;
    handle = NewDeviceHandle(device);
  } else if (std::size_t at = 0; SimVolume* volume = PresentVolumeByName(name, &at)) {
    volume->openNames.push_back(path);
    // Anyone may read a volume; only an administrator may write to it.
    if (!TheMachine().administrator && (access & kGenericWrite)) return failed(kErrorAccessDenied);
    if (const std::uint32_t error = VolumeOpenFailure(*volume, access)) return failed(error);
    ++volume->opens;
    volume->openAccess.push_back(access);
    DeviceHandle device{kNoDisk, false, access, {}};
    device.volume = at;
    handle = NewDeviceHandle(device);
  } else {
    std::size_t index = 0;
    SimDisk* disk = PresentDiskByPath(name, &index);
    if (!disk) return failed(kErrorFileNotFound);
    // Only an administrator opens a disk (a device that lets users read aside); the proxy
    // is there for everyone else.
    const bool readOnly = (access & kGenericWrite) == 0;
    if (!TheMachine().administrator && !(readOnly && disk->params.usersMayRead)) return failed(kErrorAccessDenied);
    if (const std::uint32_t error = OpenFailure(*disk)) return failed(error);
    ++disk->opens;
    handle = NewDeviceHandle(DeviceHandle{index, false, access, {}});
  }
  s.opens.back().ok = true;
  os::SetLastError(kErrorSuccess);
  return true;
}

std::size_t UsbHandleCount() {
  return static_cast<std::size_t>(std::count_if(State().handles.begin(), State().handles.end(),
                                                [](const auto& h) { return !h.second.usbName.empty(); }));
}

bool CloseDeviceHandle(os::Handle handle) {
  auto it = State().handles.find(handle);
  if (it == State().handles.end()) return false;
  if (SimDisk* disk = DiskOf(it->second)) ++disk->closes;
  if (SimVolume* volume = VolumeOf(it->second)) ++volume->closes;
  if (SimHid* hid = HidOf(it->second)) ++hid->closes;
  ReleaseVolumeLocks(handle);
  State().handles.erase(it);
  return true;
}
}  // namespace detail
}  // namespace os::sim

namespace os {
bool ReadFileAt(Handle file, std::uint64_t offset, void* buffer, std::uint32_t count, std::uint32_t& done) {
  return sim::Transfer(false, file, offset, buffer, count, done);
}

bool WriteFileAt(Handle file, std::uint64_t offset, const void* buffer, std::uint32_t count, std::uint32_t& done) {
  // Transfer only reads from the buffer when writing.
  return sim::Transfer(true, file, offset, const_cast<void*>(buffer), count, done);
}

bool DeviceIoControl(Handle device, std::uint32_t code, const void* in, std::uint32_t inBytes, void* out,
                     std::uint32_t outBytes, std::uint32_t& returned) {
  returned = 0;
  sim::detail::DeviceHandle* handle = sim::detail::FindDeviceHandle(device);
  if (!handle) return sim::Fail(kErrorInvalidHandle);
  if ((inBytes && !in) || (outBytes && !out)) return sim::Fail(kErrorInvalidUserBuffer);
  // The system copies the input first, so in and out may share a buffer.
  const auto* bytes = static_cast<const std::uint8_t*>(in);
  const std::vector<std::uint8_t> input(bytes, bytes + inBytes);
  if (!sim::detail::HandleGrantsControl(handle->access, code)) {
    // Refused before any driver sees it; the disk still notes what the program sent.
    if (sim::SimDisk* disk = sim::detail::DiskOf(*handle))
      disk->requests.push_back(sim::ControlRecord{code, input, outBytes, handle->proxy, false});
    return sim::Fail(kErrorAccessDenied);
  }
  if (sim::SimVolume* volume = sim::detail::VolumeOf(*handle)) {
    if (sim::detail::IsMountRequest(code)) return sim::detail::VolumeMountControl(*volume, device, *handle, code);
    return sim::detail::VolumeControl(*volume, code, input, static_cast<std::uint8_t*>(out), outBytes, returned);
  }
  sim::SimDisk* disk = sim::detail::DiskOf(*handle);
  if (!handle->usbName.empty())
    return sim::detail::UsbControl(handle->usbName, code, input, static_cast<std::uint8_t*>(out), outBytes, returned);
  if (!disk) return sim::detail::ProxyControl(*handle, code, input);
  sim::ControlRecord record{code, input, outBytes, handle->proxy, false};
  bool ok = false;
  if (!disk->present) {
    SetLastError(kErrorDeviceNotConnected);
  } else if (auto failing = disk->failingRequests.find(code); failing != disk->failingRequests.end()) {
    SetLastError(failing->second);
  } else {
    ok = sim::detail::DiskControl(*disk, *handle, code, input, static_cast<std::uint8_t*>(out), outBytes, returned);
  }
  record.ok = ok;
  disk->requests.push_back(std::move(record));
  return ok;
}
}  // namespace os
