#pragma once
// The simulated machine's service manager and process starts, for tests: the services
// the machine has and how they behave when stopped, the programs the program started,
// and the files it asked to be deleted at the next restart.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace os::sim {
struct SimService {
  std::uint32_t serviceType = 0x1;  // a kernel driver
  std::string binaryPath;           // as QueryServiceConfigA gives it
  std::uint32_t state = 1;          // stopped
  // After a stop request the service reports "stop pending" for this many state queries,
  // then "stopped"; -1: it never stops.
  int stopPendingQueries = 0;
  std::uint32_t stopError = 0;    // the error of every stop request (0: accepted)
  std::uint32_t deleteError = 0;  // the error of every deletion (0: accepted)
  bool markedForDelete = false;   // deleted while running: it goes when it stops
};

// Adds or replaces the service; it has no registry key of its own unless the test makes one
// (its deletion removes "System\CurrentControlSet\Services\<name>" as Windows does).
void AddService(const std::string& name, const SimService& service);
// The services the machine has, by name as added.
const std::map<std::string, SimService>& Services();
// How often the program asked for a service's state and for a stop since the reset.
int ServiceStateQueries();
int ServiceStopRequests();

struct StartedProgram {
  std::string path, folder;
};
std::vector<StartedProgram> StartedPrograms();
// Paths given to DeleteAtRestart, in order.
std::vector<std::string> RestartDeletes();
// The next starts fail with this error (0: they succeed when the file exists).
void FailProgramStarts(std::uint32_t error);
// Restarts of Windows the program asked for and that succeeded.
int RestartRequests();
// The next restart requests fail with this error (0: they succeed with the shutdown
// privilege enabled).
void FailRestarts(std::uint32_t error);
// Whether the program turned the critical-error boxes off.
bool CriticalErrorsQuiet();
}  // namespace os::sim
