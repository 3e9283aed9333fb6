#pragma once
// Opening one file to every user of the machine.
#include <cstdint>

// The built-in Users group, S-1-5-32-545, named by number: the group's name differs with
// the language of Windows, its number does not.
inline constexpr std::uint8_t kUsersSid[16] = {1, 2, 0, 0, 0, 0, 0, 5, 32, 0, 0, 0, 0x21, 0x02, 0, 0};
// "Modify" as the security dialog shows it: read, write, run and delete, but no change
// of the permissions or the owner.
inline constexpr std::uint32_t kModifyAccess = 0x001301BF;

// Grants the Users group modify access to the file, keeping every other entry and the
// inheritance state (NT family; 0 at once on the 9x family). 0, the first Windows error,
// or -1 when a step failed without one.
std::int32_t GrantUsersAccess(const char* path);
