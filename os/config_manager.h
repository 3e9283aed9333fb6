#pragma once
// The configuration manager: device instances of the device tree, their identifiers and
// registry properties, and ejection. Its functions live in SETUPAPI.DLL on the NT family
// and in CFGMGR32.DLL on the 9x family and are bound at run time; every call answers
// kCrNotBound while they are not.
#include <cstdint>

namespace os {
using DevInst = std::uint32_t;
using ConfigRet = std::uint32_t;

inline constexpr ConfigRet kCrSuccess = 0x00;
inline constexpr ConfigRet kCrInvalidPointer = 0x03;
inline constexpr ConfigRet kCrNoSuchDevnode = 0x0D;
inline constexpr ConfigRet kCrFailure = 0x13;
inline constexpr ConfigRet kCrBufferSmall = 0x1A;
inline constexpr ConfigRet kCrRemoveVetoed = 0x17;
inline constexpr ConfigRet kCrNoSuchValue = 0x25;
inline constexpr ConfigRet kCrNotBound = 0xFFFFFFFF;

inline constexpr std::uint32_t kCmDrpDeviceDesc = 0x01;
inline constexpr std::uint32_t kCmDrpHardwareId = 0x02;
inline constexpr std::uint32_t kCmDrpDriver = 0x0A;

// Loads the module of the family (by full path from the system folder) and resolves the
// functions; true when it is (or already was) loaded.
bool BindConfigManager(bool ntFamily);
// Frees the module; every call answers kCrNotBound again.
void UnbindConfigManager();

ConfigRet CM_Locate_DevNodeA(DevInst& node, const char* deviceId, std::uint32_t flags);
ConfigRet CM_Get_Child(DevInst& child, DevInst node, std::uint32_t flags);
ConfigRet CM_Get_Sibling(DevInst& sibling, DevInst node, std::uint32_t flags);
ConfigRet CM_Get_Parent(DevInst& parent, DevInst node, std::uint32_t flags);
// The length without terminator.
ConfigRet CM_Get_Device_ID_Size(std::uint32_t& length, DevInst node, std::uint32_t flags);
// Writes at most length characters; the terminator only when there is room for it.
ConfigRet CM_Get_Device_IDA(DevInst node, char* buffer, std::uint32_t length, std::uint32_t flags);
// With vetoType and vetoName none the caller does not want to know why a request failed.
ConfigRet CM_Request_Device_EjectA(DevInst node, std::uint32_t* vetoType, char* vetoName,
                                   std::uint32_t vetoNameLength, std::uint32_t flags);
ConfigRet CM_Query_Remove_SubTree(DevInst node, std::uint32_t flags);
ConfigRet CM_Remove_SubTree(DevInst node, std::uint32_t flags);
// With buffer none (or *length too small) only the type and the size are reported,
// answering kCrBufferSmall.
ConfigRet CM_Get_DevNode_Registry_PropertyA(DevInst node, std::uint32_t property, std::uint32_t* type,
                                            void* buffer, std::uint32_t* length, std::uint32_t flags);
}  // namespace os
