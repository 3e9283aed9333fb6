/*
 * Turns the text of a machine file into a MachineDescription, line by line. The last [section]
 * line seen decides which Apply function gets a key and its value, and the small parsers above
 * them turn the value into a number, choice or sector list. An Apply function answers an empty
 * string for success, else the reason, to which ParseMachineFile adds the line number. Values go
 * into a local description that replaces the caller's only after the last line, so a faulty file
 * changes nothing there. LoadMachineFile reads the file whole and hands it on.
 */
#include "os/sim/devices/machine_file.h"

#include <filesystem>
#include <fstream>
#include <limits>
#include <vector>

namespace os::sim {
namespace {
// '\r' is included so that files with Windows line ends parse the same; '\n' is left out because
// the parser splits on it.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// Decimal only; a value beyond 64 bits is refused, not wrapped.
bool Number(std::string_view s, std::uint64_t& value) {
  s = Trim(s);
  if (s.empty()) return false;
  value = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    const unsigned digit = static_cast<unsigned>(c - '0');
    // Tests before multiplying, so value * 10 + digit cannot wrap: after 1844674407370955161 a 5
    // still fits and gives the largest 64-bit value, a 6 is refused.
    if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return false;
    value = value * 10 + digit;
  }
  return true;
}

bool YesNo(std::string_view s, bool& value) {
  const std::string v = Lower(Trim(s));
  if (v == "yes" || v == "true" || v == "1") return value = true, true;
  if (v == "no" || v == "false" || v == "0") return value = false, true;
  return false;
}

// "2050, 4000-4007": single sectors and inclusive ranges; an empty list is none.
bool Ranges(std::string_view s, std::vector<clLbaRange>& ranges) {
  // Collected apart, so a list with a bad item adds nothing to ranges.
  std::vector<clLbaRange> found;
  s = Trim(s);
  while (!s.empty()) {
    const std::size_t comma = s.find(',');
    const std::string_view item = Trim(s.substr(0, comma));
    const bool more = comma != std::string_view::npos;
    s = more ? Trim(s.substr(comma + 1)) : std::string_view{};
    // An item must stand on both sides of a comma: "7,,8", ",7" and "7," all fail, while an empty
    // list passes without entering the loop.
    if (item.empty() || (more && s.empty())) return false;
    clLbaRange r;
    const std::size_t dash = item.find('-');
    // Without a dash, find gives npos and substr takes the whole item. "4000 - 4007" works because
    // Number trims, and "-5" fails on the empty first part.
    if (!Number(item.substr(0, dash), r.first)) return false;
    r.last = r.first;
    if (dash != std::string_view::npos && !Number(item.substr(dash + 1), r.last)) return false;
    if (r.first > r.last) return false;
    found.push_back(r);
  }
  // Appends, so a key given twice adds its sectors to the earlier ones.
  ranges.insert(ranges.end(), found.begin(), found.end());
  return true;
}

bool Chip(std::string_view s, MachineChip& chip) {
  const std::string v = Lower(Trim(s));
  if (v == "jm352") return chip = MachineChip::kJm352, true;
  if (v == "jm551") return chip = MachineChip::kJm551, true;
  if (v == "jm329") return chip = MachineChip::kJm329, true;
  return false;
}

bool DockFault(std::string_view s, MachineDockFault& fault) {
  const std::string v = Lower(Trim(s));
  if (v == "none") return fault = MachineDockFault::kNone, true;
  if (v == "no-ports") return fault = MachineDockFault::kNoPorts, true;
  if (v == "copy") return fault = MachineDockFault::kCopy, true;
  return false;
}

// A count of sectors or flushes that a 32- or 64-bit field holds.
bool Count32(std::string_view s, std::uint32_t& value) {
  std::uint64_t v = 0;
  if (!Number(s, v) || v > std::numeric_limits<std::uint32_t>::max()) return false;
  value = static_cast<std::uint32_t>(v);
  return true;
}

enum class Section { kNone, kDock, kBayA, kBayB, kSystemDisk };

// "" when the key is known and its value good, else why not.
std::string ApplyDock(const std::string& key, std::string_view value, MachineDescription& m) {
  if (key == "plugged") return YesNo(value, m.dockPlugged) ? "" : "plugged is yes or no";
  if (key == "chip") return Chip(value, m.chip) ? "" : "chip is JM352, JM551 or JM329";
  if (key == "fault") return DockFault(value, m.fault) ? "" : "fault is none, no-ports or copy";
  if (key == "log") return m.log = std::string(Trim(value)), "";
  if (key == "command-pause")
    return Count32(value, m.commandPause) && m.commandPause <= kMaxCommandPause ? "" : "command-pause is 0 to 10000";
  return "unknown key " + key + " in [dock]";
}

std::string ApplyBay(const std::string& key, std::string_view value, MachineBay& bay) {
  clFaultMap& f = bay.faults;
  if (key == "image") return bay.image = std::string(Trim(value)), "";
  if (key == "read-only") return YesNo(value, bay.readOnly) ? "" : "read-only is yes or no";
  if (key == "unreadable") return Ranges(value, f.unreadable) ? "" : "expected sectors like 7, 100-199";
  if (key == "unwritable") return Ranges(value, f.unwritable) ? "" : "expected sectors like 7, 100-199";
  if (key == "corrupt") return Ranges(value, f.corrupted) ? "" : "expected sectors like 7, 100-199";
  if (key == "max-transfer") return Count32(value, f.maxTransferSectors) ? "" : "expected a sector count";
  if (key == "failing-flush") return Number(value, f.failingFlush) ? "" : "expected a flush number";
  if (key == "pulled-at") return Number(value, f.pulledAtLba) ? "" : "expected a sector";
  // The value is stored before the limit is checked; one over the limit is dropped with the whole
  // description when parsing fails.
  if (key == "transfer-pause")
    return Count32(value, bay.transferPause) && bay.transferPause <= kMaxTransferPause ? ""
                                                                                       : "transfer-pause is 0 to 10000";
  return "unknown key " + key + " in a bay";
}

std::string ApplySystemDisk(const std::string& key, std::string_view value, MachineSystemDisk& disk) {
  if (key == "image") return disk.image = std::string(Trim(value)), "";
  if (key == "letter") {
    const std::string v = Lower(Trim(value));
    if (v.size() != 1 || v[0] < 'a' || v[0] > 'z') return "letter is one of A to Z";
    disk.letter = static_cast<char>(v[0] - 'a' + 'A');
    return "";
  }
  return "unknown key " + key + " in [system disk]";
}
}  // namespace

MachineDescription DefaultMachine() {
  MachineDescription m;
  m.dockPlugged = false;
  return m;
}

bool ParseMachineFile(std::string_view text, MachineDescription& machine, std::string& error) {
  MachineDescription m;
  Section section = Section::kNone;
  std::size_t number = 0;
  while (!text.empty()) {
    // Counts blank and comment lines too, so the number in an error is the one an editor shows.
    ++number;
    const std::size_t end = text.find('\n');
    const std::string_view line = Trim(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    const auto fail = [&](const std::string& why) {
      error = "line " + std::to_string(number) + ": " + why;
      return false;
    };
    // A comment needs a line of its own: a '#' after a value becomes part of that value.
    if (line.empty() || line.front() == '#' || line.front() == ';') continue;
    if (line.front() == '[') {
      // A lone "[" ends here, since its last character is no ']', so size() - 2 below cannot wrap.
      if (line.back() != ']') return fail("a section ends with ']'");
      std::string name = Lower(Trim(line.substr(1, line.size() - 2)));
      if (name == "dock") section = Section::kDock;
      else if (name == "bay a") section = Section::kBayA;
      else if (name == "bay b") section = Section::kBayB;
      else if (name == "system disk") section = Section::kSystemDisk;
      else return fail("unknown section [" + name + "]");
      continue;
    }
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) return fail("expected key = value");
    const std::string key = Lower(Trim(line.substr(0, equals)));
    // Only the first '=' splits, so a path may contain more of them.
    const std::string_view value = line.substr(equals + 1);
    std::string why;
    switch (section) {
      case Section::kNone: why = "key " + key + " before any section"; break;
      case Section::kDock: why = ApplyDock(key, value, m); break;
      case Section::kBayA: why = ApplyBay(key, value, m.bays[0]); break;
      case Section::kBayB: why = ApplyBay(key, value, m.bays[1]); break;
      case Section::kSystemDisk: why = ApplySystemDisk(key, value, m.systemDisk); break;
    }
    if (!why.empty()) return fail(why);
  }
  machine = std::move(m);
  return true;
}

bool LoadMachineFile(const std::string& path, MachineDescription& machine, std::string& error) {
  std::error_code ec;
  // With ec a missing path gives false instead of an exception. Pipes and devices are refused as
  // well, since reading them could wait or go on without end.
  if (!std::filesystem::is_regular_file(path, ec)) {
    error = path + " is no regular file";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read " + path;
    return false;
  }
  std::string text;
  char buffer[4096];
  // The last, short block makes read fail but still has gcount above 0: 5000 bytes come as 4096
  // and 904, and the next round gets 0 and stops.
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    text.append(buffer, static_cast<std::size_t>(in.gcount()));
    // Checked after each block, so a huge file is given up early rather than read to its end.
    if (text.size() > kMaxMachineFileBytes) {
      error = path + " is larger than 64 KiB";
      return false;
    }
  }
  return ParseMachineFile(text, machine, error);
}
}  // namespace os::sim
