#pragma once
// The device map: owns the device tree and the hidden message window, refreshes the
// lists a while after the system reports a change, and announces every device that came
// or went to the application. Each level of the chain (TclWinUsbMap ... the optical
// level, which the program uses) adds one list.
#include <functional>
#include <memory>

#include "devices/map/device_change.h"
#include "devices/map/device_map_lists.h"
#include "devices/model/device_tree.h"
#include "devices/map/win_message.h"

class clUsbPort;

class TclWinMap {
public:
  using MessageEvent = std::function<void(os::WindowMessage& message)>;
  using DeviceEvent = std::function<void(clDevice* device)>;
  using PortEvent = std::function<void(clUsbPort* port)>;

  // Binds the configuration manager and enables the process privileges. lists none: the
  // default lists (the disk list only).
  explicit TclWinMap(std::unique_ptr<clDeviceMapLists> lists = nullptr);
  virtual ~TclWinMap();
  TclWinMap(const TclWinMap&) = delete;
  TclWinMap& operator=(const TclWinMap&) = delete;

  // What a device-change message asks of the map.
  virtual void Arrival(const DeviceChange& change);
  virtual void RemovalComplete(const DeviceChange& change);
  virtual void RemovalRequested(const DeviceChange& change);
  // Each level lets its base create its lists first, then appends its own.
  virtual bool CreateLists();
  virtual void RegisterNotifications();
  virtual void Announce(clDeviceList* list, clDevice* device);

  // Creates the tree and the lists, refreshes them, starts the hidden window and
  // registers for notifications; false when a list or the window cannot be made.
  bool StartMap();
  void Stop();
  // The relation pass, then every device of every changed list announced.
  void ProcessChanges();
  // Every device removed and every list changed: the next ProcessChanges announces and
  // drops them all, and a refresh brings back what is still there.
  void MarkAllRemoved();
  clDeviceTree* Tree() const { return tree_.get(); }
  TclWinMessage* Messages() const { return message_.get(); }

  MessageEvent OnWindowMessage;
  DeviceEvent OnDeviceAdded;
  DeviceEvent OnDeviceRemoved;
  PortEvent OnPortChanged;

protected:
  // The device's announcement: a removed one raises OnDeviceRemoved (when it was
  // announced) and is dropped from list; a present one not yet announced raises OnDeviceAdded. true when done; when it
  // cannot be done (no handler, or the handler cleared the announced flag) the list is
  // marked changed so that the next pass tries again.
  bool AnnounceDevice(clDeviceList* list, clDevice* device);
  // OnDeviceRemoved for an announced device; false when it is not set. A device never
  // announced goes without an event.
  bool RaiseRemoved(clDevice* device);
  // OnDeviceAdded for a present device not yet announced; true when it is announced.
  bool RaiseAdded(clDevice* device);

  clDeviceMapLists& Lists() { return *lists_; }

private:
  std::unique_ptr<clDeviceMapLists> lists_;
  std::unique_ptr<clDeviceTree> tree_;
  std::unique_ptr<TclWinMessage> message_;
};
