#include "common/files/shell_items.h"

#include <algorithm>
#include <string>

#include "os/shell.h"

namespace {
constexpr std::size_t kItemPathUnits = 260;
}

os::Handle GetShellIcon(const char* path, bool openForm) { return path ? os::GetFileIcon(path, openForm) : 0; }

os::Handle GetItemIcon(os::Handle itemList) { return itemList ? os::GetItemListIcon(itemList) : 0; }

os::Handle GetSpecialFolderLocation(os::Handle window, int csidl) {
  os::Handle itemList = 0;
  if (os::SHGetSpecialFolderLocation(window, csidl, itemList) != os::kSOk) return 0;
  return itemList;
}

void FreeItemList(os::Handle itemList) {
  if (itemList) os::FreeItemList(itemList);
}

BlockPtr<char16_t> PathFromItemList(os::Handle itemList) {
  std::u16string path;
  if (!itemList || !os::SHGetPathFromIDListW(itemList, path) || path.size() >= kItemPathUnits) return nullptr;
  BlockPtr<char16_t> buffer = AllocBlock<char16_t>(kItemPathUnits);
  if (buffer) std::copy(path.begin(), path.end(), buffer.get());
  return buffer;
}

std::uint32_t RegisterShellNotify(os::Handle window, int sources, std::int32_t events, std::uint32_t message,
                                  os::Handle itemList, bool recursive) {
  return os::SHChangeNotifyRegister(window, sources, events, message, itemList, recursive);
}

bool DeregisterShellNotify(std::uint32_t registration) {
  return registration != 0 && os::SHChangeNotifyDeregister(registration);
}
