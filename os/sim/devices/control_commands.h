#pragma once
// The control file of KestovarSim.exe ("MACHINE.control" next to the machine file): a
// test or a person appends one command per line, and the simulated machine carries out
// each complete line once:
//   plug dock | unplug dock | plug A | unplug A | plug B | unplug B
// Blank lines and lines starting with '#' are skipped; words ignore case. A last line
// without its newline is still being written and waits for the next poll.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace os::sim {
struct ControlCommand {
  enum Target { kDock, kBayA, kBayB } target = kDock;
  bool plug = true;
  bool operator==(const ControlCommand&) const = default;
};

struct ControlRead {
  std::vector<ControlCommand> commands;
  std::vector<std::string> faults;  // "line N: ..." for each line that is no command
  std::uint64_t consumed = 0;       // bytes of complete lines read, counted from the start
  std::uint64_t lines = 0;          // complete lines read, counted from the start
};

// The complete lines of text after the first `consumed` bytes (the lines carried out
// before, linesBefore of them). A text shorter than consumed was started afresh and is
// read from its start.
ControlRead ReadControlCommands(std::string_view text, std::uint64_t consumed, std::uint64_t linesBefore);

// The control file's reader: what the file gained since the last poll. A missing file
// gives nothing and keeps the place; a line longer than 1 MiB is skipped as a fault.
class clControlFile {
public:
  explicit clControlFile(std::string path) : path_(std::move(path)) {}
  ControlRead Poll();
  const std::string& Path() const { return path_; }

private:
  std::string path_;
  std::uint64_t consumed_ = 0;
  std::uint64_t lines_ = 0;
};
}  // namespace os::sim
