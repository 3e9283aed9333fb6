#pragma once
// Shell links (".LNK" shortcuts), written and read through the shell's own link object.
#include <cstdint>
#include <string>

namespace os {
struct ShellLink {
  std::string target;         // 8-bit path of the program
  std::string workingFolder;
  std::string iconPath;
  int iconIndex = 0;
  int showCommand = 1;        // SW_* value
};

// Writes the link file at linkPath (8-bit; at most 259 characters once in UTF-16). 0 or an
// error number, never 0 on failure: a failing COM call that leaves no thread error answers
// its HRESULT.
std::uint32_t SaveShellLink(const ShellLink& link, const std::string& linkPath);
// Reads a link file back; 0 or an error number as above.
std::uint32_t LoadShellLink(const std::string& linkPath, ShellLink& link);
}  // namespace os
