#pragma once
// What fsck.fat -n says about a volume it finds in order: its version line and one
// summary line ("image: 12 files, 40/1000 clusters"). A note it does not count as an
// error (a free-cluster summary left unset, a dirty bit, a differing backup boot sector)
// is a line more, and a clone must give the system nothing to note.
#include <regex>
#include <sstream>
#include <string>

namespace kvtest {

inline bool FsckFatSaysOnlyItsSummary(const std::string& report) {
  static const std::regex kVersion(R"(fsck\.fat \d+\.\d+(\.\d+)? \(\d{4}-\d{2}-\d{2}\))");
  static const std::regex kSummary(R"(.*: \d+ files?, \d+/\d+ clusters)");
  std::istringstream in(report);
  std::string line;
  int summaries = 0;
  while (std::getline(in, line)) {
    if (std::regex_match(line, kVersion)) continue;
    if (!std::regex_match(line, kSummary)) return false;
    ++summaries;
  }
  return summaries == 1;
}

}  // namespace kvtest
