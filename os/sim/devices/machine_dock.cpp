/*
 * Builds a clone dock out of simulated USB, bridge and disk objects and changes it while the
 * program runs. Start adds the controller first, because plugging the dock needs its root hub;
 * hub, USB device and bridge then come before the bays, whose disks hang from the device. Poll
 * feeds commands from the control file to Run, which compares each with the present state before
 * it plugs or unplugs. The pointers hub_ and disks_ are that state: null means unplugged. Transfer
 * records are drained to the log before a disk or the dock is taken away.
 */
#include "os/sim/devices/machine_dock.h"

#include <cstring>
#include <filesystem>
#include <utility>

#include "os/device_side.h"
#include "os/setupapi.h"
#include "os/ticks.h"
#include "os/sim/devices/image_disk.h"
#include "os/sim/devices/machine_system_disk.h"
#include "os/sim/sim_windows.h"

namespace os::sim {
namespace {
constexpr std::uint32_t kDockRootPort = 1;  // of the root hub
constexpr std::uint32_t kDockHubPort = 3;   // of the dock's own hub
constexpr const char* kBayNames[2] = {"A", "B"};

const char* ChipName(MachineChip chip) {
  switch (chip) {
    case MachineChip::kJm352: return "JM352";
    case MachineChip::kJm551: return "JM551";
    case MachineChip::kJm329: return "JM329";
  }
  return "?";
}

// The bays' disks as a USB mass-storage device lists them; bay A is disk 1, bay B disk 2.
SimDiskParams BayParams(int bay, DevInst parent) {
  // The same number ends up in the path, the device id and deviceNumber: bay 0 gives n = "1", the
  // serial part 0000001 and disk 1.
  const std::string n = std::to_string(bay + 1);
  SimDiskParams p;
  p.interfacePath = "\\\\?\\usbstor#disk&ven_kestovar&prod_bay_" + n + "&rev_1.00#000000" + n +
                    "&0#{53f56307-b6bf-11d0-94f2-00a0c91efb8b}";
  p.deviceId = "USBSTOR\\DISK&VEN_KESTOVAR&PROD_BAY_" + n + "\\000000" + n;
  p.deviceNumber = bay + 1;
  p.vendor = "Kestovar";
  p.product = "Bay " + std::string(kBayNames[bay]) + "          ";
  p.revision = "1.00";
  p.parent = parent;
  return p;
}

void Announce(WParam event, const Guid& interfaceClass, const std::string& path) {
  const std::vector<std::uint8_t> record = InterfaceRecord(interfaceClass, path);
  AnnounceDeviceChange(event, record);
}
}  // namespace

clMachineDock::clMachineDock(MachineDescription machine, std::string folder, const std::string& log,
                             std::string control)
    : machine_(std::move(machine)), folder_(std::move(folder)) {
  if (!log.empty()) log_.open(log, std::ios::app);
  if (!control.empty()) control_ = std::make_unique<clControlFile>(std::move(control));
}

bool clMachineDock::Start(std::string& why) {
  controller_ = &AddSimUsbController({});
  Log(std::string("machine: ") + (machine_.dockPlugged ? "the dock is plugged in" : "no dock"));
  std::string line;
  if (!AddMachineSystemDisk(machine_.systemDisk, folder_, line, why)) return false;
  if (!line.empty()) Log(line);
  return !machine_.dockPlugged || PlugDock(false, why);
}

std::uint8_t clMachineDock::PortOf(int bay) const {
  const std::uint8_t a = machine_.chip == MachineChip::kJm551 ? 1 : 0;
  // The two bays get different ports whatever the chip: 0 and 1 for A and B, or 1 and 0 on a
  // JM551.
  return static_cast<std::uint8_t>(bay == 0 ? a : 1 - a);
}

bool clMachineDock::PlugDock(bool announce, std::string& why) {
  SimBridgeParams params;
  std::uint16_t product = 0x2352;
  switch (machine_.chip) {
    case MachineChip::kJm352: params.inquiryTag = "j352"; break;
    case MachineChip::kJm551: params.inquiryTag = "j551"; product = 0x2551; break;
    case MachineChip::kJm329: params.inquiryTag = "j329"; params.copyCapable = false; break;
  }
  params.reportsPorts = machine_.fault != MachineDockFault::kNoPorts;
  params.copyFails = machine_.fault == MachineDockFault::kCopy;
  hub_ = &PlugSimUsbHub(controller_->rootHub, kDockRootPort, 4);
  SimUsbDeviceParams usb;
  usb.vendorId = 0x152D;
  usb.productId = product;
  usb.manufacturer = "Morvane Electronics";
  usb.product = "Clone Dock";
  usb_ = &PlugSimUsbDevice(*hub_, kDockHubPort, usb);
  bridge_ = std::make_shared<SimBridge>();
  bridge_->params = params;
  Log(std::string("plug dock: chip ") + ChipName(machine_.chip));
  // Arrivals go out from the top of the tree down, hub, device, then the disks in PlugBay;
  // UnplugDock reports removals the other way round.
  if (announce) {
    Announce(kDbtDeviceArrival, kGuidDevInterfaceUsbHub, "\\\\?\\" + hub_->name);
    Announce(kDbtDeviceArrival, kGuidDevInterfaceUsbDevice, usb_->interfacePath);
  }
  for (int bay = 0; bay < 2; ++bay)
    if (!machine_.bays[bay].image.empty() && !PlugBay(bay, announce, why)) return false;
  return true;
}

// Must be called with the dock plugged in, as hub_ and usb_ are used unchecked; Run makes sure of
// that. The transfers are drained first because the bridge and the disk pointers that lead to them
// are dropped below.
void clMachineDock::UnplugDock() {
  DrainTransfers();
  // The paths are copied now because the announcements come after the objects have left the
  // machine.
  const std::string usbPath = usb_->interfacePath;
  const std::string hubPath = "\\\\?\\" + hub_->name;
  std::vector<std::string> diskPaths;
  for (SimDisk*& disk : disks_) {
    if (disk) diskPaths.push_back(disk->params.interfacePath);
    disk = nullptr;
  }
  // The hub takes everything below it out of the machine, the disks with it.
  UnplugSimUsb(controller_->rootHub, kDockRootPort);
  hub_ = nullptr;
  usb_ = nullptr;
  bridge_.reset();
  Log("unplug dock");
  for (const std::string& path : diskPaths) Announce(kDbtDeviceRemoveComplete, kGuidDevInterfaceDisk, path);
  Announce(kDbtDeviceRemoveComplete, kGuidDevInterfaceUsbDevice, usbPath);
  Announce(kDbtDeviceRemoveComplete, kGuidDevInterfaceUsbHub, hubPath);
}

bool clMachineDock::PlugBay(int bay, bool announce, std::string& why) {
  const MachineBay& b = machine_.bays[bay];
  if (b.image.empty()) {
    why = std::string("bay ") + kBayNames[bay] + " has no image in the machine file";
    return false;
  }
  std::filesystem::path path(b.image);
  if (path.is_relative() && !folder_.empty()) path = std::filesystem::path(folder_) / path;
  // Sector size 0 accepts a device's own size and means 512 for an image file. The number bay + 1
  // matches deviceNumber in BayParams, so both name the same disk.
  auto image = clImageDisk::Open(path.string(), 0, bay + 1, b.readOnly);
  if (!image) {
    why = std::string("bay ") + kBayNames[bay] + ": cannot open " + path.string();
    return false;
  }
  // The program writes a marker to both bays when it tells them apart; a read-only bay
  // keeps such writes in memory, as a disk's cache would until it is pulled.
  if (b.readOnly) image->KeepWritesInMemory();
  image->Faults() = b.faults;
  image->SetTransferPause(b.transferPause);
  // Read before std::move gives the disk away; image is null afterwards, and the log line still
  // needs the count.
  const std::uint64_t sectors = image->GetSectorCount();
  disks_[bay] = &AddSimDisk(BayParams(bay, usb_->node), std::move(image));
  AddBridgeBay(bridge_, *disks_[bay], PortOf(bay));
  if (const std::uint32_t pause = machine_.commandPause) {
    // The handler the disk has by now moves into a wrapper that sleeps and then passes the request
    // on, so a handler set later would lose the pause. With a pause of 0 the disk keeps its
    // handler as it is.
    auto chip = std::move(disks_[bay]->scsiHandler);
    disks_[bay]->scsiHandler = [chip, pause](ScsiRequest& r) {
      os::Sleep(pause);
      return chip(r);
    };
  }
  Log(std::string("plug ") + kBayNames[bay] + ": " + path.string() + ", " + std::to_string(sectors) + " sectors");
  if (announce) Announce(kDbtDeviceArrival, kGuidDevInterfaceDisk, disks_[bay]->params.interfacePath);
  return true;
}

void clMachineDock::UnplugBay(int bay, bool announce) {
  DrainTransfers();
  // The slot is emptied first, so BayPlugged answers false from here on; the caller must have
  // checked that a disk is there.
  SimDisk* disk = std::exchange(disks_[bay], nullptr);
  // The same PortOf mapping as in PlugBay finds the slot: on a JM551, bay A clears bays[1].
  bridge_->bays[PortOf(bay)] = nullptr;
  disk->scsiHandler = nullptr;
  VanishSimDisk(*disk);
  Log(std::string("unplug ") + kBayNames[bay]);
  if (announce) Announce(kDbtDeviceRemoveComplete, kGuidDevInterfaceDisk, disk->params.interfacePath);
}

bool clMachineDock::Run(const ControlCommand& command) {
  std::string why;
  if (command.target == ControlCommand::kDock) {
    // Equal means the wish is already met: plug = true with the dock in, or plug = false with it
    // out.
    if (command.plug == DockPlugged()) {
      Log(std::string("ignored: the dock is ") + (command.plug ? "plugged in already" : "not plugged in"));
      return false;
    }
    if (!command.plug) {
      UnplugDock();
      return true;
    }
    if (PlugDock(true, why)) return true;
    Log("plug dock: " + why);
    return false;
  }
  // Past the dock branch, any target other than kBayA is taken as bay B.
  const int bay = command.target == ControlCommand::kBayA ? 0 : 1;
  if (!DockPlugged()) {
    Log(std::string("ignored: no dock for bay ") + kBayNames[bay]);
    return false;
  }
  if (command.plug == BayPlugged(bay)) {
    Log(std::string("ignored: bay ") + kBayNames[bay] + (command.plug ? " holds its disk already" : " is empty"));
    return false;
  }
  if (!command.plug) {
    UnplugBay(bay, true);
    return true;
  }
  if (PlugBay(bay, true, why)) return true;
  Log(why);
  return false;
}

void clMachineDock::Poll() {
  // Drained before the commands run, so that earlier transfers stand in the log ahead of the
  // changes. This happens without a control file too.
  DrainTransfers();
  if (!control_) return;
  const ControlRead read = control_->Poll();
  for (const std::string& fault : read.faults) Log("control: " + fault);
  for (const ControlCommand& command : read.commands) Run(command);
}

void clMachineDock::DrainTransfers() {
  if (bridge_) {
    for (const SimBridgeCopy& c : bridge_->copies) {
      dockCopied_ += c.count;
      Log("copy in the dock: port " + std::to_string(c.fromPort) + " LBA " + std::to_string(c.fromLba) +
          " to port " + std::to_string(c.toPort) + " LBA " + std::to_string(c.toLba) + ", " +
          std::to_string(c.count) + " sectors");
    }
    // Cleared once counted, so the next drain does not add the same sectors to dockCopied_ again.
    bridge_->copies.clear();
    bridge_->copyCounts.clear();
  }
  // The disks' records of what the program did would grow without end in a long run.
  for (int bay = 0; bay < 2; ++bay) {
    SimDisk* disk = disks_[bay];
    if (!disk) continue;
    std::uint64_t read = 0, written = 0;
    for (const TransferRecord& t : disk->transfers)
      if (t.ok) (t.write ? written : read) += t.done;
    if (read || written)
      Log(std::string("bay ") + kBayNames[bay] + " through the computer: " + std::to_string(read) + " bytes read, " +
          std::to_string(written) + " bytes written");
    disk->transfers.clear();
    disk->requests.clear();
    disk->scsiRequests.clear();
  }
}

void clMachineDock::Log(const std::string& line) {
  if (log_) log_ << line << '\n' << std::flush;
}

bool clMachineDock::MachinePathFromArguments(int argc, const char* const* argv, const char* environment,
                                             std::string& path, std::string& why) {
  path.clear();
  for (int i = 1; i < argc; ++i) {
    // A --machine at the very end has no value and falls through to the error; when it is given
    // twice, the last one counts.
    if (std::strcmp(argv[i], "--machine") == 0 && i + 1 < argc) {
      path = argv[++i];
    } else {
      why = std::string("unknown argument ") + argv[i] + " (usage: KestovarSim.exe [--machine FILE])";
      return false;
    }
  }
  // The environment is only a fallback and may be null.
  if (path.empty() && environment) path = environment;
  return true;
}
}  // namespace os::sim
