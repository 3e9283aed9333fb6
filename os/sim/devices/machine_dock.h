#pragma once
// The clone dock of a machine file on the simulated machine: a USB controller, and while
// the dock is plugged an external hub with the dock's USB device, its bridge chip and
// the disks of its two bays. Plugging and unplugging the dock or a bay's disk changes the
// machine and announces the change to the program's windows (os::AnnounceDeviceChange)
// as the system does. What the dock did goes to its log file, one line per event.
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>

#include "os/sim/devices/control_commands.h"
#include "os/sim/devices/machine_file.h"
#include "os/sim/devices/sim_bridge.h"
#include "os/sim/devices/sim_usb.h"

namespace os::sim {
class clMachineDock {
public:
  // folder: where relative paths of the description start; log: the log file's path
  // (empty: no log); control: the control file's path (empty: none).
  clMachineDock(MachineDescription machine, std::string folder, const std::string& log, std::string control);
  // Adds the USB controller and the system disk and, when the description says so, plugs
  // the dock in without announcing it (the program finds it when it starts). false with
  // why when an image cannot be opened.
  bool Start(std::string& why);
  // Carries out one command; false (and a log line) when it changes nothing: the dock or
  // disk is already in or out, or the bay's image cannot be opened.
  bool Run(const ControlCommand& command);
  // Runs the control file's new commands and logs what the chip copied since the last
  // poll and what the computer moved through the bays.
  void Poll();

  bool DockPlugged() const { return hub_ != nullptr; }
  bool BayPlugged(int bay) const { return disks_[bay] != nullptr; }
  // Sectors the chip copied between the bays since the start.
  std::uint64_t DockCopiedSectors() const { return dockCopied_; }

  // The machine file's path given on the command line, else $KESTOVAR_MACHINE; empty for
  // the built-in machine. false with why for an argument it does not know.
  static bool MachinePathFromArguments(int argc, const char* const* argv, const char* environment, std::string& path,
                                       std::string& why);

private:
  bool PlugDock(bool announce, std::string& why);
  void UnplugDock();
  bool PlugBay(int bay, bool announce, std::string& why);
  void UnplugBay(int bay, bool announce);
  // The bridge port of a bay: bay A is port 0 except on a JM551.
  std::uint8_t PortOf(int bay) const;
  void Log(const std::string& line);
  void DrainTransfers();

  MachineDescription machine_;
  std::string folder_;
  std::ofstream log_;
  std::unique_ptr<clControlFile> control_;
  SimUsbController* controller_ = nullptr;
  SimUsbHub* hub_ = nullptr;
  SimUsbDevice* usb_ = nullptr;
  std::shared_ptr<SimBridge> bridge_;
  SimDisk* disks_[2] = {};
  std::uint64_t dockCopied_ = 0;
};
}  // namespace os::sim
