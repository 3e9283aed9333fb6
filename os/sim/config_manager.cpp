// The configuration manager of the simulated machine over its device tree.
#include <algorithm>
#include <cstring>
#include <map>

#include "os/sim/sim_detail.h"
#include "os/sim/sim_devices.h"

namespace os::sim {
namespace {
// Type code and raw bytes are kept as they were set; CM_Get_DevNode_Registry_PropertyA hands both
// back unchanged.
struct Property {
  std::uint32_t type = 0;
  std::vector<std::uint8_t> bytes;
};

struct DevNode {
  std::string id;
  // Stays 0 for the root. Numbering starts at 1, so looking up parent 0 finds no node and an
  // upward walk ends there.
  os::DevInst parent = 0;
  // Kept in the order of adding, which is the order CM_Get_Child and CM_Get_Sibling walk.
  std::vector<os::DevInst> children;
  std::map<std::uint32_t, Property> properties;
  // 0 accepts eject and removal requests; any other value refuses them with kCrRemoveVetoed.
  std::uint32_t vetoType = 0;
  std::string vetoName;
};

constexpr os::DevInst kRoot = 1;
constexpr os::ConfigRet kCrInvalidDevnode = 0x05;

struct DeviceTree {
  std::map<os::DevInst, DevNode> nodes;
  // Only counts up between plantings, so the number of a removed node is not given to another one.
  os::DevInst next = kRoot;
  std::vector<RemovalRequest> requests;
  bool bound = false;
};

DeviceTree& Tree() {
  static DeviceTree tree;
  return tree;
}

// The pointer stays good while other nodes come and go, as map entries do not move, but not past
// the removal of this node or a new planting.
DevNode* Node(os::DevInst node) {
  auto it = Tree().nodes.find(node);
  return it == Tree().nodes.end() ? nullptr : &it->second;
}

// Replaces the whole tree, so the logged requests and the binding go too: after a reset
// BindConfigManager must be called again.
void Plant() {
  DeviceTree& t = Tree();
  t = DeviceTree{};
  t.nodes[kRoot].id = "HTREE\\ROOT\\0";
  t.next = kRoot + 1;
}
}  // namespace

// Plants the tree on first use. RemoveDevNode refuses the root, so the tree does not become empty
// again and is not replanted by accident.
os::DevInst RootDevNode() {
  TheMachine();
  if (Tree().nodes.empty()) Plant();
  return kRoot;
}

// Answers 0 when the parent does not exist. In a fresh tree the first node added gets number 2 and
// the next one 3.
os::DevInst AddDevNode(os::DevInst parent, const std::string& deviceId) {
  RootDevNode();
  DevNode* owner = Node(parent);
  if (!owner) return 0;
  const os::DevInst node = Tree().next++;
  owner->children.push_back(node);
  DevNode& made = Tree().nodes[node];
  made.id = deviceId;
  made.parent = parent;
  return node;
}

// Unlinks the node from its parent, then removes the subtree from the bottom up, so no child is
// left pointing at a missing parent. Unknown numbers and the root are ignored.
void RemoveDevNode(os::DevInst node) {
  DevNode* gone = Node(node);
  if (!gone || node == kRoot) return;
  if (DevNode* parent = Node(gone->parent)) {
    auto& siblings = parent->children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), node), siblings.end());
  }
  // A copy is needed: each recursive call erases its node from gone->children, which would upset a
  // loop running over that vector.
  const std::vector<os::DevInst> children = gone->children;
  for (os::DevInst child : children) RemoveDevNode(child);
  Tree().nodes.erase(node);
}

bool DevNodeExists(os::DevInst node) { return node != 0 && Node(node) != nullptr; }

void SetDevNodeProperty(os::DevInst node, std::uint32_t property, std::uint32_t type,
                        const std::vector<std::uint8_t>& bytes) {
  if (DevNode* n = Node(node)) n->properties[property] = Property{type, bytes};
}

// Stored as type 1 with the terminating zero counted in the size, so "AB" takes 3 bytes.
void SetDevNodeString(os::DevInst node, std::uint32_t property, const std::string& text) {
  std::vector<std::uint8_t> bytes(text.begin(), text.end());
  bytes.push_back(0);
  SetDevNodeProperty(node, property, 1, bytes);
}

void SetEjectVeto(os::DevInst node, std::uint32_t vetoType, const std::string& vetoName) {
  if (DevNode* n = Node(node)) {
    n->vetoType = vetoType;
    n->vetoName = vetoName;
  }
}

// Refers to the live log in the order of the calls, refused requests included; a reset empties it.
const std::vector<RemovalRequest>& RemovalRequests() { return Tree().requests; }

namespace detail {
void ResetDevices() { Plant(); }
}  // namespace detail
}  // namespace os::sim

namespace os {
using sim::Tree;

namespace {
// Every call passes here: unbound functions answer kCrNotBound like the program's wrappers.
sim::DevNode* Bound(DevInst node, ConfigRet& result) {
  sim::RootDevNode();
  // Tested before the node is looked up, so an unbound caller gets kCrNotBound even for a number
  // that does not exist.
  if (!Tree().bound) {
    result = kCrNotBound;
    return nullptr;
  }
  sim::DevNode* n = sim::Node(node);
  result = n ? kCrSuccess : sim::kCrInvalidDevnode;
  return n;
}
}  // namespace

// Fails while the machine has no configuration manager module; an earlier binding is then left as
// it was.
bool BindConfigManager(bool ntFamily) {
  sim::RootDevNode();
  if (!sim::TheMachine().configManagerModule) return false;
  Tree().bound = true;
  return true;
}

void UnbindConfigManager() { Tree().bound = false; }

ConfigRet CM_Locate_DevNodeA(DevInst& node, const char* deviceId, std::uint32_t flags) {
  ConfigRet result;
  // The root is always there, so only a missing binding can stop the call here.
  if (!Bound(sim::kRoot, result)) return result;
  if (!deviceId || !*deviceId) {
    node = sim::kRoot;
    return kCrSuccess;
  }
  // Goes through the nodes by rising number, so of two equal ids the lower number wins. node is
  // not written when nothing matches.
  for (const auto& [number, n] : Tree().nodes) {
    if (sim::detail::EqualNoCase(n.id, deviceId)) {
      node = number;
      return kCrSuccess;
    }
  }
  return kCrNoSuchDevnode;
}

ConfigRet CM_Get_Child(DevInst& child, DevInst node, std::uint32_t flags) {
  ConfigRet result;
  sim::DevNode* n = Bound(node, result);
  if (!n) return result;
  if (n->children.empty()) return kCrNoSuchDevnode;
  child = n->children.front();
  return kCrSuccess;
}

ConfigRet CM_Get_Sibling(DevInst& sibling, DevInst node, std::uint32_t flags) {
  ConfigRet result;
  sim::DevNode* n = Bound(node, result);
  if (!n) return result;
  sim::DevNode* parent = sim::Node(n->parent);
  if (!parent) return kCrNoSuchDevnode;
  auto at = std::find(parent->children.begin(), parent->children.end(), node);
  // The second test also steps to the next entry. With children 2, 3 and 4 the sibling of 3 is 4,
  // while 4 has none and answers kCrNoSuchDevnode.
  if (at == parent->children.end() || ++at == parent->children.end()) return kCrNoSuchDevnode;
  sibling = *at;
  return kCrSuccess;
}

ConfigRet CM_Get_Parent(DevInst& parent, DevInst node, std::uint32_t flags) {
  ConfigRet result;
  sim::DevNode* n = Bound(node, result);
  if (!n) return result;
  if (!n->parent) return kCrNoSuchDevnode;
  parent = n->parent;
  return kCrSuccess;
}

ConfigRet CM_Get_Device_ID_Size(std::uint32_t& length, DevInst node, std::uint32_t flags) {
  ConfigRet result;
  sim::DevNode* n = Bound(node, result);
  if (!n) return result;
  // Counts the characters without a terminating zero, so a caller who wants one must allow a byte
  // more.
  length = static_cast<std::uint32_t>(n->id.size());
  return kCrSuccess;
}

ConfigRet CM_Get_Device_IDA(DevInst node, char* buffer, std::uint32_t length, std::uint32_t flags) {
  ConfigRet result;
  sim::DevNode* n = Bound(node, result);
  if (!n) return result;
  if (!buffer) return kCrInvalidPointer;
  if (length < n->id.size()) return kCrBufferSmall;
  std::memcpy(buffer, n->id.data(), n->id.size());
  // The zero is added only when there is room. The root's id has 12 characters: a length of 12
  // gets them without a terminator, 13 gets the zero as well, and 11 was refused above.
  if (length > n->id.size()) buffer[n->id.size()] = 0;
  return kCrSuccess;
}

ConfigRet CM_Request_Device_EjectA(DevInst node, std::uint32_t* vetoType, char* vetoName,
                                   std::uint32_t vetoNameLength, std::uint32_t flags) {
  ConfigRet result;
  sim::DevNode* n = Bound(node, result);
  if (!n) return result;
  const bool accepted = n->vetoType == 0;
  // Logged before the answer is known to the caller, with the verdict, so refused ejects show up
  // in RemovalRequests too.
  Tree().requests.push_back({sim::RemovalRequest::kEject, node, accepted});
  if (vetoType) *vetoType = n->vetoType;
  if (vetoName && vetoNameLength) {
    // Cuts a long name to leave room for the zero: a 10-character name in an 8-byte buffer becomes
    // 7 characters and the zero.
    const std::size_t copied = std::min<std::size_t>(n->vetoName.size(), vetoNameLength - 1);
    std::memcpy(vetoName, n->vetoName.data(), copied);
    vetoName[copied] = 0;
  }
  return accepted ? kCrSuccess : kCrRemoveVetoed;
}

// Reads the same veto as the eject call, but has no way to report its type or name.
ConfigRet CM_Query_Remove_SubTree(DevInst node, std::uint32_t flags) {
  ConfigRet result;
  sim::DevNode* n = Bound(node, result);
  if (!n) return result;
  Tree().requests.push_back({sim::RemovalRequest::kQueryRemove, node, n->vetoType == 0});
  return n->vetoType == 0 ? kCrSuccess : kCrRemoveVetoed;
}

// Logs the request and answers from the veto; the node itself stays in the tree until
// RemoveDevNode takes it out.
ConfigRet CM_Remove_SubTree(DevInst node, std::uint32_t flags) {
  ConfigRet result;
  sim::DevNode* n = Bound(node, result);
  if (!n) return result;
  Tree().requests.push_back({sim::RemovalRequest::kRemove, node, n->vetoType == 0});
  return n->vetoType == 0 ? kCrSuccess : kCrRemoveVetoed;
}

ConfigRet CM_Get_DevNode_Registry_PropertyA(DevInst node, std::uint32_t property, std::uint32_t* type, void* buffer,
                                            std::uint32_t* length, std::uint32_t flags) {
  ConfigRet result;
  sim::DevNode* n = Bound(node, result);
  if (!n) return result;
  if (!length) return kCrInvalidPointer;
  auto it = n->properties.find(property);
  if (it == n->properties.end()) return kCrNoSuchValue;
  const auto size = static_cast<std::uint32_t>(it->second.bytes.size());
  if (type) *type = it->second.type;
  // Serves the size query as well: with no buffer, or one too small, the caller learns the type
  // and the size needed and can call again.
  if (!buffer || *length < size) {
    *length = size;
    return kCrBufferSmall;
  }
  std::memcpy(buffer, it->second.bytes.data(), size);
  *length = size;
  return kCrSuccess;
}
}  // namespace os
