/*
 * Forwards configuration manager calls through the table that BindConfigManager fills. Each CM_
 * function first tests its own pointer and answers kCrNotBound when it is null, which covers both
 * a library that is not bound and one that lacks the function. Otherwise the system's result code
 * is returned unchanged. The functions that find a node or a length write their output only on
 * success, whereas the eject and property calls write theirs after any call that was made.
 */
#include "os/config_manager.h"

#include "os/win32/bindings.h"

namespace os {
namespace {
const win32::ConfigManagerFunctions& Cm() { return win32::ConfigManager(); }
}  // namespace

bool BindConfigManager(bool ntFamily) { return win32::BindConfigManagerModule(ntFamily); }
void UnbindConfigManager() { win32::UnbindConfigManagerModule(); }

ConfigRet CM_Locate_DevNodeA(DevInst& node, const char* deviceId, std::uint32_t flags) {
  if (!Cm().locateDevNodeA) return kCrNotBound;
  DWORD found = 0;
  // The system's parameter is not const, hence the cast.
  const ConfigRet result = Cm().locateDevNodeA(&found, const_cast<LPSTR>(deviceId), flags);
  if (result == kCrSuccess) node = found;
  return result;
}

// To walk a node's children, call this once, then CM_Get_Sibling on each node found until it no
// longer succeeds.
ConfigRet CM_Get_Child(DevInst& child, DevInst node, std::uint32_t flags) {
  if (!Cm().getChild) return kCrNotBound;
  DWORD found = 0;
  const ConfigRet result = Cm().getChild(&found, node, flags);
  if (result == kCrSuccess) child = found;
  return result;
}

ConfigRet CM_Get_Sibling(DevInst& sibling, DevInst node, std::uint32_t flags) {
  if (!Cm().getSibling) return kCrNotBound;
  DWORD found = 0;
  const ConfigRet result = Cm().getSibling(&found, node, flags);
  if (result == kCrSuccess) sibling = found;
  return result;
}

ConfigRet CM_Get_Parent(DevInst& parent, DevInst node, std::uint32_t flags) {
  if (!Cm().getParent) return kCrNotBound;
  DWORD found = 0;
  const ConfigRet result = Cm().getParent(&found, node, flags);
  if (result == kCrSuccess) parent = found;
  return result;
}

// The length leaves out the terminator, so a buffer for CM_Get_Device_IDA needs one character
// more.
ConfigRet CM_Get_Device_ID_Size(std::uint32_t& length, DevInst node, std::uint32_t flags) {
  if (!Cm().getDeviceIdSize) return kCrNotBound;
  ULONG size = 0;
  const ConfigRet result = Cm().getDeviceIdSize(&size, node, flags);
  if (result == kCrSuccess) length = size;
  return result;
}

ConfigRet CM_Get_Device_IDA(DevInst node, char* buffer, std::uint32_t length, std::uint32_t flags) {
  if (!Cm().getDeviceIdA) return kCrNotBound;
  return Cm().getDeviceIdA(node, buffer, length, flags);
}

ConfigRet CM_Request_Device_EjectA(DevInst node, std::uint32_t* vetoType, char* vetoName,
                                   std::uint32_t vetoNameLength, std::uint32_t flags) {
  if (!Cm().requestDeviceEjectA) return kCrNotBound;
  // Starting at 0 gives the caller a defined veto type even when the system sets none.
  ULONG type = 0;
  const ConfigRet result =
      Cm().requestDeviceEjectA(node, vetoType ? &type : nullptr, vetoName, vetoName ? vetoNameLength : 0, flags);
  if (vetoType) *vetoType = type;
  return result;
}

ConfigRet CM_Query_Remove_SubTree(DevInst node, std::uint32_t flags) {
  if (!Cm().queryRemoveSubTree) return kCrNotBound;
  return Cm().queryRemoveSubTree(node, flags);
}

ConfigRet CM_Remove_SubTree(DevInst node, std::uint32_t flags) {
  if (!Cm().removeSubTree) return kCrNotBound;
  return Cm().removeSubTree(node, flags);
}

ConfigRet CM_Get_DevNode_Registry_PropertyA(DevInst node, std::uint32_t property, std::uint32_t* type, void* buffer,
                                            std::uint32_t* length, std::uint32_t flags) {
  if (!Cm().getRegistryPropertyA) return kCrNotBound;
  // The length goes both ways: the buffer's size on entry, the data's size on return. With 256
  // passed in and a property of 20 bytes, the caller gets 20 back.
  ULONG t = 0, size = length ? *length : 0;
  const ConfigRet result = Cm().getRegistryPropertyA(node, property, &t, buffer, length ? &size : nullptr, flags);
  if (type) *type = t;
  // Stored on failure too, so that a caller whose buffer was too small can learn the size needed.
  if (length) *length = size;
  return result;
}
}  // namespace os
