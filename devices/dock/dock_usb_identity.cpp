#include "devices/dock/dock_usb_identity.h"

#include <cstring>
#include <optional>

#include "common/system/config_manager.h"
#include "devices/dock/kestovar_chip.h"

namespace {
// A tree deeper than this is no tree the system builds; the walk ends instead of looping.
constexpr int kMaxAncestors = 64;
constexpr char kUsbPrefix[] = "USB\\";

std::optional<std::uint16_t> HexField(const char* id, const char* tag) {
  const char* at = std::strstr(id, tag);
  if (!at) return std::nullopt;
  at += std::strlen(tag);
  std::uint16_t value = 0;
  for (int i = 0; i < 4; ++i) {
    const char c = at[i];
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    if (digit < 0) return std::nullopt;
    value = static_cast<std::uint16_t>(value << 4 | digit);
  }
  return value;
}
}  // namespace

bool IsDockUsbIds(std::uint16_t vendorId, std::uint16_t productId) {
  return vendorId == kDockVendorId && (productId == kChipJm352 || productId == kChipJm551);
}

bool HangsOnDockUsbNode(os::DevInst node) {
  os::DevInst at = node == kNoDevInst ? kNoDevInst : CmParentOf(node);
  for (int depth = 0; at != kNoDevInst && depth < kMaxAncestors; ++depth, at = CmParentOf(at)) {
    const BlockPtr<char> id = GetDeviceIdText(at);
    if (!id || std::strncmp(id.get(), kUsbPrefix, sizeof kUsbPrefix - 1) != 0) continue;
    // A disk hangs on the nearest USB device above it; a hub further up says nothing.
    const auto vendor = HexField(id.get(), "VID_");
    const auto product = HexField(id.get(), "PID_");
    return vendor && product && IsDockUsbIds(*vendor, *product);
  }
  return false;
}
