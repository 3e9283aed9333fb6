#pragma once
// A clone dock on the simulated machine for the cloner: a USB device under an external
// hub with an emulated bridge chip in front of two image files as its bays, the
// program's disks for them, and the dock list that recognises the dock and tells the
// bays apart, as the program does with a dock plugged in.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "base/byte_order.h"
#include "common/system/config_manager.h"
#include "common/system/os_version.h"
#include "devices/model/disk_list.h"
#include "devices/dock/kestovar_device_list.h"
#include "devices/nt/nt_disk.h"
#include "devices/usb/usb_device.h"
#include "devices/usb/usb_layout.h"
#include "os/sim/devices/sim_bridge.h"
#include "os/sim/sim_devices.h"
#include "os/sim/devices/sim_disks.h"

// The chips the emulated dock can carry.
enum class EmulatedChip {
  kJm352,  // copies between its bays; port 0 is bay A
  kJm551,  // copies between its bays; port 0 is bay B
  kJm329,  // a bridge of the family that cannot copy between its bays
};

// What goes wrong in the emulated dock.
enum class EmulatedDockFault {
  kNone,
  kNoPorts,      // the port query never answers
  kCopy,         // every copy between the bays fails, the bay test's too
  kCopyInClone,  // the bay test's copy works, every later one fails
};

struct EmulatedDockCounters {
  std::uint64_t dockBytes = 0;         // copied by the chip from bay to bay
  std::uint64_t hostReadBytes = 0;     // read from the source through the computer
  std::uint64_t hostWrittenBytes = 0;  // written to the destination through the computer
};

class clEmulatedDock {
public:
  static constexpr std::uint16_t kVendor = 0x152D;
  static constexpr char kMaker[] = "Morvane Electronics";

  // Puts source and destination into the dock's bays, source into bay A where the chip
  // letters its bays, and plugs the dock in. A message for the user when it fails.
  bool Plug(std::unique_ptr<clImageDisk> source, std::unique_ptr<clImageDisk> destination, EmulatedChip chip,
            EmulatedDockFault fault, std::int32_t sourceNumber, std::int32_t destinationNumber, std::string& why) {
    RefreshOsDescription();
    if (!BindConfigManager()) {
      why = "the simulated configuration manager cannot be bound";
      return false;
    }
    os::sim::SimBridgeParams params;
    std::uint16_t product = 0x2352;
    switch (chip) {
      case EmulatedChip::kJm352: params.inquiryTag = "j352"; break;
      case EmulatedChip::kJm551: params.inquiryTag = "j551"; product = 0x2551; break;
      case EmulatedChip::kJm329: params.inquiryTag = "j329"; params.copyCapable = false; break;
    }
    params.reportsPorts = fault != EmulatedDockFault::kNoPorts;
    params.copyFails = fault == EmulatedDockFault::kCopy;

    root_.root = true;
    root_.SetRemoved(false);
    root_.AddPorts(2);
    auto* hub = new clUsbHub;
    root_.PortAt(1)->AppendChild(hub);
    hub->owner = root_.PortAt(1);
    hub->SetRemoved(false);
    hub->AddPorts(4);
    clUsbPort* port = hub->PortAt(1);
    usb_ = new clDockUsbDevice;
    port->connectionInfo = ConnectionInfo(port->portNumber, product);
    port->AppendChild(usb_);
    usb_->owner = port;
    usb_->SetRemoved(false);
    usb_->connectionKey = port->ConnectionKey();
    usb_->devInst = os::sim::AddDevNode(os::sim::RootDevNode(), "USB\\VID_152D&PID_" + Hex4(product) + "\\DOCK");

    // Bay A is port 0 of a JM352 and port 1 of a JM551.
    const std::uint8_t sourcePort = chip == EmulatedChip::kJm551 ? 1 : 0;
    sourceImage_ = source.get();
    os::sim::SimDisk& sourceDisk = os::sim::AddSimDisk(BayParams(sourceNumber, "Bay source"), std::move(source));
    os::sim::SimDisk& destinationDisk =
        os::sim::AddSimDisk(BayParams(destinationNumber, "Bay destination"), std::move(destination));
    sourceDisk_ = &sourceDisk;
    destinationDisk_ = &destinationDisk;
    bridge_ = sourcePort == 0 ? os::sim::AttachSimBridge(params, sourceDisk, &destinationDisk)
                              : os::sim::AttachSimBridge(params, destinationDisk, &sourceDisk);

    disks_.Enumerate();
    programSource_ = FindProgramDisk(sourceNumber);
    programDestination_ = FindProgramDisk(destinationNumber);
    if (!programSource_ || !programDestination_ || !programSource_->AttachUsbDevice(usb_) ||
        !programDestination_->AttachUsbDevice(usb_)) {
      why = "the emulated dock's disks were not found on the simulated machine";
      return false;
    }
    list_.disks = &disks_;
    list_.OnDiskArrival(programSource_);
    list_.OnDiskArrival(programDestination_);
    // From here on the clone's copies fail; the bay test's went through.
    if (fault == EmulatedDockFault::kCopyInClone) bridge_->params.copyFails = true;
    // The bay test's marker is not part of the clone's count.
    bridge_->bytesCopied = 0;
    bridge_->copies.clear();
    DrainTransfers();
    counters_ = {};
    hostWrites_.clear();
    dockCopies_.clear();
    return true;
  }

  clKestovarDeviceList& List() { return list_; }
  clCustomKestovarDevice* Dock() const { return list_.masterDevice; }
  clNtDisk* ProgramSource() const { return programSource_; }
  clNtDisk* ProgramDestination() const { return programDestination_; }
  // The member of the dock in that bay; none when no member is lettered so.
  clDisk* DiskInBay(char bay) const {
    const clCustomKestovarDevice* dock = Dock();
    if (!dock) return nullptr;
    for (int i = 0; i < dock->memberCapacity; ++i)
      if (dock->Member(i).disk && dock->Member(i).bay == bay) return dock->Member(i).disk;
    return nullptr;
  }
  // Sectors of the source the emulated dock holds changed in memory (its image is never written).
  std::uint64_t SourceSectorsChanged() const { return sourceImage_ ? sourceImage_->HeldSectorsChanged() : 0; }

  // Takes the disks' transfer records into the counters (and the log, when there is one);
  // called often, so that the records never pile up.
  void DrainTransfers() {
    for (os::sim::SimDisk* disk : {sourceDisk_, destinationDisk_}) {
      if (!disk) continue;
      for (const os::sim::TransferRecord& t : disk->transfers) {
        if (!t.ok) continue;
        if (disk == sourceDisk_ && !t.write) counters_.hostReadBytes += t.done;
        if (disk == destinationDisk_ && t.write) {
          counters_.hostWrittenBytes += t.done;
          hostWrites_.push_back({t.offset, t.done});
        }
      }
      disk->transfers.clear();
      disk->scsiRequests.clear();
      disk->requests.clear();
    }
    if (bridge_) {
      counters_.dockBytes = bridge_->bytesCopied;
      for (const os::sim::SimBridgeCopy& c : bridge_->copies) dockCopies_.push_back(c);
      bridge_->copies.clear();
      bridge_->copyCounts.clear();
    }
    if (!keepLog) {
      hostWrites_.clear();
      dockCopies_.clear();
    }
  }
  const EmulatedDockCounters& Counters() const { return counters_; }

  // Keeps every copy and host write for WriteLog.
  bool keepLog = false;
  // "dock SOURCE_LBA DESTINATION_LBA COUNT" for every copy between the bays and "host LBA
  // COUNT" for every write to the destination through the computer, in sectors.
  bool WriteLog(const std::string& path) const {
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (!f) return false;
    const std::uint64_t s = destinationDisk_ ? destinationDisk_->SectorSize() : 512;
    for (const auto& c : dockCopies_)
      std::fprintf(f, "dock %llu %llu %llu\n", static_cast<unsigned long long>(c.fromLba),
                   static_cast<unsigned long long>(c.toLba), static_cast<unsigned long long>(c.count));
    for (const auto& w : hostWrites_)
      std::fprintf(f, "host %llu %llu\n", static_cast<unsigned long long>(w.offset / s),
                   static_cast<unsigned long long>((w.bytes + s - 1) / s));
    return std::fclose(f) == 0;
  }

  ~clEmulatedDock() {
    list_.ClearAll();
    disks_.Clear();
  }

private:
  class clDockUsbDevice : public clUsbDevice {
  protected:
    bool RequestStringDescriptor(std::uint8_t index, std::vector<std::uint8_t>& answer) override {
      const std::string text = index == 1 ? kMaker : index == 2 ? "Clone Dock" : "";
      if (text.empty()) return false;
      answer = {static_cast<std::uint8_t>(2 + 2 * text.size()), usbdesc::kStringDescriptorType};
      for (char c : text) {
        answer.push_back(static_cast<std::uint8_t>(c));
        answer.push_back(0);
      }
      return true;
    }
  };

  struct HostWrite {
    std::uint64_t offset = 0, bytes = 0;
  };

  static std::string Hex4(std::uint16_t v) {
    char text[8];
    std::snprintf(text, sizeof text, "%04X", v);
    return text;
  }

  static std::vector<std::uint8_t> ConnectionInfo(std::uint32_t port, std::uint16_t product) {
    std::vector<std::uint8_t> info(usbconn::kBlockBytes, 0);
    put32(info, usbconn::kConnectionIndex, port);
    info[usbconn::kDeviceDescriptor] = 18;
    info[usbconn::kDeviceDescriptor + 1] = 1;
    put16(info, usbconn::kDeviceDescriptor + usbdesc::kBcdUsb, 0x200);
    put16(info, usbconn::kDeviceDescriptor + usbdesc::kIdVendor, kVendor);
    put16(info, usbconn::kDeviceDescriptor + usbdesc::kIdProduct, product);
    info[usbconn::kDeviceDescriptor + usbdesc::kIManufacturer] = 1;
    info[usbconn::kDeviceDescriptor + usbdesc::kIProduct] = 2;
    put16(info, usbconn::kDeviceAddress, 1);
    put32(info, usbconn::kConnectionStatus, usbconn::kDeviceConnected);
    return info;
  }

  os::sim::SimDiskParams BayParams(std::int32_t number, const std::string& product) const {
    os::sim::SimDiskParams params;
    const std::string n = std::to_string(number);
    params.interfacePath = "\\\\?\\usbstor#disk&ven_kestovar&prod_dock_bay_" + n + "&rev_1.00#dock000" + n +
                           "&0#{53f56307-b6bf-11d0-94f2-00a0c91efb8b}";
    params.deviceId = "USBSTOR\\DISK&VEN_KESTOVAR&PROD_DOCK_BAY_" + n + "\\DOCK000" + n;
    params.parent = usb_->devInst;
    params.deviceNumber = number;
    params.vendor = "Kestovar";
    params.product = product;
    params.revision = "1.00";
    return params;
  }

  clNtDisk* FindProgramDisk(std::int32_t number) {
    for (clDevice* d = disks_.FirstDevice(); d; d = disks_.NextDevice(d)) {
      auto* disk = static_cast<clNtDisk*>(d);
      if (disk->DiskNumber() == number) return disk;
    }
    return nullptr;
  }

  clUsbHub root_;
  clDockUsbDevice* usb_ = nullptr;  // owned by its port
  std::shared_ptr<os::sim::SimBridge> bridge_;
  os::sim::SimDisk* sourceDisk_ = nullptr;
  os::sim::SimDisk* destinationDisk_ = nullptr;
  clImageDisk* sourceImage_ = nullptr;  // owned by its simulated disk
  clNtDiskList disks_;
  clKestovarDeviceList list_;
  clNtDisk* programSource_ = nullptr;
  clNtDisk* programDestination_ = nullptr;
  EmulatedDockCounters counters_;
  std::vector<HostWrite> hostWrites_;
  std::vector<os::sim::SimBridgeCopy> dockCopies_;
};
