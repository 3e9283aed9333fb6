#pragma once
// The system's disk and file-system tools as the tests call them through the shell.
#include <string>

#include "tests/support/partition_dump.h"
#include "tests/support/temp_dir.h"

namespace kvtest {

// One shell word, for the paths of the tests' scratch folders (which hold no quote).
inline std::string Quote(const std::string& s) { return "'" + s + "'"; }

// The command's output, with the sbin folders on PATH where the partitioning tools live;
// status is the command's exit code (RunCapture gives the wait status).
inline std::string Tool(const std::string& command, int* status = nullptr) {
  std::string out = RunCapture("PATH=$PATH:/usr/sbin:/sbin " + command, status);
  if (status != nullptr && *status > 0) *status = (*status >> 8) & 0xFF;
  return out;
}

// A fixture script of tests/fixtures.
inline std::string FixtureScript(const char* name) { return (SourceDir() / "tests/fixtures" / name).string(); }

}  // namespace kvtest
