// The simulated machine's HID devices and its HID library.
#include <cstring>
#include <map>
#include <memory>

#include "os/sim/sim_detail.h"
#include "os/sim/sim_devices.h"
#include "os/sim/devices/sim_disk_detail.h"
#include "os/device_io.h"
#include "os/system_info.h"

namespace os::sim {
namespace {
using detail::Fail;
using detail::Upper;
struct HidState {
  std::vector<std::unique_ptr<SimHid>> devices;
  SimHidLibrary library;
  // Preparsed data handed out: its number -> the device index.
  std::map<std::uintptr_t, std::size_t> preparsed;
  std::uintptr_t nextPreparsed = 0x1000;
};

HidState& State() {
  static HidState state;
  return state;
}

// The entry may be called: the library is loaded and has it.
bool Callable(os::HidEntry entry) {
  if (!os::IsHidEntryBound(entry)) return Fail(os::kErrorCallNotImplemented);
  return true;
}

SimHid* HidOfHandle(os::Handle handle) {
  detail::DeviceHandle* device = detail::FindDeviceHandle(handle);
  SimHid* hid = device ? detail::HidOf(*device) : nullptr;
  if (!hid) os::SetLastError(os::kErrorInvalidHandle);
  return hid;
}
}  // namespace

std::string SimHid::DevicePath() const {
  return detail::StoredInterfacePath(params.interfacePath);
}

SimHid& AddSimHid(const SimHidParams& params) {
  TheMachine();
  auto hid = std::make_unique<SimHid>();
  hid->params = params;
  hid->node = AddDevNode(params.parent ? params.parent : RootDevNode(), params.deviceId);
  if (!params.description.empty()) SetDevNodeString(hid->node, os::kCmDrpDeviceDesc, params.description);
  if (!params.driverKey.empty()) SetDevNodeString(hid->node, os::kCmDrpDriver, params.driverKey);
  State().devices.push_back(std::move(hid));
  return *State().devices.back();
}

std::size_t SimHidCount() { return State().devices.size(); }
SimHid& SimHidAt(std::size_t index) { return *State().devices.at(index); }

void VanishSimHid(SimHid& hid) {
  hid.present = false;
  RemoveDevNode(hid.node);
}

SimHidLibrary& TheHidLibrary() { return State().library; }

namespace detail {
void ResetHid() { State() = HidState{}; }

SimHid* PresentHidByPath(const std::string& devicePath, std::size_t* index) {
  const std::string wanted = Upper(devicePath);
  for (std::size_t i = 0; i < State().devices.size(); ++i) {
    SimHid& hid = *State().devices[i];
    if (!hid.present || hid.params.interfacePath.empty() || hid.DevicePath() != wanted) continue;
    if (index) *index = i;
    return &hid;
  }
  return nullptr;
}

SimHid* HidOf(const DeviceHandle& handle) {
  return handle.hid < State().devices.size() ? State().devices[handle.hid].get() : nullptr;
}
}  // namespace detail
}  // namespace os::sim

namespace os {
bool BindHidLibrary() {
  sim::TheMachine();
  sim::SimHidLibrary& library = sim::State().library;
  if (library.loaded) return true;
  std::string folder;
  if (GetSystemDirectoryA(folder) == 0) return false;
  const std::string path = folder + "\\HID.DLL";
  library.loadedPaths.push_back(path);
  if (!library.installed) return sim::Fail(kErrorModNotFound);
  ++library.loads;
  library.loaded = true;
  return true;
}

void UnbindHidLibrary() {
  sim::SimHidLibrary& library = sim::State().library;
  if (!library.loaded) return;
  library.loaded = false;
  ++library.frees;
}

bool IsHidEntryBound(HidEntry entry) {
  const sim::SimHidLibrary& library = sim::State().library;
  const char* name = HidEntryName(entry);
  return library.loaded && name && !library.missingEntries.count(name);
}

bool HidD_GetHidGuid(Guid& guid) {
  if (!sim::Callable(HidEntry::GetHidGuid)) return false;
  guid = sim::kSimHidGuid;
  return true;
}

bool HidD_GetAttributes(Handle device, std::uint8_t* attributes) {
  if (!sim::Callable(HidEntry::GetAttributes)) return false;
  sim::SimHid* hid = sim::HidOfHandle(device);
  if (!hid) return false;
  std::uint32_t size = 0;
  if (!attributes) return sim::Fail(kErrorInvalidUserBuffer);
  std::memcpy(&size, attributes, 4);
  if (size != kHiddAttributesBytes || hid->params.attributesFail) return sim::Fail(kErrorInvalidParameter);
  attributes[4] = static_cast<std::uint8_t>(hid->params.vendorId);
  attributes[5] = static_cast<std::uint8_t>(hid->params.vendorId >> 8);
  attributes[6] = static_cast<std::uint8_t>(hid->params.productId);
  attributes[7] = static_cast<std::uint8_t>(hid->params.productId >> 8);
  attributes[8] = 0x00;
  attributes[9] = 0x01;
  return true;
}

bool HidD_GetPreparsedData(Handle device, std::uintptr_t& preparsed) {
  preparsed = 0;
  if (!sim::Callable(HidEntry::GetPreparsedData)) return false;
  sim::SimHid* hid = sim::HidOfHandle(device);
  if (!hid) return false;
  if (hid->params.preparsedFails) return sim::Fail(kErrorInvalidParameter);
  auto& s = sim::State();
  preparsed = s.nextPreparsed++;
  for (std::size_t i = 0; i < s.devices.size(); ++i)
    if (s.devices[i].get() == hid) s.preparsed[preparsed] = i;
  ++hid->preparsedOut;
  return true;
}

bool HidD_FreePreparsedData(std::uintptr_t preparsed) {
  if (!sim::Callable(HidEntry::FreePreparsedData)) return false;
  auto& s = sim::State();
  auto it = s.preparsed.find(preparsed);
  if (it == s.preparsed.end()) return sim::Fail(kErrorInvalidParameter);
  ++s.devices.at(it->second)->preparsedFreed;
  s.preparsed.erase(it);
  return true;
}

std::int32_t HidP_GetCaps(std::uintptr_t preparsed, std::uint8_t* caps) {
  constexpr std::int32_t kHidpStatusInvalidPreparsedData = static_cast<std::int32_t>(0xC0110001);
  if (!sim::Callable(HidEntry::GetCaps)) return kHidpStatusInvalidPreparsedData;
  auto& s = sim::State();
  auto it = s.preparsed.find(preparsed);
  if (it == s.preparsed.end() || !caps) return kHidpStatusInvalidPreparsedData;
  const sim::SimHid& hid = *s.devices.at(it->second);
  if (hid.params.capsFail) return kHidpStatusInvalidPreparsedData;
  std::memset(caps, 0, kHidpCapsBytes);
  caps[4] = static_cast<std::uint8_t>(hid.params.inputReportLength);
  caps[5] = static_cast<std::uint8_t>(hid.params.inputReportLength >> 8);
  caps[6] = static_cast<std::uint8_t>(hid.params.outputReportLength);
  caps[7] = static_cast<std::uint8_t>(hid.params.outputReportLength >> 8);
  return kHidpStatusSuccess;
}
}  // namespace os
