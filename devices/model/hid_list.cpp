#include "devices/model/hid_list.h"

#include <new>

#include "devices/model/hid.h"
#include "devices/map/interface_enum.h"
#include "os/hid.h"

namespace {
// Lists holding the library; it stays loaded while any does.
int gLibraryUsers = 0;
}  // namespace

clWinHidList::clWinHidList() {
  if (gLibraryUsers++ == 0) os::BindHidLibrary();
  hasHidGuid = os::HidD_GetHidGuid(hidGuid);
}

clWinHidList::~clWinHidList() {
  // The devices close their handles before the library goes.
  Clear();
  if (--gLibraryUsers == 0) os::UnbindHidLibrary();
}

clTavkObject* clWinHidList::CreateChild() { return new (std::nothrow) clWinHid(); }

void clWinHidList::Enumerate() {
  if (!hasHidGuid) return;
  ForEachInterface(hidGuid, [this](os::DevInst node, const std::optional<std::string>& path) {
    if (!path || FindByDevInst(node) || FindByPath(path->c_str())) return true;
    return AddInterfaceDevice(node, path->c_str());
  });
}
