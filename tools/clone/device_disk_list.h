#pragma once
// The disks of a Windows machine as the device layer finds them ("\\.\PhysicalDriveN"):
// their descriptors, tables read through the engine, the letters of the volumes mounted
// on them and which one holds the Windows folder.
#include <string>
#include <vector>

#include "tools/clone/listed_disk.h"

class clDeviceList;
class clDriveList;

inline constexpr char kPhysicalDrivePrefix[] = "\\\\.\\PhysicalDrive";

// From lists already enumerated: every disk of the disk list with a device number, in
// number order; a drive's letter counts for the disk its volume lies on.
std::vector<clListedDisk> ListDeviceDisks(clDeviceList& disks, clDriveList& drives);
// Enumerates the disk and drive lists of the NT family and lists them.
std::vector<clListedDisk> ListMachineDisks();
// The listed disk a destination path names ("\\.\PhysicalDrive2", either case); none
// when it names no listed disk.
const clListedDisk* FindListedDisk(const std::vector<clListedDisk>& disks, const std::string& path);
// Why a destination may not be written, or empty: the disk holding the running system
// (unless forceSystem) or one with a mounted volume, named by its letters.
std::string DestinationRefusal(const clListedDisk& disk, bool forceSystem);
