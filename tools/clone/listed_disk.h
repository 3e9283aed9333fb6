#pragma once
// A disk as the cloner's --list shows it, on any system: its descriptors, the partitions
// its table holds, and where its volumes are mounted.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "disk/disk_sector.h"

struct clListedPartition {
  std::uint32_t number = 0;  // as the system's tools number it (sfdisk, /dev/sdX5)
  std::uint64_t start = 0;
  std::uint64_t length = 0;  // sectors
  std::uint8_t kind = 0;     // FsKind
  std::string label;         // FAT boot sector's label; empty when it has none
};

struct clListedDisk {
  std::string path;  // /dev/NAME, \\.\PhysicalDriveN
  std::string model;
  std::uint64_t bytes = 0;
  std::uint32_t sectorBytes = 0;
  bool usb = false;
  std::string systemMount;      // where the running system is mounted, when this disk holds it
  std::vector<std::string> mounts;  // where volumes on it are mounted ("E:"); Linux leaves it empty
  bool tableRead = false;       // false when the disk could not be opened for reading
  std::uint8_t style = 0;       // kStyle...
  std::string fault;            // the table's own fault, as read
  std::vector<clListedPartition> partitions;
};

// The 11 label characters of a FAT boot sector, blanks at the end dropped; nothing for a
// volume formatted without one or whose extended fields are missing.
std::string FatVolumeLabel(std::uint8_t kind, const std::vector<std::uint8_t>& bootSector);
// The disk's partition table read into disk: the table's facts and each partition's
// number, place, kind and label. disk is left as it was when no table can be read.
void ReadListedTable(clSectorDisk& source, clListedDisk& disk);

void PrintDiskList(std::FILE* out, const std::vector<clListedDisk>& disks);
