/*
 * Gives the map's disk level its list, or null when memory runs out.
 */
#include "devices/device_map_lists.h"

#include <new>

#include "devices/disk_list.h"

clDeviceList* clDeviceMapLists::CreateDiskList() { return new (std::nothrow) clNtDiskList(); }
