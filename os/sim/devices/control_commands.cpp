/*
 * Turns text appended to a control file into plug and unplug commands. Poll reads the bytes past
 * its saved offset and hands them to ReadControlCommands, which splits them into lines and
 * lowercased words and sorts each line into a command, a fault or nothing. Poll then moves its
 * offset and line count forward by what was consumed, so an unfinished last line is read again
 * next time.
 */
#include "os/sim/devices/control_commands.h"

#include <algorithm>
#include <fstream>

namespace os::sim {
namespace {
// '\r' counts as blank so that a line ending in CR LF gives the same words as one ending in LF.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::vector<std::string> Words(std::string_view line) {
  std::vector<std::string> words;
  std::size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && IsBlank(line[at])) ++at;
    std::size_t end = at;
    while (end < line.size() && !IsBlank(line[end])) ++end;
    if (end > at) {
      std::string w(line.substr(at, end - at));
      for (char& c : w)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      words.push_back(std::move(w));
    }
    at = end;
  }
  return words;
}

bool Command(const std::vector<std::string>& words, ControlCommand& command) {
  if (words.size() != 2) return false;
  if (words[0] == "plug") command.plug = true;
  else if (words[0] == "unplug") command.plug = false;
  else return false;
  if (words[1] == "dock") command.target = ControlCommand::kDock;
  else if (words[1] == "a") command.target = ControlCommand::kBayA;
  else if (words[1] == "b") command.target = ControlCommand::kBayB;
  else return false;
  return true;
}

constexpr std::uint64_t kMaxLineBytes = 1024 * 1024;
}  // namespace

ControlRead ReadControlCommands(std::string_view text, std::uint64_t consumed, std::uint64_t linesBefore) {
  ControlRead read;
  if (consumed > text.size()) consumed = linesBefore = 0;
  read.consumed = consumed;
  read.lines = linesBefore;
  std::size_t at = static_cast<std::size_t>(consumed);
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    // For "plug dock", a newline and "plug a", consumed stops at 10 and the last 6 bytes wait.
    if (end == std::string_view::npos) break;
    const std::string_view body = text.substr(at, end - at);
    at = end + 1;
    read.consumed = at;
    // Blank and comment lines count too, so the number in a fault matches the line in the file.
    ++read.lines;
    const std::vector<std::string> words = Words(body);
    if (words.empty() || words[0].front() == '#') continue;
    ControlCommand command;
    if (Command(words, command)) read.commands.push_back(command);
    else read.faults.push_back("line " + std::to_string(read.lines) + ": not a command: " + std::string(body));
  }
  return read;
}

ControlRead clControlFile::Poll() {
  std::ifstream in(path_, std::ios::binary);
  if (!in) return {{}, {}, consumed_, lines_};
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  if (size < 0) return {{}, {}, consumed_, lines_};
  if (static_cast<std::uint64_t>(size) < consumed_) consumed_ = lines_ = 0;  // made afresh
  in.seekg(static_cast<std::streamoff>(consumed_));
  // At most 1 MiB is taken per poll; whatever lies beyond waits for the next one.
  std::string text(std::min<std::uint64_t>(static_cast<std::uint64_t>(size) - consumed_, kMaxLineBytes), '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(in.gcount()));
  // The text starts at consumed_, so the offset passed is 0, while lines_ goes in whole to keep
  // fault numbers counting from the file's start.
  ControlRead read = ReadControlCommands(text, 0, lines_);
  // No person types such a line, and it could never complete within one read.
  if (read.consumed == 0 && text.size() == kMaxLineBytes) {
    read.consumed = text.size();
    read.faults.push_back("line " + std::to_string(lines_ + 1) + ": longer than 1 MiB, skipped");
  }
  consumed_ += read.consumed;
  lines_ = read.lines;
  read.consumed = consumed_;
  return read;
}
}  // namespace os::sim
