#pragma once
// The machine file of KestovarSim.exe: which clone dock the simulated machine has and
// what its bays hold. INI style, one "key = value" per line under a section; '#' or ';'
// starts a comment line; keys and section names ignore case. Every key is optional.
//
//   [dock]
//   plugged = yes            yes|no: the dock is plugged in when the program starts
//   chip = JM352             JM352 | JM551 (both copy between their bays) |
//                            JM329 (a bridge without the copy command)
//   fault = none             none | no-ports (the port query never answers) |
//                            copy (every copy between the bays fails)
//   command-pause = 0        milliseconds the chip takes over each command (at most
//                            10000): a slow dock, so that a person can watch a run
//   log = dock.log           what the dock did (plugs, copies inside the dock); default
//                            the machine file's name with ".log" appended
//   [bay A]                  the source bay; [bay B] the destination bay, same keys
//   image = source.img       an image file or a block device; empty or missing: no disk
//   read-only = no           yes: the image is never written; writes are held in memory
//   unreadable = 2050, 4000-4007   sectors (inclusive ranges) whose reads fail
//   unwritable = 100-199     sectors whose writes fail
//   corrupt = 300            sectors whose writes land with their first byte inverted
//   max-transfer = 0         transfers of more sectors fail (0: no limit)
//   failing-flush = 0        this flush (counted from 1) and every later one fails
//   pulled-at = 9000         a read reaching this sector pulls the disk out of the bay
//   transfer-pause = 0       milliseconds each read or write of the disk takes (at most
//                            10000): a slow disk, whose run lasts long enough to act in
//                            even where the chip copies nothing itself
//   [system disk]            the internal disk the system runs from (none without it)
//   image = pc.img           an image file or a block device, never written
//   letter = C               the drive letter of its volume, which spans the disk but
//                            its first MiB; the letter of the system's Windows folder
//
// Relative paths are taken from the machine file's folder. The commands that plug and
// unplug while the program runs are read from a file next to it (control_commands.h).
#include <cstdint>
#include <string>
#include <string_view>

#include "os/sim/devices/fault_map.h"

namespace os::sim {
enum class MachineChip { kJm352, kJm551, kJm329 };
enum class MachineDockFault { kNone, kNoPorts, kCopy };

struct MachineBay {
  std::string image;  // as written; empty: the bay is empty
  bool readOnly = false;
  clFaultMap faults;
  std::uint32_t transferPause = 0;  // milliseconds, <= kMaxTransferPause
};

struct MachineSystemDisk {
  std::string image;  // as written; empty: the machine has no system disk
  char letter = 'C';  // upper case
};

struct MachineDescription {
  bool dockPlugged = true;
  MachineChip chip = MachineChip::kJm352;
  MachineDockFault fault = MachineDockFault::kNone;
  std::uint32_t commandPause = 0;  // milliseconds, <= kMaxCommandPause
  std::string log;  // as written; empty: the default
  MachineBay bays[2];  // A, B
  MachineSystemDisk systemDisk;
};

inline constexpr std::uint32_t kMaxCommandPause = 10000;
inline constexpr std::uint32_t kMaxTransferPause = 10000;

// Longer files are no machine file (a disk image named by mistake) and are refused unread.
inline constexpr std::uint64_t kMaxMachineFileBytes = 64 * 1024;

// false with error "line N: ..." for an unknown section or key, a bad value, a range with
// FIRST > LAST or a number that does not fit; the description is then left as it was.
bool ParseMachineFile(std::string_view text, MachineDescription& machine, std::string& error);
// ParseMachineFile over the file at path; error "cannot read PATH", "PATH is no regular
// file" or "PATH is larger than 64 KiB" when it cannot be had.
bool LoadMachineFile(const std::string& path, MachineDescription& machine, std::string& error);
// The machine without a machine file: no dock.
MachineDescription DefaultMachine();
}  // namespace os::sim
