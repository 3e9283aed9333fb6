// The control requests a simulated disk answers, with the record layouts of Windows, and
// the proxy driver's binding request.
#include <algorithm>
#include <cstring>
#include <limits>

#include "os/device_io.h"
#include "os/file.h"
#include "os/sim/sim_detail.h"
#include "os/sim/devices/sim_disk_detail.h"
#include "os/sim/devices/sim_usb_detail.h"

namespace os::sim::detail {
namespace {
constexpr std::uint32_t kProxyOpenCode = 0x222040;
constexpr std::uint32_t kMiniportIdentify = 0x1B0501;
constexpr std::uint8_t kIdentifyCommand = 0xEC;
constexpr std::uint32_t kIdentifyBytes = 512;
constexpr std::uint32_t kSendCmdInBytes = 32;   // SENDCMDINPARAMS up to its buffer
constexpr std::uint32_t kSendCmdOutHeader = 16;  // cBufferSize and DRIVERSTATUS
constexpr std::uint32_t kSrbIoControlBytes = 28;

// Little-endian read; a field that does not lie wholly inside the buffer reads as 0, so callers
// that must tell a short record from a zero check the size themselves.
std::uint32_t Le32(const std::vector<std::uint8_t>& b, std::size_t at) {
  if (at + 4 > b.size()) return 0;
  return static_cast<std::uint32_t>(b[at]) | (b[at + 1] << 8) | (b[at + 2] << 16) |
         (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
std::uint64_t Le64(const std::vector<std::uint8_t>& b, std::size_t at) {
  return Le32(b, at) | (static_cast<std::uint64_t>(Le32(b, at + 4)) << 32);
}
// STORAGE_DEVICE_DESCRIPTOR (40 bytes) followed by the zero-terminated texts.
std::vector<std::uint8_t> DeviceDescriptor(const SimDisk& disk) {
  std::vector<std::uint8_t> d(40, 0);
  // Appends the text and stores its offset from the start of the descriptor in the given field. An
  // empty text leaves the offset 0, which stands for "not present". With vendor "Kestovar" the
  // vendor offset is 40 and, after its 9 bytes, the product starts at 49.
  const auto text = [&d](const std::string& t, std::size_t field) {
    if (t.empty()) return;
    Put32(d.data() + field, static_cast<std::uint32_t>(d.size()));
    d.insert(d.end(), t.begin(), t.end());
    d.push_back(0);
  };
  text(disk.params.vendor, 12);
  text(disk.params.product, 16);
  text(disk.params.revision, 20);
  Put32(d.data() + 0, 40);  // Version: the structure's size
  // Written after the texts, since the size includes them.
  Put32(d.data() + 4, static_cast<std::uint32_t>(d.size()));
  d[8] = 0;  // DeviceType: direct access
  d[10] = disk.params.removableMedia ? 1 : 0;
  Put32(d.data() + 28, disk.params.busType);
  return d;
}

// Answers only the device property (id 0) as a standard query (type 0). The output must hold at
// least 8 bytes, so that the caller gets Version and Size and can ask again with a buffer of that
// size.
bool QueryProperty(const SimDisk& disk, const std::vector<std::uint8_t>& in, std::uint8_t* out, std::uint32_t outBytes,
                   std::uint32_t& returned) {
  if (in.size() < 8 || Le32(in, 4) != 0) return Fail(kErrorInvalidParameter);
  if (Le32(in, 0) != 0) return Fail(kErrorNotSupported);
  if (outBytes < 8) return Fail(kErrorInsufficientBuffer);
  // Like Windows: as much of the descriptor as fits, its Size telling the whole.
  const std::vector<std::uint8_t> d = DeviceDescriptor(disk);
  const std::uint32_t n = std::min<std::uint32_t>(outBytes, static_cast<std::uint32_t>(d.size()));
  std::copy(d.begin(), d.begin() + n, out);
  returned = n;
  return true;
}

// Converts the drive layout record, an 8-byte header and 32 bytes per partition, into 16-byte
// partition table entries and hands them to the image. All entries are checked before anything is
// written, so a bad one leaves the disk's table as it was.
bool SetDriveLayout(SimDisk& disk, const DeviceHandle& handle, const std::vector<std::uint8_t>& in) {
  if (!(handle.access & kGenericWrite)) return Fail(kErrorAccessDenied);
  if (!disk.params.writable) return Fail(kErrorWriteProtect);
  const std::uint32_t count = Le32(in, 0);
  // A record too short for the count reads as count 0 and is refused too. Four partitions need 8 +
  // 4 * 32 = 136 bytes.
  if (in.size() < 8 || count == 0 || count > 128 || in.size() < 8 + std::size_t{count} * 32)
    return Fail(kErrorInvalidParameter);
  const std::uint32_t s = disk.SectorSize();
  std::vector<std::uint8_t> entries(std::size_t{count} * 16, 0);
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::size_t p = 8 + std::size_t{i} * 32;
    const std::uint64_t offset = Le64(in, p), length = Le64(in, p + 8);
    const std::uint8_t type = in[p + 24];
    // An unused slot stays all zero and keeps its place, so later entries do not move up.
    if (type == 0 && length == 0) continue;
    // The table stores start and length as 32-bit sector numbers, so both must be whole sectors
    // and fit. At 512 bytes per sector an offset of 1048576 becomes sector 2048.
    if (offset % s || length % s || offset / s > 0xFFFFFFFFu || length / s > 0xFFFFFFFFu)
      return Fail(kErrorInvalidParameter);
    // Byte 0 is the boot flag, byte 4 the type, and bytes 8 and 12 start the two sector fields;
    // the cylinder/head/sector bytes stay zero.
    std::uint8_t* e = entries.data() + std::size_t{i} * 16;
    e[0] = in[p + 25] ? 0x80 : 0;
    e[4] = type;
    Put32(e + 8, static_cast<std::uint32_t>(offset / s));
    Put32(e + 12, static_cast<std::uint32_t>(length / s));
  }
  if (!disk.image->WriteDriveLayout(Le32(in, 4), entries.data(), count, s)) return Fail(kErrorIoDevice);
  // Only after the new table is in the image, so that the volumes are remounted against the new
  // layout.
  RemountVolumesOn(disk.params.deviceNumber);
  return true;
}

// SCSI_PASS_THROUGH in the 32-bit (44-byte) or the 64-bit (56-byte) record.
bool PassThrough(SimDisk& disk, const DeviceHandle& handle, const std::vector<std::uint8_t>& in, std::uint8_t* out,
                 std::uint32_t outBytes, std::uint32_t& returned) {
  if (RefusesPassThrough(handle)) return Fail(kErrorInvalidParameter);
  const bool wide = ExpectsWidePassThrough(handle);
  // The record states its own length in its first two bytes, and it must match the layout expected
  // for this handle; a 44-byte record where 56 is expected is refused. The wide layout has 8-byte
  // data offsets, which shifts the fields after them.
  const std::size_t header = wide ? 56 : 44;
  if (in.size() < header || static_cast<std::size_t>(in[0] | (in[1] << 8)) != header) return Fail(kErrorInvalidParameter);
  const std::uint8_t cdbLength = in[6], senseLength = in[7];
  const bool dataIn = in[8] == 1;
  const std::uint32_t length = Le32(in, 12);
  const std::uint64_t dataOffset = wide ? Le64(in, 24) : Le32(in, 20);
  const std::uint32_t senseOffset = Le32(in, wide ? 32 : 24);
  const std::size_t cdbAt = wide ? 36 : 28;
  const std::uint64_t dataEnd = dataOffset + length;
  // The data must lie after the header, in the output buffer for a read and in the input for
  // anything else: a write with offset 44 and length 512 needs 556 bytes of input. The output must
  // hold the header in both directions, because it is copied back below.
  if (cdbLength == 0 || cdbLength > 16 || dataOffset < header || dataEnd > (dataIn ? outBytes : in.size()) ||
      dataEnd > std::numeric_limits<std::uint32_t>::max() || std::uint64_t{senseOffset} + senseLength > outBytes ||
      outBytes < header)
    return Fail(kErrorInvalidParameter);
  ScsiRequest r;
  r.cdb.assign(in.begin() + cdbAt, in.begin() + cdbAt + cdbLength);
  r.dataIn = dataIn;
  r.length = length;
  if (!dataIn) r.dataOut.assign(in.begin() + dataOffset, in.begin() + dataEnd);
  ExecuteScsi(disk, r);
  // Recorded after execution, so the entry holds the status and the answer, and failed requests
  // appear as well.
  disk.scsiRequests.push_back(r);
  std::copy(in.begin(), in.begin() + header, out);
  out[2] = r.status;
  // A read counts the bytes actually answered, which may be fewer than asked for; another request
  // counts its full length, or nothing when it failed.
  const std::uint32_t moved = dataIn ? static_cast<std::uint32_t>(r.answer.size()) : (r.status ? 0 : length);
  Put32(out + 12, r.status ? 0 : moved);
  if (dataIn) std::copy(r.answer.begin(), r.answer.end(), out + dataOffset);
  // A failed SCSI command still makes the control request succeed; the caller learns of it from
  // the status byte and this fixed-format sense data. Fewer than 3 sense bytes cannot hold the
  // sense key at byte 2, so none are written then.
  if (r.status && senseLength >= 3) {
    std::fill(out + senseOffset, out + senseOffset + senseLength, 0);
    out[senseOffset] = 0x70;
    out[senseOffset + 2] = 0x05;  // ILLEGAL REQUEST
  }
  returned = static_cast<std::uint32_t>(dataOffset + moved);
  return true;
}

// The IDENTIFY block after a SENDCMDOUTPARAMS header at out. Like the disk and port
// drivers: the fixed part of SENDCMDINPARAMS at least, a cBufferSize that holds the block
// the command answers, and room for cBufferSize bytes after the output header.
bool AnswerIdentify(const SimDisk& disk, const std::vector<std::uint8_t>& sendCmd, std::uint8_t expectedDrive,
                    std::uint8_t* out, std::uint32_t room) {
  // Byte 10 is the command register and byte 12 the drive number. What the drive number means
  // depends on the caller: the disk's number for SMART, the path id for the miniport.
  if (sendCmd.size() < kSendCmdInBytes || sendCmd[10] != kIdentifyCommand || sendCmd[12] != expectedDrive)
    return Fail(kErrorInvalidParameter);
  const std::uint32_t bufferSize = Le32(sendCmd, 0);
  if (bufferSize < kIdentifyBytes) return Fail(kErrorInvalidParameter);
  // The full declared buffer must fit, not just the block: a cBufferSize of 512 needs 528 bytes of
  // room and 1024 needs 1040. The 64-bit sum keeps a huge cBufferSize from wrapping.
  if (room < kSendCmdOutHeader + std::uint64_t{bufferSize}) return Fail(kErrorInsufficientBuffer);
  // A disk without a complete IDENTIFY block reports an I/O error.
  if (disk.params.identify.size() != kIdentifyBytes) return Fail(kErrorIoDevice);
  // The zeroed header also clears DRIVERSTATUS, which tells the caller that there was no drive
  // error.
  std::fill(out, out + kSendCmdOutHeader, 0);
  Put32(out, kIdentifyBytes);
  std::copy(disk.params.identify.begin(), disk.params.identify.end(), out + kSendCmdOutHeader);
  return true;
}

bool SmartIdentify(const SimDisk& disk, const std::vector<std::uint8_t>& in, std::uint8_t* out, std::uint32_t outBytes,
                   std::uint32_t& returned) {
  const std::uint32_t bus = disk.params.busType;
  if (bus != kBusTypeAta && bus != kBusTypeAtapi) return Fail(kErrorInvalidFunction);
  // The IDE disk driver selects the drive by the disk's number.
  if (!AnswerIdentify(disk, in, static_cast<std::uint8_t>(disk.params.deviceNumber), out, outBytes)) return false;
  returned = kSendCmdOutHeader + kIdentifyBytes;
  return true;
}

bool MiniportIdentify(const SimDisk& disk, const std::vector<std::uint8_t>& in, std::uint8_t* out,
                      std::uint32_t outBytes, std::uint32_t& returned) {
  if (disk.params.busType != kBusTypeScsi) return Fail(kErrorInvalidFunction);
  // The request starts with its own header size, the signature at byte 4 and the control code at
  // byte 16; all three must match before Length is believed.
  if (in.size() < kSrbIoControlBytes || Le32(in, 0) != kSrbIoControlBytes ||
      std::memcmp(in.data() + 4, "SCSIDISK", 8) != 0 || Le32(in, 16) != kMiniportIdentify)
    return Fail(kErrorInvalidParameter);
  // The miniport answers into the Length bytes after SRB_IO_CONTROL, which must fit.
  const std::uint32_t length = Le32(in, 24);
  if (outBytes < kSrbIoControlBytes + std::uint64_t{length}) return Fail(kErrorInsufficientBuffer);
  // The SENDCMDINPARAMS record follows the header directly. When it is missing or cut short,
  // AnswerIdentify refuses it by its size.
  const std::vector<std::uint8_t> sendCmd(in.begin() + kSrbIoControlBytes, in.end());
  // Length is the room for the answer, so it must be at least 528, and the whole output at least
  // 556 bytes. The header is echoed only after this succeeds.
  if (!AnswerIdentify(disk, sendCmd, disk.params.pathId, out + kSrbIoControlBytes, length)) return false;
  std::copy(in.begin(), in.begin() + kSrbIoControlBytes, out);
  Put32(out + 20, 0);  // ReturnCode
  returned = kSrbIoControlBytes + kSendCmdOutHeader + kIdentifyBytes;
  return true;
}
}  // namespace

// Dispatches one control request to its answer. Fixed records are built in full and passed to
// AnswerBytes with the caller's buffer size; the larger requests check their buffers in their own
// functions. Codes not listed fail as an invalid function.
bool DiskControl(SimDisk& disk, DeviceHandle& handle, std::uint32_t code, const std::vector<std::uint8_t>& in,
                 std::uint8_t* out, std::uint32_t outBytes, std::uint32_t& returned) {
  const std::uint32_t s = disk.SectorSize();
  const std::uint64_t sectors = disk.image->GetSectorCount();
  switch (code) {
    case kIoctlStorageGetDeviceNumber: {
      std::vector<std::uint8_t> number(12, 0);
      Put32(number.data(), disk.params.fileDeviceType);
      Put32(number.data() + 4, static_cast<std::uint32_t>(disk.params.deviceNumber));
      return AnswerBytes(out, outBytes, number, returned);
    }
    case kIoctlStorageQueryProperty:
      return QueryProperty(disk, in, out, outBytes, returned);
    case kIoctlDiskGetDriveGeometry: {
      std::vector<std::uint8_t> g(24, 0);
      const std::uint64_t perCylinder = std::uint64_t{disk.params.tracksPerCylinder} * disk.params.sectorsPerTrack;
      // Whole cylinders only: 1000000 sectors at 255 * 63 = 16065 per cylinder give 62, which
      // covers 996030 sectors. The exact capacity comes from the length request. A zero track or
      // sector count yields 0 cylinders instead of a division by zero.
      Put64(g.data(), perCylinder ? sectors / perCylinder : 0);
      Put32(g.data() + 8, disk.params.removableMedia ? 11 : 12);  // RemovableMedia / FixedMedia
      Put32(g.data() + 12, disk.params.tracksPerCylinder);
      Put32(g.data() + 16, disk.params.sectorsPerTrack);
      // The override changes only the sector size reported here; the length and the drive layout
      // still use the disk's own.
      Put32(g.data() + 20, disk.geometryBytesPerSector.value_or(s));
      return AnswerBytes(out, outBytes, g, returned);
    }
    case kIoctlDiskGetLengthInfo: {
      std::vector<std::uint8_t> length(8, 0);
      Put64(length.data(), sectors * s);
      return AnswerBytes(out, outBytes, length, returned);
    }
    case kIoctlDiskIsWritable:
      return disk.params.writable ? true : Fail(kErrorWriteProtect);
    case kIoctlDiskSetDriveLayout:
      return SetDriveLayout(disk, handle, in);
    case kIoctlScsiGetAddress: {
      // The first four bytes are the record's length as a 32-bit number, followed by port, path,
      // target and unit.
      const std::vector<std::uint8_t> address = {8, 0, 0, 0, disk.params.portNumber, disk.params.pathId,
                                                 disk.params.targetId, disk.params.lun};
      return AnswerBytes(out, outBytes, address, returned);
    }
    case kIoctlScsiPassThrough:
      return PassThrough(disk, handle, in, out, outBytes, returned);
    case kSmartRcvDriveData:
      return SmartIdentify(disk, in, out, outBytes, returned);
    case kIoctlScsiMiniport:
      return MiniportIdentify(disk, in, out, outBytes, returned);
    default:
      return Fail(kErrorInvalidFunction);
  }
}

// Binds a proxy handle to the device named in the request. A volume is looked up first, if the
// handle has none yet, then a disk, then a USB name; the first match decides, and its refusal ends
// the request without trying the rest.
bool ProxyControl(DeviceHandle& handle, std::uint32_t code, const std::vector<std::uint8_t>& in) {
  if (code != kProxyOpenCode || !handle.proxy) return Fail(kErrorInvalidFunction);
  // "\DosDevices\" and the device path, UTF-16LE with its terminator.
  if (in.size() < 2 || in.size() % 2 || in[in.size() - 2] || in[in.size() - 1]) return Fail(kErrorInvalidParameter);
  std::u16string name;
  // Stops before the terminator: 6 bytes give two characters. The prefix comparison below is
  // case-sensitive.
  for (std::size_t i = 0; i + 2 < in.size(); i += 2) name.push_back(static_cast<char16_t>(in[i] | (in[i + 1] << 8)));
  const std::u16string prefix = u"\\DosDevices\\";
  if (name.rfind(prefix, 0) != 0) return Fail(kErrorInvalidParameter);
  const std::string path = Utf16ToUtf8(name.substr(prefix.size()));
  std::size_t index = 0;
  if (handle.volume == kNoDisk) {
    if (SimVolume* volume = PresentVolumeByName(path, &index)) {
      // The name is noted before the open is checked, so refused attempts are listed too, while
      // opens and openAccess cover only those that succeeded.
      volume->openNames.push_back(Utf16ToUtf8(name));
      if (const std::uint32_t error = VolumeOpenFailure(*volume, handle.access)) return Fail(error);
      ++volume->opens;
      volume->openAccess.push_back(handle.access);
      volume->openedThroughProxy = true;
      handle.volume = index;
      return true;
    }
  }
  SimDisk* disk = PresentDiskByPath(path, &index);
  // Tried only when no disk has this path; the handle then keeps the name itself instead of an
  // index.
  if (!disk && OpenUsbName(path)) {
    handle.usbName = path;
    return true;
  }
  if (!disk) return Fail(kErrorFileNotFound);
  // A refused open neither counts nor binds the handle.
  if (const std::uint32_t error = OpenFailure(*disk)) return Fail(error);
  ++disk->opens;
  handle.disk = index;
  return true;
}
}  // namespace os::sim::detail
