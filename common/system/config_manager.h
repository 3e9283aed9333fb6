#pragma once
// The device tree of the configuration manager, bound at run time: walks between device
// instances, their identifiers and registry properties, and ejection.
#include <cstdint>

#include "base/alloc.h"
#include "os/config_manager.h"

// A device instance that names no device.
inline constexpr os::DevInst kNoDevInst = 0;

// Loads the family's configuration-manager module; true when it is (or already was) loaded.
bool BindConfigManager();
void UnbindConfigManager();

// The configuration-manager functions; kCrNotBound (-1) while unbound.
os::ConfigRet CmGetChild(os::DevInst& child, os::DevInst node);
os::ConfigRet CmGetSibling(os::DevInst& sibling, os::DevInst node);
os::ConfigRet CmGetParent(os::DevInst& parent, os::DevInst node);
os::ConfigRet CmGetDeviceId(os::DevInst node, char* buffer, std::uint32_t length);
os::ConfigRet CmGetDeviceIdSize(std::uint32_t& length, os::DevInst node);
os::ConfigRet CmRequestEject(os::DevInst node, std::uint32_t* vetoType, char* vetoName, std::uint32_t vetoNameLength);
os::ConfigRet CmQueryRemoveSubTree(os::DevInst node);
os::ConfigRet CmRemoveSubTree(os::DevInst node);
os::ConfigRet CmGetRegistryProperty(os::DevInst node, std::uint32_t property, std::uint32_t* type, void* buffer,
                                    std::uint32_t* length);

// The related instance, or kNoDevInst on any error.
os::DevInst CmFirstChild(os::DevInst node);
os::DevInst CmNextSibling(os::DevInst node);
os::DevInst CmParentOf(os::DevInst node);
// true when candidate lies below ancestor (depth-first in sibling order).
bool IsDescendant(os::DevInst ancestor, os::DevInst candidate);
// The device identifier in a new zero-terminated buffer, or none.
BlockPtr<char> GetDeviceIdText(os::DevInst node);
// The property in a new buffer when it exists with the expected value type; none otherwise.
// size (optional) receives its size in bytes.
BlockPtr<std::uint8_t> GetDeviceProperty(os::DevInst node, std::uint32_t property, std::uint32_t expectedType,
                                         std::uint32_t* size = nullptr);
// The first child whose driver key (property 10) equals driverKey ignoring case, or kNoDevInst.
os::DevInst FindChildByDriverKey(os::DevInst parent, const char* driverKey);
// true when Windows accepted the request to eject the device.
bool EjectDevice(os::DevInst node, bool withVetoInformation);
