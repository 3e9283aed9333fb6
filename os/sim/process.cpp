// Programs started and restart deletions on the simulated machine: recorded, never run.
#include "os/file.h"
#include "os/process.h"
#include "os/shell.h"
#include "os/sim/sim_detail.h"
#include "os/sim/sim_machine.h"
#include "os/sim/sim_services.h"

namespace os::sim {
namespace {
// What the program asked for, together with the failures a test has set up. A zero error means the
// call is judged on its own merits.
struct State {
  std::vector<StartedProgram> started;
  std::vector<std::string> restartDeletes;
  std::uint32_t startError = 0;
  std::uint32_t restartError = 0;
  int restarts = 0;
  bool quietCriticalErrors = false;
};
State& P() {
  static State state;
  return state;
}
}  // namespace

// Returns a copy, so a list taken earlier neither grows with later starts nor vanishes on a reset.
std::vector<StartedProgram> StartedPrograms() { return P().started; }
std::vector<std::string> RestartDeletes() { return P().restartDeletes; }
// The error stays in force for every later StartProgram until it is set to 0 or the processes are
// reset.
void FailProgramStarts(std::uint32_t error) { P().startError = error; }
int RestartRequests() { return P().restarts; }
void FailRestarts(std::uint32_t error) { P().restartError = error; }
bool CriticalErrorsQuiet() { return P().quietCriticalErrors; }

namespace detail {
// Assigning a fresh State clears the records, the injected errors and the quiet flag together.
void ResetProcesses() { P() = State{}; }
}  // namespace detail
}  // namespace os::sim

namespace os {
bool StartProgram(const char* path, const char* folder) {
  // An injected error comes before any look at the path, so it also hides a missing file.
  if (sim::P().startError) return sim::detail::Fail(sim::P().startError);
  const std::uint32_t attributes = path ? GetFileAttributesA(path) : kInvalidFileAttributes;
  if (attributes == kInvalidFileAttributes) return false;
  if (attributes & kFileAttributeDirectory) return sim::detail::Fail(kErrorAccessDenied);
  if (folder) {
    const std::uint32_t f = GetFileAttributesA(folder);
    if (f == kInvalidFileAttributes || !(f & kFileAttributeDirectory)) return sim::detail::Fail(kErrorDirectory);
  }
  // Only a start that passed every check is recorded; a null folder is stored as an empty string.
  sim::P().started.push_back({path, folder ? folder : ""});
  return true;
}

// The request is logged before the file is looked at, so one for a missing file shows up in the
// log too. It neither adds to the started programs nor heeds the error set by FailProgramStarts.
bool StartElevated(const char* path) {
  if (!path) return false;
  // Logged as the shell request it is on Windows; the consent is always given here.
  sim::TheMachine().shellExecuteLog.push_back({"runas", std::string("\"") + path + "\"", "", "", kSwShowNormal});
  const std::uint32_t attributes = GetFileAttributesA(path);
  return attributes != kInvalidFileAttributes && !(attributes & kFileAttributeDirectory);
}

bool DeleteAtRestart(const char* path) {
  if (!sim::TheMachine().administrator) return sim::detail::Fail(kErrorAccessDenied);
  if (!path || GetFileAttributesA(path) == kInvalidFileAttributes) return false;
  // The file stays where it is; only the path is kept, in the caller's spelling.
  sim::P().restartDeletes.push_back(path);
  return true;
}

// The folder is created before it is protected, so a failed creation leaves no protection or
// access list behind. The protected list gets the display form, which MayChange lower-cases for
// comparing, while the access list is stored under the key.
bool CreateAdminOnlyFolder(const char* path) {
  sim::detail::SimPath p;
  if (!sim::detail::Resolve(path, p)) return false;
  if (!CreateDirectoryA(path)) return false;
  // From here on only an administrator may change what lies in the folder.
  sim::TheMachine().protectedFolders.push_back(p.display);
  // Protected, Administrators and SYSTEM full control, inherited by files and folders.
  static const std::uint8_t kAcl[] = {
      2, 0, 52, 0, 2, 0, 0, 0,                                                   // header
      0, 3, 24, 0, 0xFF, 0x01, 0x1F, 0, 1, 2, 0, 0, 0, 0, 0, 5, 32, 0, 0, 0, 0x20, 0x02, 0, 0,  // Administrators
      0, 3, 20, 0, 0xFF, 0x01, 0x1F, 0, 1, 1, 0, 0, 0, 0, 0, 5, 18, 0, 0, 0};    // SYSTEM
  os::FileDacl dacl;
  dacl.present = true;
  dacl.acl.assign(std::begin(kAcl), std::end(kAcl));
  // The protected flag keeps the parent folder's entries from being inherited into this list.
  dacl.control = kSeDaclPresent | kSeDaclProtected;
  sim::detail::StoreDacl(p.key, dacl);
  return true;
}
// Counts the request and nothing more: the recorded restart deletions are not carried out. An
// injected error wins over the missing privilege.
bool RestartWindows() {
  if (sim::P().restartError) return sim::detail::Fail(sim::P().restartError);
  if (!sim::EnabledPrivileges().count("SeShutdownPrivilege")) return sim::detail::Fail(kErrorPrivilegeNotHeld);
  ++sim::P().restarts;
  return true;
}

void FailCriticalErrorsQuietly() { sim::P().quietCriticalErrors = true; }
}  // namespace os
