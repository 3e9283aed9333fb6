#pragma once
// What reading a GPT found, in the user's words: which copy was used and why, or why none
// could be.
#include <cstdint>
#include <string>
#include <vector>

#include "disk/gpt_table.h"

// read: whether ReadGptTable made a table. Notes for a table read around damage or from a
// moved disk; the fault when there is no table.
void NoteGptRead(const clGptReadReport& report, bool read, std::uint64_t totalSectors, std::vector<std::string>& notes,
                 std::string& fault);
