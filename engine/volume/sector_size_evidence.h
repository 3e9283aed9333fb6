#pragma once
// What an image file's own structures say about its sector size. A device reports the
// size of its sectors; an image file does not, and one counted in the wrong unit puts the
// table's partitions and the GPT at the wrong bytes, so whatever is cloned is not what
// the disk held.
#include <cstdint>

#include "disk/disk_sector.h"

// The sector size of 512 and 4096 that the disk's structures plainly name when it is not
// the disk's own GetSectorSize; 0 when they agree with it or say nothing plain. Plain is:
// a GPT header found only where the other size puts LBA 1, or MBR entries of which none
// reaches a volume's boot sector counted in the size in use while, counted in the other,
// one reaches a FAT or NTFS boot sector that itself says the other size. Reads the disk
// through its sector interface; an unreadable or short disk names nothing.
std::uint32_t OtherNamedSectorSize(clSectorDisk& disk);
