/*
 * Enumerates devices and their interfaces through SETUPAPI.DLL, translating between the program's
 * records and the system's. A set from SetupDiGetClassDevsA is walked by rising index, an
 * interface found there yields its path through SetupDiGetDeviceInterfaceDetailA, and
 * SetupDiDestroyDeviceInfoList ends the set. Each wrapper first checks its own function pointer
 * and fails with ERROR_CALL_NOT_IMPLEMENTED when that is null.
 */
#include "os/setupapi.h"

#include <windows.h>
#include <setupapi.h>

#include <cstddef>
#include <cstring>

#include "os/win32/bindings.h"

#if !defined(_WIN64)
// The system checks cbSize, which the wrappers take from the caller's record, so these constants
// must equal the real sizes. Pointer-sized fields make the structures larger in a 64-bit build.
static_assert(sizeof(SP_DEVINFO_DATA) == os::kDevInfoDataSize);
static_assert(sizeof(SP_DEVICE_INTERFACE_DATA) == os::kDeviceInterfaceDataSize);
static_assert(offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_A, DevicePath) == os::kInterfaceDetailPathOffset);
#endif

namespace os {
namespace {
using GetClassDevsFn = HDEVINFO(WINAPI*)(const GUID*, PCSTR, HWND, DWORD);
using EnumDeviceInfoFn = BOOL(WINAPI*)(HDEVINFO, DWORD, PSP_DEVINFO_DATA);
using EnumInterfacesFn = BOOL(WINAPI*)(HDEVINFO, PSP_DEVINFO_DATA, const GUID*, DWORD, PSP_DEVICE_INTERFACE_DATA);
using GetDetailFn = BOOL(WINAPI*)(HDEVINFO, PSP_DEVICE_INTERFACE_DATA, PSP_DEVICE_INTERFACE_DETAIL_DATA_A, DWORD,
                                  PDWORD, PSP_DEVINFO_DATA);
using DestroyListFn = BOOL(WINAPI*)(HDEVINFO);

// SETUPAPI.DLL, bound on first use and kept for the process.
struct SetupApi {
  GetClassDevsFn getClassDevs = nullptr;
  EnumDeviceInfoFn enumDeviceInfo = nullptr;
  EnumInterfacesFn enumInterfaces = nullptr;
  GetDetailFn getDetail = nullptr;
  DestroyListFn destroyList = nullptr;
};

// A null module gives a null pointer, so Api() needs no separate path for a library that failed to
// load.
template <class F>
F Find(HMODULE module, const char* name) {
  return module ? reinterpret_cast<F>(reinterpret_cast<void*>(::GetProcAddress(module, name))) : nullptr;
}

const SetupApi& Api() {
  // The initialiser runs once, even when several threads arrive together. Its outcome stays: a
  // failed load is not tried again.
  static const SetupApi api = [] {
    SetupApi a;
    HMODULE module = win32::LoadSystemLibrary("setupapi.dll");
    a.getClassDevs = Find<GetClassDevsFn>(module, "SetupDiGetClassDevsA");
    a.enumDeviceInfo = Find<EnumDeviceInfoFn>(module, "SetupDiEnumDeviceInfo");
    a.enumInterfaces = Find<EnumInterfacesFn>(module, "SetupDiEnumDeviceInterfaces");
    a.getDetail = Find<GetDetailFn>(module, "SetupDiGetDeviceInterfaceDetailA");
    a.destroyList = Find<DestroyListFn>(module, "SetupDiDestroyDeviceInfoList");
    return a;
  }();
  return api;
}

bool Unbound() {
  ::SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
  return false;
}

GUID ToGuid(const Guid& g) {
  GUID out;
  out.Data1 = g.data1;
  out.Data2 = g.data2;
  out.Data3 = g.data3;
  // The last eight bytes are a plain byte array in both types, so they can be copied as a block.
  std::memcpy(out.Data4, g.data4, sizeof out.Data4);
  return out;
}

Guid FromGuid(const GUID& g) {
  Guid out;
  out.data1 = g.Data1;
  out.data2 = g.Data2;
  out.data3 = g.Data3;
  std::memcpy(out.data4, g.Data4, sizeof out.data4);
  return out;
}

HDEVINFO Set(Handle set) { return reinterpret_cast<HDEVINFO>(set); }

// Hands every field back as the enumeration delivered it. That includes reserved, whose content is
// the system's own and must not get lost between the two calls.
SP_DEVICE_INTERFACE_DATA ToInterface(const DeviceInterfaceData& d) {
  SP_DEVICE_INTERFACE_DATA out = {};
  out.cbSize = d.cbSize;
  out.InterfaceClassGuid = ToGuid(d.interfaceClassGuid);
  out.Flags = d.flags;
  out.Reserved = d.reserved;
  return out;
}
}  // namespace

Handle SetupDiGetClassDevsA(const Guid* classGuid, const char* enumerator, std::uint32_t flags) {
  if (!Api().getClassDevs) {
    Unbound();
    // Failure is kInvalidHandle here, as with the system's function, so a test against 0 would
    // miss it.
    return kInvalidHandle;
  }
  GUID guid;
  if (classGuid) guid = ToGuid(*classGuid);
  // A null classGuid must arrive as null, meaning no class filter; guid is unset then and is not
  // passed.
  return reinterpret_cast<Handle>(Api().getClassDevs(classGuid ? &guid : nullptr, enumerator, nullptr, flags));
}

// The caller sets data.cbSize beforehand. Running past the last device also gives false, with
// ERROR_NO_MORE_ITEMS as the last error, and data stays unchanged.
bool SetupDiEnumDeviceInfo(Handle set, std::uint32_t index, DevInfoData& data) {
  if (!Api().enumDeviceInfo) return Unbound();
  SP_DEVINFO_DATA info = {};
  info.cbSize = data.cbSize;
  if (!Api().enumDeviceInfo(Set(set), index, &info)) return false;
  data.classGuid = FromGuid(info.ClassGuid);
  data.devInst = info.DevInst;
  data.reserved = info.Reserved;
  return true;
}

bool SetupDiEnumDeviceInterfaces(Handle set, const DevInfoData* info, const Guid& interfaceClass, std::uint32_t index,
                                 DeviceInterfaceData& data) {
  if (!Api().enumInterfaces) return Unbound();
  SP_DEVINFO_DATA device = {};
  // Without info a null pointer is passed below, which searches the interfaces of the whole set
  // instead of one device.
  if (info) {
    device.cbSize = info->cbSize;
    device.ClassGuid = ToGuid(info->classGuid);
    device.DevInst = info->devInst;
    device.Reserved = info->reserved;
  }
  const GUID guid = ToGuid(interfaceClass);
  SP_DEVICE_INTERFACE_DATA out = {};
  out.cbSize = data.cbSize;
  if (!Api().enumInterfaces(Set(set), info ? &device : nullptr, &guid, index, &out)) return false;
  data.interfaceClassGuid = FromGuid(out.InterfaceClassGuid);
  data.flags = out.Flags;
  data.reserved = out.Reserved;
  return true;
}

// Normally called twice: with null detail and 0 bytes to learn the size, then with a buffer of
// that size. Its cbSize must hold the size of the fixed structure, not of the buffer.
bool SetupDiGetDeviceInterfaceDetailA(Handle set, const DeviceInterfaceData& data, void* detail,
                                      std::uint32_t detailBytes, std::uint32_t* requiredBytes) {
  if (!Api().getDetail) return Unbound();
  SP_DEVICE_INTERFACE_DATA iface = ToInterface(data);
  DWORD required = 0;
  const BOOL ok = Api().getDetail(Set(set), &iface, static_cast<PSP_DEVICE_INTERFACE_DETAIL_DATA_A>(detail),
                                  detailBytes, &required, nullptr);
  // Written on failure too, because the size query itself ends with ERROR_INSUFFICIENT_BUFFER.
  if (requiredBytes) *requiredBytes = required;
  return ok != 0;
}

bool SetupDiDestroyDeviceInfoList(Handle set) {
  if (!Api().destroyList) return Unbound();
  return Api().destroyList(Set(set)) != 0;
}
}  // namespace os
