#include "os/hid.h"

#include <windows.h>
#include <hidsdi.h>
#include <hidpi.h>

#include "os/win32/bindings.h"

// The records travel as bytes of these sizes.
static_assert(sizeof(HIDD_ATTRIBUTES) == os::kHiddAttributesBytes);
static_assert(sizeof(HIDP_CAPS) == os::kHidpCapsBytes);
static_assert(HIDP_STATUS_SUCCESS == os::kHidpStatusSuccess);

namespace os {
namespace {
// HID.DLL's entry points as the system declares them (BOOLEAN answers, NTSTATUS of HidP).
using GetHidGuidFn = void(WINAPI*)(GUID*);
using GetAttributesFn = BOOLEAN(WINAPI*)(HANDLE, void*);
using GetPreparsedDataFn = BOOLEAN(WINAPI*)(HANDLE, void**);
using FreePreparsedDataFn = BOOLEAN(WINAPI*)(void*);
using GetCapsFn = LONG(WINAPI*)(void*, void*);

// A null module means nothing is bound. With a module loaded, a null entry means that the library
// lacks this one export.
struct HidLibrary {
  HMODULE module = nullptr;
  FARPROC entries[static_cast<int>(HidEntry::Count)] = {};
};
HidLibrary gHid;

// F must be the signature of exactly this entry, since the cast cannot check it, and entry must
// lie below Count.
template <class F>
F Entry(HidEntry entry) {
  return reinterpret_cast<F>(reinterpret_cast<void*>(gHid.entries[static_cast<int>(entry)]));
}

bool NotBound() {
  ::SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
  return false;
}
}  // namespace

bool BindHidLibrary() {
  if (gHid.module) return true;
  HMODULE module = win32::LoadSystemLibrary("hid.dll");
  if (!module) return false;
  gHid.module = module;
  // A missing export leaves a null slot and binding still succeeds; only the wrapper of that entry
  // then fails.
  for (int i = 0; i < static_cast<int>(HidEntry::Count); ++i)
    gHid.entries[i] = ::GetProcAddress(module, HidEntryName(static_cast<HidEntry>(i)));
  return true;
}

void UnbindHidLibrary() {
  if (!gHid.module) return;
  ::FreeLibrary(gHid.module);
  // The entries go together with the module, because their addresses may point into unmapped
  // memory from here on.
  gHid = HidLibrary{};
}

bool IsHidEntryBound(HidEntry entry) {
  const int at = static_cast<int>(entry);
  return gHid.module && at >= 0 && at < static_cast<int>(HidEntry::Count) && gHid.entries[at];
}

bool HidD_GetHidGuid(Guid& guid) {
  auto f = Entry<GetHidGuidFn>(HidEntry::GetHidGuid);
  if (!gHid.module || !f) return NotBound();
  static_assert(sizeof(GUID) == sizeof(Guid));
  GUID g{};
  f(&g);
  guid.data1 = g.Data1;
  guid.data2 = g.Data2;
  guid.data3 = g.Data3;
  for (int i = 0; i < 8; ++i) guid.data4[i] = g.Data4[i];
  return true;
}

// The buffer goes straight to the system, so it must hold kHiddAttributesBytes bytes.
bool HidD_GetAttributes(Handle device, std::uint8_t* attributes) {
  auto f = Entry<GetAttributesFn>(HidEntry::GetAttributes);
  if (!gHid.module || !f) return NotBound();
  return f(reinterpret_cast<HANDLE>(device), attributes) != FALSE;
}

// After a failure preparsed is 0. Otherwise it is the library's memory, to be given back through
// HidD_FreePreparsedData before the library is unbound.
bool HidD_GetPreparsedData(Handle device, std::uintptr_t& preparsed) {
  preparsed = 0;
  auto f = Entry<GetPreparsedDataFn>(HidEntry::GetPreparsedData);
  if (!gHid.module || !f) return NotBound();
  void* data = nullptr;
  if (!f(reinterpret_cast<HANDLE>(device), &data)) return false;
  preparsed = reinterpret_cast<std::uintptr_t>(data);
  return true;
}

bool HidD_FreePreparsedData(std::uintptr_t preparsed) {
  auto f = Entry<FreePreparsedDataFn>(HidEntry::FreePreparsedData);
  if (!gHid.module || !f) return NotBound();
  return f(reinterpret_cast<void*>(preparsed)) != FALSE;
}

std::int32_t HidP_GetCaps(std::uintptr_t preparsed, std::uint8_t* caps) {
  // HIDP_STATUS_INVALID_PREPARSED_DATA.
  constexpr std::int32_t kInvalidPreparsedData = static_cast<std::int32_t>(0xC0110001);
  auto f = Entry<GetCapsFn>(HidEntry::GetCaps);
  if (!gHid.module || !f) {
    // HidP functions answer with a status, so a missing entry needs a failing one; the last error
    // is set besides.
    NotBound();
    return kInvalidPreparsedData;
  }
  return f(reinterpret_cast<void*>(preparsed), caps);
}
}  // namespace os
