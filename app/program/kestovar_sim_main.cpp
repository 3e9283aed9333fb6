// The entry point of KestovarSim.exe: the same program on the real system's windows,
// files and shell, with the disks, USB tree and clone dock of the simulated machine that
// a machine file describes (os/sim/devices/machine_file.h). The control file next to the
// machine file is polled on a timer of the user-interface thread, so plugs and unplugs
// arrive between the program's own messages as the system's device changes do.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/kestovar_program.h"
#include "os/sim/devices/machine_dock.h"
#include "os/window.h"

namespace {
constexpr std::uintptr_t kPollTimer = 1;
constexpr std::uint32_t kPollMilliseconds = 200;

class clMachinePoll : public os::clWindowProcedure {
public:
  explicit clMachinePoll(os::sim::clMachineDock& dock) : dock_(dock) {}
  void HandleWindowMessage(os::WindowMessage& m) override {
    if (m.message != os::kWmTimer || m.wParam != kPollTimer) return;
    // A command can make the program pump messages (a removal during a clone); the
    // timer must not poll again inside its own poll.
    if (polling_) return;
    polling_ = true;
    dock_.Poll();
    polling_ = false;
    m.handled = true;
  }

private:
  os::sim::clMachineDock& dock_;
  bool polling_ = false;
};

int Refuse(const std::string& why) {
  std::fprintf(stderr, "KestovarSim: %s\n", why.c_str());
  return 2;
}
}  // namespace

int main(int argc, char** argv) {
  std::string path, why;
  if (!os::sim::clMachineDock::MachinePathFromArguments(argc, argv, std::getenv("KESTOVAR_MACHINE"), path, why))
    return Refuse(why);
  os::sim::MachineDescription machine = os::sim::DefaultMachine();
  if (!path.empty() && !os::sim::LoadMachineFile(path, machine, why)) return Refuse(why);
  std::string folder, log, control;
  if (!path.empty()) {
    folder = std::filesystem::path(path).parent_path().string();
    log = machine.log.empty() ? path + ".log" : machine.log;
    if (std::filesystem::path(log).is_relative()) log = (std::filesystem::path(folder) / log).string();
    control = path + ".control";
  }
  os::sim::clMachineDock dock(std::move(machine), folder, log, control);
  if (!dock.Start(why)) return Refuse(why);
  clMachinePoll poll(dock);
  const os::Handle window = os::CreateHiddenWindow(&poll);
  if (window == 0 || !os::SetTimer(window, kPollTimer, kPollMilliseconds))
    return Refuse("no window for the machine's control file");
  const int code = KestovarMain();
  os::DestroyWindow(window);
  return code;
}
