#pragma once
// Text properties of device nodes.
#include <cstdint>
#include <string>

#include "os/config_manager.h"

inline constexpr std::uint32_t kCmDrpFriendlyNameProperty = 0x0D;

// A REG_SZ property as text, up to its terminator or the end of what arrived; empty when
// the node has none (or node is 0).
std::string NodePropertyText(os::DevInst node, std::uint32_t property);
