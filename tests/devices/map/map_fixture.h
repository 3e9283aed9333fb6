/*
 * Runs the device map over findings that the test controls. StartMap hands the map a clTestLists,
 * which makes one list per level; the lists and their devices share a pointer to the fixture's
 * Hardware, which must outlive them. At a refresh Enumerate adds plugged names not yet listed, and
 * CheckPresent marks devices whose name has gone. Nothing is logged until SetEvents has run and
 * the test calls the map's ProcessChanges, which raises the events that TakeEvents then hands
 * over.
 */
#pragma once
// The device map on the simulated machine: the real disk list over simulated disks, and
// small lists of our own for the levels whose lists live elsewhere. What those lists
// find is a set of names the test puts in and takes out ("the hardware"). Every event
// the map raises is logged as "+name" or "-name".
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "devices/map/disk_map.h"
#include "devices/map/device_map_lists.h"
#include "devices/usb/usb_device.h"
#include "devices/usb/usb_hci.h"
#include "os/sim/sim_windows.h"
#include "tests/devices/model/sim_disk_fixture.h"

namespace maptest {
// The devices our own lists can find, by path; each has a device node.
struct Hardware {
  // Sorted by name, so devices are enumerated in that order and not in the order they were
  // plugged.
  std::map<std::string, os::DevInst> present;
  os::DevInst nextNode = 0x7000;
  // Plugging a present name again keeps its node but still uses up a number: after HID0 twice it
  // has 0x7000, and the next name gets 0x7002. A name unplugged and plugged again gets a new node.
  void Plug(const std::string& path) { present.emplace(path, nextNode++); }
  void Unplug(const std::string& path) { present.erase(path); }
};

class clScriptedDevice : public clDevice {
public:
  explicit clScriptedDevice(Hardware* hardware) : hardware(hardware) {}
  // Only ever marks the device as removed; a name that comes back does not revive the old object.
  void CheckPresent() override {
    if (!hardware->present.count(devicePath)) SetRemoved(true);
  }
  void CloseDevice() override { ++closes; }
  Hardware* hardware;
  int closes = 0;
};

// Finds the hardware's devices whose path starts with prefix.
class clScriptedList : public clDeviceList {
public:
  clScriptedList(Hardware* hardware, DeviceKind listKind, std::string prefix)
      : hardware(hardware), prefix(std::move(prefix)) {
    kind = listKind;
  }
  clTavkObject* CreateChild() override { return new clScriptedDevice(hardware); }
  void CheckAll() override {
    ++checks;
    clDeviceList::CheckAll();
  }
  void Enumerate() override {
    ++enumerations;
    for (const auto& [path, node] : hardware->present) {
      // Searching from the end with position 0 can match only at the start, so this is a prefix
      // test. The lookup by path keeps repeated calls from adding a device twice.
      if (path.rfind(prefix, 0) != 0 || FindByPath(path.c_str())) continue;
      clDevice* device = AddNewDevice();
      device->SetDevicePath(path.c_str());
      device->devInst = node;
      device->kind = kind;
    }
  }
  Hardware* hardware;
  std::string prefix;
  int checks = 0;  // refreshes, as an arrival only enumerates
  int enumerations = 0;
};

// Drive letters "E:" ..., with the mask operations recorded.
class clTestDriveList : public clScriptedList, public clDriveMaskActions {
public:
  explicit clTestDriveList(Hardware* hardware) : clScriptedList(hardware, DeviceKind::Drive, "VOL ") {}
  static std::string Letter(int bit) { return std::string("VOL ") + static_cast<char>('A' + bit) + ":"; }
  // Plugs each letter before enumerating, since Enumerate finds only what the hardware has, and
  // the next refresh would otherwise mark the drive as removed. Mask 16 has only bit 4 set and
  // gives "VOL E:". Returns the drive of the highest bit, or null when none of the 26 is set.
  clDevice* AddByMask(std::uint32_t mask) override {
    calls.push_back("add " + std::to_string(mask));
    clDevice* last = nullptr;
    for (int bit = 0; bit < 26; ++bit) {
      if (!(mask & (1u << bit))) continue;
      hardware->Plug(Letter(bit));
      Enumerate();
      last = FindByPath(Letter(bit).c_str());
    }
    return last;
  }
  // This and the next three only record the call and return null; the drives in the list stay as
  // they are.
  clDevice* MarkRemovedByMask(std::uint32_t mask) override { return Record("removed", mask); }
  clDevice* CloseByMask(std::uint32_t mask) override { return Record("close", mask); }
  clDevice* MediaArrivedByMask(std::uint32_t mask) override { return Record("media arrived", mask); }
  clDevice* MediaRemovedByMask(std::uint32_t mask) override { return Record("media removed", mask); }
  std::vector<std::string> calls;

private:
  clDevice* Record(const char* what, std::uint32_t mask) {
    calls.push_back(std::string(what) + " " + std::to_string(mask));
    return nullptr;
  }
};

// Host controllers "HCI..." with a two-port root hub; "USB <controller> <port>" in the
// hardware is a USB device on that port of the root hub.
class clTestHciList : public clDeviceList {
public:
  explicit clTestHciList(Hardware* hardware) : hardware(hardware) { kind = DeviceKind::UsbHostController; }
  clTavkObject* CreateChild() override { return new clTestHci(hardware); }
  // Works in two steps, new controllers first and then the devices on their ports. The second step
  // goes over the known controllers too, so a device plugged in later is found as well.
  void Enumerate() override {
    for (const auto& [path, node] : hardware->present) {
      if (path.rfind("HCI", 0) != 0 || FindByPath(path.c_str())) continue;
      auto* hci = static_cast<clUsbHci*>(AddNewDevice());
      hci->SetDevicePath(path.c_str());
      hci->devInst = node;
      auto* root = new clUsbHub();
      root->SetFriendlyName(("ROOT " + path).c_str());
      root->AddPorts(2);
      hci->SetRootHub(root);
    }
    for (clDevice* d = FirstDevice(); d; d = NextDevice(d)) {
      auto* hci = static_cast<clUsbHci*>(d);
      if (hci->removed || !hci->GetRootHub()) continue;
      for (std::uint32_t port = 1; port <= 2; ++port) {
        const std::string name = std::string("USB ") + hci->GetDevicePath() + " " + std::to_string(port);
        clUsbPort* p = hci->GetRootHub()->PortAt(port);
        // A port takes one present device; as long as it has one, the name is not added again.
        if (!hardware->present.count(name) || p->PresentChild()) continue;
        auto* device = new clUsbDevice();
        device->SetDevicePath(name.c_str());
        p->AppendChild(device);
        device->owner = p;
        device->SetRemoved(false);
        // The device goes into a port and not into this list, so the list is marked by hand;
        // ProcessChanges goes by this mark.
        changed = true;
      }
    }
  }

private:
  class clTestHci : public clUsbHci {
  public:
    explicit clTestHci(Hardware* hardware) : hardware(hardware) {}
    void CheckPresent() override {
      if (!hardware->present.count(devicePath)) SetRemoved(true);
    }
    Hardware* hardware;
  };
  Hardware* hardware;
};

// Which lists the map gets; a missing one is none.
struct ListChoice {
  bool usb = true, hid = true, disks = true, drives = true, optical = true;
};

class clTestLists : public clDeviceMapLists {
public:
  clTestLists(Hardware* hardware, ListChoice choice) : hardware(hardware), choice(choice) {}
  clDeviceList* CreateUsbHostControllerList() override {
    return choice.usb ? new clTestHciList(hardware) : nullptr;
  }
  clDeviceList* CreateHidList() override {
    return choice.hid ? new clScriptedList(hardware, DeviceKind::Hid, "HID") : nullptr;
  }
  // The one real list: it finds the simulated disks and ignores the names in Hardware.
  clDeviceList* CreateDiskList() override { return choice.disks ? clDeviceMapLists::CreateDiskList() : nullptr; }
  DriveListParts CreateDriveList() override {
    if (!choice.drives) return {};
    auto* list = new clTestDriveList(hardware);
    // The same object serves as the list and as its mask actions, so both see the same drives.
    return {list, list};
  }
  clDeviceList* CreateOpticalList() override {
    return choice.optical ? new clScriptedList(hardware, DeviceKind::Optical, "CDROM") : nullptr;
  }
  Hardware* hardware;
  ListChoice choice;
};

// The friendly name goes first because the test root hubs have no path set.
inline std::string NameOf(clDevice* device) {
  if (!device->friendlyName.empty()) return device->friendlyName;
  return device->devicePath;
}

class MapTest : public devtest::SimDiskTest {
protected:
  void StartMap(ListChoice choice = {}) {
    map = std::make_unique<TclWinDiskDriveOpticalMap>(std::make_unique<clTestLists>(&hardware, choice));
    ASSERT_TRUE(map->StartMap());
  }
  void SetEvents() {
    map->OnDeviceAdded = [this](clDevice* d) { events.push_back("+" + NameOf(d)); };
    map->OnDeviceRemoved = [this](clDevice* d) { events.push_back("-" + NameOf(d)); };
  }
  // The map goes before the base class tears down, while the simulated machine that holds its
  // window and timer is still there.
  void TearDown() override {
    map.reset();
    devtest::SimDiskTest::TearDown();
  }
  // Empties the log, so each check sees only what was raised since the last one.
  std::vector<std::string> TakeEvents() { return std::exchange(events, {}); }
  // The cast fits the HID, drive and optical lists; the USB and disk lists are of other types. The
  // map must have been started.
  clScriptedList* Scripted(DeviceKind kind) { return static_cast<clScriptedList*>(map->Tree()->ListOfKind(kind)); }
  clTestDriveList* Drives() { return static_cast<clTestDriveList*>(map->driveList); }
  std::size_t Count(clDeviceList* list) {
    std::size_t n = 0;
    for (clDevice* d = list->FirstDevice(); d; d = list->NextDevice(d)) ++n;
    return n;
  }

  // Declared before the map, so it is destroyed after it; the map's lists and devices point here.
  Hardware hardware;
  std::unique_ptr<TclWinDiskDriveOpticalMap> map;
  std::vector<std::string> events;
};
}  // namespace maptest
