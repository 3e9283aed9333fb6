/*
 * Walks the disk from sector 0 to its end, cuts it into runs of one status and turns the runs into
 * the text of a mapfile. Each sorted list is followed by its own index, which moves forward only,
 * so the cost grows with the lists and not with the disk. The text is complete in memory before
 * WriteWholeFile gets it.
 */
#include "tools/clone/rescue_mapfile.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

#include "tools/clone/whole_file.h"

bool WriteRescueMapfile(const std::string& path, const std::vector<std::pair<std::uint64_t, std::uint64_t>>& readAreas,
                        const std::vector<clUnreadableRange>& unreadable, std::uint64_t diskSectors,
                        std::uint32_t sectorBytes, std::string& why) {
  struct Block {
    std::uint64_t first, end;
    char status;
  };
  std::vector<Block> blocks;
  std::string out;
  try {
    std::size_t a = 0, u = 0;
    std::uint64_t pos = 0;
    while (pos < diskSectors) {
      while (u < unreadable.size() && unreadable[u].last < pos) ++u;
      while (a < readAreas.size() && readAreas[a].second <= pos) ++a;
      char status = '?';
      std::uint64_t next = diskSectors;
      // Unreadable wins where both lists cover pos. Its last sector is inclusive, while a read
      // area's end is exclusive, hence the + 1 below.
      if (u < unreadable.size() && unreadable[u].first <= pos) {
        status = '-';
        next = std::min(next, unreadable[u].last + 1);
      } else {
        // An unreadable range cuts a read area: with [0, 100) read and sectors 10 to 11
        // unreadable, the blocks are 0-10 '+', 10-12 '-' and 12-100 '+'.
        if (u < unreadable.size()) next = std::min(next, unreadable[u].first);
        if (a < readAreas.size() && readAreas[a].first <= pos) {
          status = '+';
          next = std::min(next, readAreas[a].second);
        } else if (a < readAreas.size()) {
          next = std::min(next, readAreas[a].first);
        }
      }
      if (!blocks.empty() && blocks.back().status == status) {
        blocks.back().end = next;
      } else {
        blocks.push_back({pos, next, status});
      }
      pos = next;
    }
    out = "# Mapfile. Created by kestovar-clone\n"
          "# '+' read and copied, '-' unreadable (written as zeros), '?' never read (free space, unused areas)\n"
          "# current_pos  current_status  current_pass\n0x00000000     +               1\n"
          "#      pos        size  status\n";
    for (const Block& b : blocks) {
      char line[80];
      std::snprintf(line, sizeof line, "0x%08" PRIX64 "  0x%08" PRIX64 "  %c\n", b.first * sectorBytes,
                    (b.end - b.first) * sectorBytes, b.status);
      out += line;
    }
  } catch (...) {
    why = "no memory for the mapfile";
    return false;
  }
  return WriteWholeFile(path, out, why);
}
