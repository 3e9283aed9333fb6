#pragma once
// The first level of the device map: the USB host controllers with the hubs and devices
// below them. A controller is announced with everything on its ports, hub by hub.
#include "devices/usb/usb_hci.h"
#include "devices/map/win_map.h"

class TclWinUsbMap : public TclWinMap {
public:
  explicit TclWinUsbMap(std::unique_ptr<clDeviceMapLists> lists = nullptr) : TclWinMap(std::move(lists)) {}

  bool CreateLists() override;
  void RegisterNotifications() override;
  void Announce(clDeviceList* list, clDevice* device) override;

  clDeviceList* usbList = nullptr;  // in the tree

protected:
  void AnnounceHostController(clDeviceList* list, clUsbHci* controller);
  // Announces the hub as present, then each of its ports; false when something on it
  // could not be announced yet.
  bool WalkHub(clUsbHub* hub, int depth);
  // A port's contents: removed devices (hubs with everything on them, the hub last) are
  // announced and dropped, present ones announced; false when something must wait.
  bool WalkPort(clUsbHub* hub, clUsbPort* port, int depth);
  // The removal of everything on the hub's ports is announced and, when it all was,
  // dropped; false when something must wait.
  bool AnnounceRemovedBelow(clUsbHub* hub, int depth);
};
