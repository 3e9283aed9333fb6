#pragma once
// The disks of this machine as a person chooses a source and a destination among them,
// and which of them holds the running system, as Linux answers from /sys and /proc (the
// Windows list is device_disk_list.h).
#include <string>
#include <vector>

#include "tools/clone/listed_disk.h"

// Names under sysRoot/block worth offering: no RAM disks, no zram, no loop device that has
// no backing file (it holds nothing). Sorted.
std::vector<std::string> ListedDiskNames(const std::string& sysRoot = "/sys");

// The mount point of the running system ("/") when `path` is, or lies on the same disk as,
// the device the system is mounted from (or what backs it); empty otherwise. An image file on that disk's file
// system is not the disk itself and does not count.
std::string SystemMountPointOf(const std::string& path, const std::string& mountInfo = "/proc/self/mountinfo",
                               const std::string& sysRoot = "/sys", const std::string& devRoot = "/dev");

// Every listed disk with its table read through the engine (read-only).
std::vector<clListedDisk> ListDisks(const std::string& sysRoot = "/sys", const std::string& devRoot = "/dev");
