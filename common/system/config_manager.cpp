#include "common/system/config_manager.h"

#include <algorithm>
#include <string>

#include "common/system/os_version.h"

namespace {
// Device trees are a few levels deep; anything near this is a tree the manager got wrong.
constexpr int kMaxTreeDepth = 64;
// Children of one node, likewise.
constexpr int kMaxSiblings = 4096;
constexpr std::uint32_t kRegSz = 1;
constexpr std::uint32_t kVetoNameLength = 260;
// Identifiers and properties are short; this bounds what a broken answer can make us allocate.
constexpr std::uint32_t kMaxPropertyBytes = 1 << 16;

bool DescendantWithin(os::DevInst ancestor, os::DevInst candidate, int depth) {
  if (depth > kMaxTreeDepth) return false;
  os::DevInst child = CmFirstChild(ancestor);
  for (int n = 0; child != kNoDevInst && n < kMaxSiblings; ++n) {
    if (child == candidate || DescendantWithin(child, candidate, depth + 1)) return true;
    child = CmNextSibling(child);
  }
  return false;
}

bool EqualNoCase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    char x = *a, y = *b;
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
    if (!x) return true;
  }
}
}  // namespace

bool BindConfigManager() { return os::BindConfigManager(IsNtFamily()); }
void UnbindConfigManager() { os::UnbindConfigManager(); }

os::ConfigRet CmGetChild(os::DevInst& child, os::DevInst node) { return os::CM_Get_Child(child, node, 0); }
os::ConfigRet CmGetSibling(os::DevInst& sibling, os::DevInst node) { return os::CM_Get_Sibling(sibling, node, 0); }
os::ConfigRet CmGetParent(os::DevInst& parent, os::DevInst node) { return os::CM_Get_Parent(parent, node, 0); }
os::ConfigRet CmGetDeviceId(os::DevInst node, char* buffer, std::uint32_t length) {
  return os::CM_Get_Device_IDA(node, buffer, length, 0);
}
os::ConfigRet CmGetDeviceIdSize(std::uint32_t& length, os::DevInst node) {
  return os::CM_Get_Device_ID_Size(length, node, 0);
}
os::ConfigRet CmRequestEject(os::DevInst node, std::uint32_t* vetoType, char* vetoName, std::uint32_t vetoNameLength) {
  return os::CM_Request_Device_EjectA(node, vetoType, vetoName, vetoNameLength, 0);
}
os::ConfigRet CmQueryRemoveSubTree(os::DevInst node) { return os::CM_Query_Remove_SubTree(node, 0); }
os::ConfigRet CmRemoveSubTree(os::DevInst node) { return os::CM_Remove_SubTree(node, 0); }
os::ConfigRet CmGetRegistryProperty(os::DevInst node, std::uint32_t property, std::uint32_t* type, void* buffer,
                                    std::uint32_t* length) {
  return os::CM_Get_DevNode_Registry_PropertyA(node, property, type, buffer, length, 0);
}

os::DevInst CmFirstChild(os::DevInst node) {
  os::DevInst child = kNoDevInst;
  return CmGetChild(child, node) == os::kCrSuccess ? child : kNoDevInst;
}

os::DevInst CmNextSibling(os::DevInst node) {
  os::DevInst sibling = kNoDevInst;
  return CmGetSibling(sibling, node) == os::kCrSuccess ? sibling : kNoDevInst;
}

os::DevInst CmParentOf(os::DevInst node) {
  os::DevInst parent = kNoDevInst;
  return CmGetParent(parent, node) == os::kCrSuccess ? parent : kNoDevInst;
}

bool IsDescendant(os::DevInst ancestor, os::DevInst candidate) {
  return candidate != kNoDevInst && DescendantWithin(ancestor, candidate, 0);
}

BlockPtr<char> GetDeviceIdText(os::DevInst node) {
  std::uint32_t length = 0;
  if (CmGetDeviceIdSize(length, node) != os::kCrSuccess || length >= kMaxPropertyBytes) return nullptr;
  BlockPtr<char> id = AllocBlock<char>(length + 1);
  if (!id || CmGetDeviceId(node, id.get(), length + 1) != os::kCrSuccess) return nullptr;
  id.get()[length] = 0;
  return id;
}

BlockPtr<std::uint8_t> GetDeviceProperty(os::DevInst node, std::uint32_t property, std::uint32_t expectedType,
                                         std::uint32_t* size) {
  if (size) *size = 0;
  std::uint32_t type = 0, length = 0;
  const os::ConfigRet asked = CmGetRegistryProperty(node, property, &type, nullptr, &length);
  if ((asked != os::kCrSuccess && asked != os::kCrBufferSmall) || length == 0 || length > kMaxPropertyBytes ||
      type != expectedType)
    return nullptr;
  BlockPtr<std::uint8_t> buffer = AllocBlock<std::uint8_t>(length);
  std::uint32_t read = length;
  if (!buffer || CmGetRegistryProperty(node, property, &type, buffer.get(), &read) != os::kCrSuccess ||
      read > length)
    return nullptr;
  if (size) *size = read;
  return buffer;
}

os::DevInst FindChildByDriverKey(os::DevInst parent, const char* driverKey) {
  if (!driverKey) return kNoDevInst;
  os::DevInst child = CmFirstChild(parent);
  for (int n = 0; child != kNoDevInst && n < kMaxSiblings; ++n) {
    std::uint32_t size = 0;
    BlockPtr<std::uint8_t> key = GetDeviceProperty(child, os::kCmDrpDriver, kRegSz, &size);
    if (key) {
      // The stored string need not carry its terminator.
      const std::uint8_t* end = std::find(key.get(), key.get() + size, 0);
      const std::string text(reinterpret_cast<const char*>(key.get()), static_cast<std::size_t>(end - key.get()));
      if (EqualNoCase(text.c_str(), driverKey)) return child;
    }
    child = CmNextSibling(child);
  }
  return kNoDevInst;
}

bool EjectDevice(os::DevInst node, bool withVetoInformation) {
  if (!IsNtFamily()) {
    // Only a removal the query allowed, and only a removal that happened, counts.
    if (CmQueryRemoveSubTree(node) != os::kCrSuccess) return false;
    return CmRemoveSubTree(node) == os::kCrSuccess;
  }
  if (!withVetoInformation) return CmRequestEject(node, nullptr, nullptr, 0) == os::kCrSuccess;
  char vetoName[kVetoNameLength] = {};
  std::uint32_t vetoType = 0;
  const os::ConfigRet result = CmRequestEject(node, &vetoType, vetoName, kVetoNameLength);
  return result == os::kCrSuccess && vetoType == 0;
}
