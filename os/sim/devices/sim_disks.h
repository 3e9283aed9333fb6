#pragma once
// The simulated machine's physical disks, as SetupAPI, CreateFileA, ReadFile/WriteFile and
// DeviceIoControl show them: device nodes and interface paths, storage descriptors,
// geometry and length, SCSI addresses and pass-through, SMART and miniport IDENTIFY, the
// set-layout request, and the raw-device proxy driver. Each disk keeps its sectors and its
// fault map in a clImageDisk. Tests script failures here; ResetMachine removes every disk.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "os/config_manager.h"
#include "os/handle.h"
#include "os/setupapi.h"
#include "os/sim/devices/image_disk.h"

namespace os::sim {
// STORAGE_BUS_TYPE values a test may give a disk.
inline constexpr std::uint32_t kBusTypeScsi = 1;
inline constexpr std::uint32_t kBusTypeAtapi = 2;
inline constexpr std::uint32_t kBusTypeAta = 3;
inline constexpr std::uint32_t kBusType1394 = 4;
inline constexpr std::uint32_t kBusTypeUsb = 7;
inline constexpr std::uint32_t kBusTypeRaid = 8;
inline constexpr std::uint32_t kBusTypeSata = 11;

struct SimDiskParams {
  // As SetupAPI answers it: "\\?\usbstor#disk&ven_x&prod_y#0001#{53f56307-...}".
  std::string interfacePath;
  // Further interfaces of the same class, listed after interfacePath (a second reference
  // string of the device); each opens the disk.
  std::vector<std::string> moreInterfacePaths;
  // The disk is in its class's device set but has no interface of it (interfacePath unused).
  bool withoutInterface = false;
  std::string deviceId = "USBSTOR\\DISK\\0001";
  os::DevInst parent = 0;  // the node the disk hangs under; 0 = the root
  std::int32_t deviceNumber = -1;
  std::string vendor, product, revision;  // descriptor and INQUIRY texts, as stored; empty = none
  std::uint32_t busType = kBusTypeUsb;
  bool removableMedia = false;
  bool writable = true;
  std::uint8_t portNumber = 0, pathId = 0, targetId = 0, lun = 0;
  std::uint32_t tracksPerCylinder = 255, sectorsPerTrack = 63;
  std::vector<std::uint8_t> identify;  // the 512-byte IDENTIFY DEVICE block; empty = no answer
  std::string friendlyName, driverKey;  // device-node properties; empty = none
  // The interface class SetupAPI lists the device under, and the DeviceType its
  // IOCTL_STORAGE_GET_DEVICE_NUMBER answers (7 disk, 2 CD-ROM).
  os::Guid interfaceClass = os::kGuidDevInterfaceDisk;
  std::uint32_t fileDeviceType = 7;
  // Every user may open the device for reading, as the CD-ROM class lets them where the
  // policy allows; an open for writing still needs an administrator.
  bool usersMayRead = false;
};

// How one transfer of the script ends instead of normally.
struct TransferFault {
  enum Kind { kError, kShort, kException } kind = kError;
  std::uint32_t error = 0;  // kError: the LastError
  std::uint32_t bytes = 0;  // kShort: the bytes moved and reported, fewer than asked
};

struct TransferRecord {
  bool write = false;
  std::uint64_t offset = 0;
  std::uint32_t bytes = 0;  // asked
  bool ok = false;
  std::uint32_t done = 0;
  std::uint32_t error = 0;  // LastError when it failed
};

struct ControlRecord {
  std::uint32_t code = 0;
  std::vector<std::uint8_t> input;
  std::uint32_t outBytes = 0;
  bool viaProxy = false;
  bool ok = false;
};

// One SCSI pass-through request as the disk sees it.
struct ScsiRequest {
  std::vector<std::uint8_t> cdb;
  bool dataIn = true;
  std::uint32_t length = 0;            // the data bytes asked for or sent
  std::vector<std::uint8_t> dataOut;   // data out: what the program sent
  std::vector<std::uint8_t> answer;    // data in: what the disk answers (cut to length)
  std::uint8_t status = 0;             // SCSI status; 0 = good
};

struct SimDisk {
  SimDiskParams params;
  std::unique_ptr<clImageDisk> image;  // sectors, sector size, fault map
  os::DevInst node = 0;
  bool present = true;

  // Scripted failures.
  std::uint32_t openError = 0;  // every open of the disk fails with this error (0: none)
  std::uint32_t failOpens = 0;  // the next this many opens fail with kErrorSharingViolation
  std::deque<TransferFault> transferScript;           // consumed one per ReadFile/WriteFile
  std::map<std::uint32_t, std::uint32_t> failingRequests;  // control code -> error
  std::set<std::uint8_t> failingOpcodes;  // CDB opcodes answered with CHECK CONDITION
  std::optional<std::uint32_t> readCapacityLastLba;      // instead of the measured one
  std::optional<std::uint32_t> readCapacityBlockLength;  // instead of the sector size
  std::optional<std::uint32_t> geometryBytesPerSector;   // instead of the sector size
  // Asked before the built-in commands; answering true means the request was handled.
  std::function<bool(ScsiRequest&)> scsiHandler;
  // Asked before the image for every ReadFile/WriteFile on the device: false with error
  // set fails the transfer; true moves count bytes.
  std::function<bool(bool write, std::uint64_t offset, void* buffer, std::uint32_t count, std::uint32_t& error)>
      transferHandler;

  // What the program did.
  std::vector<TransferRecord> transfers;
  // Every control request, also those refused for the handle's access (ERROR_ACCESS_DENIED
  // before the disk saw them, as Windows checks a code's access bits first).
  std::vector<ControlRecord> requests;
  std::vector<ScsiRequest> scsiRequests;
  std::uint32_t opens = 0, closes = 0;  // handles of this disk opened (direct or proxy) and closed

  // The interface path as the program stores it: without "\\?\", upper case.
  std::string DevicePath() const;
  std::uint32_t SectorSize() const { return image->GetSectorSize(); }
};

// Adds a present disk with its device node (properties set from the params) and interface;
// answers it. The image must not be null.
SimDisk& AddSimDisk(const SimDiskParams& params, std::unique_ptr<clImageDisk> image);
std::size_t SimDiskCount();
SimDisk& SimDiskAt(std::size_t index);
// Unplugs the disk: SetupAPI no longer lists it, its node leaves the device tree, opens
// fail with kErrorFileNotFound and transfers on handles still open fail.
void VanishSimDisk(SimDisk& disk);

// The raw-device proxy driver is installed (default) or not.
void SetProxyDriverInstalled(bool installed);

// How the proxy driver hands a pass-through request on to the device's driver, which
// decides the record that driver expects from a 32-bit program on 64-bit Windows.
enum class ProxyPassThrough {
  kOwnRequest,  // builds its own request in the kernel: the 64-bit record (default)
  kForwards,    // forwards the caller's request: the 32-bit record of a 32-bit caller
  kRefuses,     // takes neither record
};
// Until ResetMachine; the wrong record is refused with kErrorInvalidParameter.
void SetProxyPassThrough(ProxyPassThrough kind);
// SetupDiGetClassDevsA fails while this is set.
void SetSetupApiFails(bool fails);

struct OpenRecord {
  std::string path;
  std::uint32_t access = 0;
  bool ok = false;
};
// Every open of a device path ("\\.\..." other than a drive letter), in order.
const std::vector<OpenRecord>& DeviceOpens();
// Device handles still open (disks and proxy).
std::size_t OpenDeviceHandles();
}  // namespace os::sim
