#pragma once
// The HID library (HID.DLL), bound at run time by its full path in the system folder.
// Records travel as plain bytes; an entry point the library lacks makes its calls fail
// with kErrorCallNotImplemented, as every call does while the library is not bound.
#include <cstdint>

#include "os/handle.h"
#include "os/setupapi.h"

namespace os {
// HIDD_ATTRIBUTES: Size (u32, preset to the record size) at 0, VendorID (u16) at 4,
// ProductID (u16) at 6, VersionNumber (u16) at 8.
inline constexpr std::uint32_t kHiddAttributesBytes = 12;
// HIDP_CAPS: Usage, UsagePage, InputReportByteLength (u16) at 4, OutputReportByteLength
// (u16) at 6, FeatureReportByteLength, reserved words and the counts.
inline constexpr std::uint32_t kHidpCapsBytes = 64;
inline constexpr std::int32_t kHidpStatusSuccess = 0x00110000;
inline constexpr std::uint32_t kErrorModNotFound = 126;

// The entry points looked up when the library is bound.
enum class HidEntry : int {
  GetHidGuid,
  FlushQueue,
  GetAttributes,
  GetFeature,
  SetFeature,
  GetInputReport,
  SetOutputReport,
  GetNumInputBuffers,
  GetPreparsedData,
  FreePreparsedData,
  GetCaps,
  Count
};
// "HidD_GetHidGuid", ...; none for Count.
const char* HidEntryName(HidEntry entry);

// Loads "<system folder>\HID.DLL" and looks up every entry point; true when it is (or
// already was) loaded.
bool BindHidLibrary();
// Frees the library; every call fails again.
void UnbindHidLibrary();
bool IsHidEntryBound(HidEntry entry);

bool HidD_GetHidGuid(Guid& guid);
// attributes: kHiddAttributesBytes bytes with Size preset.
bool HidD_GetAttributes(Handle device, std::uint8_t* attributes);
// The preparsed data is the library's; it is given back with HidD_FreePreparsedData.
bool HidD_GetPreparsedData(Handle device, std::uintptr_t& preparsed);
bool HidD_FreePreparsedData(std::uintptr_t preparsed);
// caps: kHidpCapsBytes bytes; answers the HIDP status (kHidpStatusSuccess when filled).
std::int32_t HidP_GetCaps(std::uintptr_t preparsed, std::uint8_t* caps);
}  // namespace os
