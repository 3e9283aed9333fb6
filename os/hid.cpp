#include "os/hid.h"

#include <cstddef>
#include <iterator>

namespace os {
// Both back ends look the entry points up by these names: the system's library and the
// simulated one.
const char* HidEntryName(HidEntry entry) {
  static const char* const kNames[] = {"HidD_GetHidGuid",       "HidD_FlushQueue",         "HidD_GetAttributes",
                                       "HidD_GetFeature",       "HidD_SetFeature",         "HidD_GetInputReport",
                                       "HidD_SetOutputReport",  "HidD_GetNumInputBuffers", "HidD_GetPreparsedData",
                                       "HidD_FreePreparsedData", "HidP_GetCaps"};
  static_assert(std::size(kNames) == static_cast<std::size_t>(HidEntry::Count));
  const int at = static_cast<int>(entry);
  return at >= 0 && at < static_cast<int>(HidEntry::Count) ? kNames[at] : nullptr;
}
}  // namespace os
