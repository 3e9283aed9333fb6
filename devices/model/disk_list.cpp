#include "devices/model/disk_list.h"

#include <new>
#include <optional>
#include <string>

#include "devices/map/interface_enum.h"
#include "devices/nt/nt_disk.h"
#include "os/setupapi.h"

clTavkObject* clNtDiskList::CreateChild() {
  auto* disk = new (std::nothrow) clNtDisk();
  if (disk) disk->retryWait = retryWait;
  return disk;
}

void clNtDiskList::Enumerate() {
  InterfaceWalkOptions options;
  options.skipNode = [this](os::DevInst node) { return FindByDevInst(node) != nullptr; };
  ForEachInterface(
      os::kGuidDevInterfaceDisk,
      [this](os::DevInst node, const std::optional<std::string>& path) {
        if (path && FindByPath(path->c_str())) return true;
        return AddInterfaceDevice(node, path ? path->c_str() : nullptr);
      },
      options);
}
