#pragma once
// The USB topology the program pictures: hubs own their ports, a port holds what is
// plugged into it, and a USB device learns its descriptor and strings through its port.
// The operating-system backends fill the connection information and answer the string
// requests; everything here only reads what they stored.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "devices/model/device.h"
#include "devices/model/device_list.h"

class clUsbHub;
class clUsbHci;

inline constexpr int kConnectionAttempts = 5;

class clUsbPort : public clDeviceList {
public:
  explicit clUsbPort(std::uint32_t number = 0) : portNumber(number) {}

  // The hub whose port this is; none when the port is not in a hub.
  clUsbHub* GetHub() const;
  // DeviceAddress of the stored connection information while the status is
  // DeviceConnected, else 0: a different key later means something else is plugged in.
  std::uint8_t ConnectionKey() const;
  // The 18-byte device descriptor inside the stored connection information; empty when
  // none is stored.
  std::span<const std::uint8_t> Descriptor() const;
  // The first present device or hub on the port.
  clDevice* PresentChild() const;
  // Reads the connection information afresh through request (which fills the answer and
  // answers whether the hub replied), up to kConnectionAttempts times while the answer is
  // inconsistent. A valid answer whose header differs from the stored one is stored; when
  // the status, the address or the device descriptor differ, the port and the list the
  // hub is in are marked changed. false when no valid answer came.
  bool ReadConnectionInfo(const std::function<bool(std::vector<std::uint8_t>&)>& request);

  std::uint32_t portNumber = 0;              // 1-based
  std::vector<std::uint8_t> connectionInfo;  // empty = none stored, else at least the header
  bool portChanged = true;
};

class clUsbHub : public clDevice {
public:
  clUsbHub() { kind = DeviceKind::UsbHub; }

  clTavkObject* CreateChild() override { return new clUsbPort(ChildCount() + 1); }
  // Creates count ports numbered on from the ones there are.
  void AddPorts(std::uint32_t count);
  // "1-2" in the 8-bit scratch buffer: the controller's device number for a root hub, then
  // the port numbers down to this hub; none when the hub hangs nowhere.
  virtual const char* GetLocation() const;
  // The port the hub hangs on; none for root hubs.
  virtual clUsbPort* GetPort() const;
  virtual clUsbHci* GetController() const;
  // The relation pass for this hub and, port by port, every device and hub below it; true
  // when a relation was made or broken.
  virtual bool RelateWalk(clDeviceList* other);
  // Reads the hub descriptor; false when there is none to keep.
  virtual bool ReadHubDescriptor() { return false; }
  // The hub's own device descriptor from the port it hangs on; empty for a root hub.
  virtual std::span<const std::uint8_t> GetDescriptor();
  clUsbPort* PortAt(std::uint32_t number) const;
  void SetRemoved(bool isRemoved) override;
  // Each port with a present device whose key no longer matches the port's reads its
  // connection information again; matching hubs are descended into.
  virtual void RefreshPorts();
  // IOCTL_USB_GET_NODE_CONNECTION_INFORMATION for one port: the backend fills the answer.
  virtual bool RequestConnectionInfo(std::uint32_t portNumber, std::vector<std::uint8_t>& answer) { return false; }
  // The child device node of the hub's node with this driver key; 0 when none.
  virtual os::DevInst FindChildByDriverKey(const char* key);
  // ReadConnectionInfo of the port through this hub.
  bool ReadPortConnection(clUsbPort* port);
  // This hub, else the first device or hub below it that answers.
  clDevice* FindByPath(const char* path) override;
  clDevice* FindByDevInst(os::DevInst node) override;

  bool root = false;
  std::uint8_t connectionKey = 0;  // the port's key when the hub was found there
};

class clUsbDevice : public clDevice {
public:
  clUsbDevice() { kind = DeviceKind::UsbDevice; }

  clUsbPort* GetPort() const;
  // The 18-byte device descriptor from the port's connection information; empty when
  // the port or its information is gone.
  virtual std::span<const std::uint8_t> GetDescriptor();
  // Fetched once from the string descriptor the descriptor names; none when missing.
  virtual const char* GetManufacturer();
  virtual const char* GetProduct();
  // The serial number string (iSerialNumber), fetched once like the others.
  const char* GetSerialNumber();
  bool IsManufacturer(const char* text);
  bool IsProduct(const char* text);
  // 0x100, 0x110, 0x200, 0x300 from the port's connection information, 0 when unknown.
  std::uint16_t UsbVersionCode();
  // The id fields of the descriptor; 0 without one.
  std::uint16_t VendorId();
  std::uint16_t ProductId();
  // Marks the port changed and forgets its connection information.
  void SetRemoved(bool isRemoved) override;

  std::uint8_t connectionKey = 0;

protected:
  // One string descriptor request (language 0x0409, 255 bytes) through the port; the
  // backend answers the raw bytes it received. None here.
  virtual bool RequestStringDescriptor(std::uint8_t index, std::vector<std::uint8_t>& answer) { return false; }

private:
  const char* FetchString(std::size_t indexField, std::optional<std::string>& cache);
  std::optional<std::string> manufacturer_, product_, serial_;
};

// The text of a string descriptor answer: the low byte of each UTF-16 unit. Accepted only
// with type 3, an even length byte of at least 2 and no more than the bytes received.
bool ParseStringDescriptor(std::span<const std::uint8_t> answer, std::string& text);
// The version code of a connection information block; every count is bounded by the block.
std::uint16_t UsbVersionCodeOf(std::span<const std::uint8_t> connectionInfo);
// The USB device object of a device of kind UsbDevice; none for anything else.
clUsbDevice* AsUsbDevice(clDevice* device);
// Marks the device removed and, for a hub, everything on its ports, down the tree.
void MarkRemovedBelow(clDevice* device);
// The relation pass of one device with the devices of other (as clDeviceList::Relate
// does it per device); true when a relation was made or broken.
bool OfferForRelation(clDevice* device, clDeviceList* other);
