#include "devices/map/node_property.h"

#include <algorithm>

#include "common/system/config_manager.h"

namespace {
constexpr std::uint32_t kRegSz = 1;
}

std::string NodePropertyText(os::DevInst node, std::uint32_t property) {
  if (node == 0) return {};
  std::uint32_t size = 0;
  BlockPtr<std::uint8_t> bytes = GetDeviceProperty(node, property, kRegSz, &size);
  if (!bytes) return {};
  const char* text = reinterpret_cast<const char*>(bytes.get());
  return std::string(text, std::find(text, text + size, '\0'));
}
