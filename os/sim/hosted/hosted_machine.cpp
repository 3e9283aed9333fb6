// The machine the device side asks about when the real system runs the program: the real
// system decides who may open what, so the simulated devices take everyone as the
// administrator (as Wine does) and every system module as present.
#include <system_error>

#include "os/sim/sim_detail.h"
#include "os/sim/sim_machine.h"

namespace os::sim {
Machine& TheMachine() {
  static Machine machine;
  return machine;
}

// The proxy driver's 32-bit requests are never widened: the program opens its disks
// directly as the administrator it is taken for.
bool IsWow64() { return false; }

namespace detail {
// Scratch images of simulated drives go to the host's temporary folder.
const std::filesystem::path& Root() {
  static const std::filesystem::path root = [] {
    std::error_code ec;
    return std::filesystem::temp_directory_path(ec);
  }();
  return root;
}
}  // namespace detail
}  // namespace os::sim
