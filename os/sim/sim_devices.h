#pragma once
// The simulated machine's device tree, as the configuration manager shows it. The tree
// starts with its root node alone ("HTREE\ROOT\0"); ResetMachine empties it again.
#include <cstdint>
#include <string>
#include <vector>

#include "os/config_manager.h"

namespace os::sim {
os::DevInst RootDevNode();
// A new node with the device identifier, appended as the parent's last child.
os::DevInst AddDevNode(os::DevInst parent, const std::string& deviceId);
// Takes the node and everything below it out of the tree, as unplugging a device does.
void RemoveDevNode(os::DevInst node);
// true while the node is in the tree.
bool DevNodeExists(os::DevInst node);
// Sets a registry property of the node (replacing one of the same number).
void SetDevNodeProperty(os::DevInst node, std::uint32_t property, std::uint32_t type,
                        const std::vector<std::uint8_t>& bytes);
// A REG_SZ property with its terminator.
void SetDevNodeString(os::DevInst node, std::uint32_t property, const std::string& text);
// Makes every later eject request for the node fail with this veto (type 0: accept again).
void SetEjectVeto(os::DevInst node, std::uint32_t vetoType, const std::string& vetoName);

struct RemovalRequest {
  enum Kind { kEject, kQueryRemove, kRemove } kind;
  os::DevInst node;
  bool accepted;
};
// Every eject, query-remove and remove request the program made, in order.
const std::vector<RemovalRequest>& RemovalRequests();
}  // namespace os::sim
