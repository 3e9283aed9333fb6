// The machine file and the control file of KestovarSim.exe are typed by people: any text
// must parse or be refused whole, and a refusal leaves the description untouched. The
// control reader must never step past the text nor count a partial line as read.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "os/sim/devices/control_commands.h"
#include "os/sim/devices/machine_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  os::sim::MachineDescription machine;
  machine.log = "untouched";
  std::string error;
  const bool ok = os::sim::ParseMachineFile(text, machine, error);
  if (ok != error.empty()) __builtin_trap();
  if (!ok && (machine.log != "untouched" || error.rfind("line ", 0) != 0)) __builtin_trap();
  for (const os::sim::MachineBay& bay : machine.bays)
    for (const auto* ranges : {&bay.faults.unreadable, &bay.faults.unwritable, &bay.faults.corrupted})
      for (const clLbaRange& r : *ranges)
        if (r.first > r.last) __builtin_trap();

  const std::uint64_t consumed = size ? data[0] % (size + 1) : 0;
  const os::sim::ControlRead read = os::sim::ReadControlCommands(text, consumed, 0);
  if (read.consumed > size) __builtin_trap();
  if (read.consumed > 0 && text[read.consumed - 1] != '\n' && read.consumed != consumed) __builtin_trap();
  if (read.commands.size() + read.faults.size() > read.lines) __builtin_trap();
  return 0;
}
