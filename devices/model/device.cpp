#include "devices/model/device.h"

namespace {
const char* OrNone(const std::string& text) { return text.empty() ? nullptr : text.c_str(); }

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
}  // namespace

bool EqualNoCaseAscii(const char* a, const char* b) {
  if (!a || !b) return false;
  for (;; ++a, ++b) {
    if (LowerAscii(*a) != LowerAscii(*b)) return false;
    if (!*a) return true;
  }
}

const char* clDevice::GetDevicePath() { return OrNone(devicePath); }
const char* clDevice::GetFriendlyName() { return OrNone(friendlyName); }
const char* clDevice::GetDriverKey() { return OrNone(driverKey); }
void clDevice::SetRemoved(bool isRemoved) { removed = isRemoved; }

clDevice* clDevice::FindByPath(const char* path) {
  if (!path || !*path || removed || devicePath.empty()) return nullptr;
  return EqualNoCaseAscii(path, devicePath.c_str()) ? this : nullptr;
}

clDevice* clDevice::FindByDevInst(os::DevInst node) {
  return !removed && node != 0 && node == devInst ? this : nullptr;
}

void clDevice::SetDevicePath(const char* path) { devicePath = path ? path : ""; }
void clDevice::SetFriendlyName(const char* name) { friendlyName = name ? name : ""; }
void clDevice::SetDriverKey(const char* key) { driverKey = key ? key : ""; }
