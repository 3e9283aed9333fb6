#include "devices/model/optical_list.h"

#include <new>

#include "devices/map/interface_enum.h"
#include "devices/nt/nt_optical.h"

clTavkObject* clNtOpticalList::CreateChild() { return new (std::nothrow) clNtOptical(); }

void clNtOpticalList::Enumerate() {
  ForEachInterface(os::kGuidDevInterfaceCdrom, [this](os::DevInst node, const std::optional<std::string>& path) {
    if (FindByDevInst(node)) return true;
    if (path && FindByPath(path->c_str())) return true;
    return AddInterfaceDevice(node, path ? path->c_str() : nullptr);
  });
}
