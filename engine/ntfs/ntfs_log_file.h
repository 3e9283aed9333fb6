#pragma once
// The $LogFile restart area, brought up to the last record in the log's buffer page so
// that the rebuilt volume's log agrees with itself.
#include <cstdint>
#include <span>

// log: the log's data from its start. Makes the buffer page at 0x3000 a copy of the one at
// 0x2000; L = that page's last end LSN; in the restart area with the larger current LSN
// (the second on a tie) that is not at L yet: current LSN = L, last LSN data length = the
// client data length of the record at (L x 8) & 0xFFF, and the first client's oldest LSN
// = its client restart LSN, which becomes L.
// NTFS_OK when patched or already current. NTFS_INVALID, with the log left exactly as it
// was, when it is shorter than four pages or an offset it holds places a field outside its
// page, over another field or on the bytes a page's update sequence guards (an empty log
// reads as all 0xFF).
std::uint32_t PatchLogFileRestart(std::span<std::uint8_t> log);
