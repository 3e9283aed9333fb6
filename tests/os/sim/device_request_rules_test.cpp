// Rules Windows applies to control requests, as the simulated machine applies them: the
// access a control code demands of its handle, the sizes SMART_RCV_DRIVE_DATA takes, and
// the pass-through record each kind of proxy driver lets through for a 32-bit program.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "os/device_io.h"
#include "os/file.h"
#include "os/sim/devices/sim_disks.h"
#include "os/sim/sim_machine.h"
#include "os/system_info.h"
#include "tests/support/temp_dir.h"

namespace {
// Short names for the two access rights, which the tables below combine with | into the rights a
// handle is opened with.
constexpr std::uint32_t kRead = os::kGenericRead;
constexpr std::uint32_t kWrite = os::kGenericWrite;

// Stores v with its lowest byte first, as Windows records hold it, whatever the host's byte order.
// The caller must have sized b to at least at + 4 bytes, since nothing here grows it.
void Put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// TEST UNIT READY in the 32-bit (44-byte) or 64-bit (56-byte) pass-through record, with
// its sense area and no data.
std::vector<std::uint8_t> TestUnitReady(bool wide) {
  // The records differ because the data offset is pointer-sized: 4 bytes at 20 in the narrow one,
  // 8 bytes at 24 in the wide one, which moves the sense offset from 24 to 32.
  const std::size_t header = wide ? 56 : 44, sense = 24;
  // Zero filling does part of the work: the command bytes stay 0, which is the TEST UNIT READY
  // opcode, and so does the data length.
  std::vector<std::uint8_t> r(header + sense, 0);
  // The length field has 16 bits, but 44 and 56 both fit its low byte, so the high byte can stay
  // 0.
  r[0] = static_cast<std::uint8_t>(header);
  r[6] = 6;  // CdbLength
  r[7] = static_cast<std::uint8_t>(sense);
  r[8] = 1;  // data in, none asked
  Put32(r, 16, 10);
  // The sense area follows the header directly and the data would start behind it, at 68 or 80.
  // That is exactly the end of the record, which is fine because no data is transferred.
  Put32(r, wide ? 24 : 20, static_cast<std::uint32_t>(header + sense));  // DataBufferOffset
  Put32(r, wide ? 32 : 24, static_cast<std::uint32_t>(header));         // SenseInfoOffset
  return r;
}

// SENDCMDINPARAMS for IDENTIFY DEVICE of drive 0, inBytes long.
std::vector<std::uint8_t> SmartIdentify(std::uint32_t inBytes, std::uint32_t bufferSize) {
  // At least 13 bytes are allocated first, so that the writes below and the zero drive number at
  // offset 12 stay in bounds. The resize at the end then cuts or keeps the record to exactly
  // inBytes, which lets a test send one that is too short.
  std::vector<std::uint8_t> r(std::max<std::uint32_t>(inBytes, 13), 0);
  Put32(r, 0, bufferSize);
  r[9] = 0xA0;
  r[10] = 0xEC;
  r.resize(inBytes);
  return r;
}

// Shared setup for the tests that need a disk. The simulated machine is global state, so it is
// reset before each test and again afterwards, and a proxy mode or processor architecture set by
// one case cannot leak into the next. TearDown runs before the members are destroyed, so the reset
// comes before the temporary folder goes.
class DeviceRequestRules : public ::testing::Test {
protected:
  void SetUp() override { os::sim::ResetMachine(); }
  void TearDown() override { os::sim::ResetMachine(); }

  // Adds an ATA disk of 256 sectors of 512 bytes, backed by an image in the temporary folder. Its
  // identify block is 512 bytes of 0x20, a pattern the SMART test can recognise in the answer.
  os::sim::SimDisk& AddAtaDisk() {
    os::sim::SimDiskParams p;
    p.interfacePath = "\\\\?\\ide#diskkestovar#5&1&0#{53f56307-b6bf-11d0-94f2-00a0c91efb8b}";
    p.deviceNumber = 0;
    p.busType = os::sim::kBusTypeAta;
    p.identify.assign(512, 0x20);
    return os::sim::AddSimDisk(p, clImageDisk::Create((dir_ / "d.img").string(), 512, 256, 0));
  }
  // Opens the disk directly, with just the rights given. Zero is a valid choice and yields a
  // handle that can still send requests demanding no access.
  static os::Handle Open(const os::sim::SimDisk& disk, std::uint32_t access) {
    const std::string path = "\\\\.\\" + disk.DevicePath();
    return os::CreateFileA(path.c_str(), access, os::kFileShareRead | os::kFileShareWrite, os::kOpenExisting, 0);
  }
  // The proxy driver bound to the disk.
  static os::Handle OpenThroughProxy(const os::sim::SimDisk& disk) {
    const os::Handle proxy = os::CreateFileA("\\\\.\\ZARARORA", kRead | kWrite,
                                             os::kFileShareRead | os::kFileShareWrite, os::kOpenExisting, 0);
    if (proxy == os::kInvalidHandle) return proxy;
    std::vector<std::uint8_t> name;
    // The name is sent as UTF-16 with the low byte first, made by putting a zero byte after each
    // character. That works for ASCII only. The two zero bytes added after the loop are the
    // terminator and count towards the size sent.
    for (char c : "\\DosDevices\\" + disk.DevicePath()) {
      name.push_back(static_cast<std::uint8_t>(c));
      name.push_back(0);
    }
    name.insert(name.end(), {0, 0});
    std::uint32_t returned = 0;
    // Until this request succeeds the handle is not tied to any disk. On failure it is closed
    // here, so callers need only compare the result with kInvalidHandle and have nothing to
    // release.
    if (!os::DeviceIoControl(proxy, 0x222040, name.data(), static_cast<std::uint32_t>(name.size()), nullptr, 0,
                             returned)) {
      os::CloseHandle(proxy);
      return os::kInvalidHandle;
    }
    return proxy;
  }

  kvtest::TempDir dir_;
};

struct AccessCase {
  const char* name;
  std::uint32_t code;
  std::uint32_t openAccess;
  bool allowed;
};
// GoogleTest finds this by the argument's type and prints the case name in failure messages in
// place of the raw bytes of the struct.
void PrintTo(const AccessCase& c, std::ostream* os) { *os << c.name; }

// The fixture supplies the machine and the disk, and the parameter interface adds GetParam without
// a second test base class.
class ControlAccess : public DeviceRequestRules, public ::testing::WithParamInterface<AccessCase> {};

// Each request is one the disk answers when it gets to it.
TEST_P(ControlAccess, TheCodesAccessBitsDecide) {
  const AccessCase& c = GetParam();
  os::sim::SimDisk& disk = AddAtaDisk();
  const os::Handle h = Open(disk, c.openAccess);
  ASSERT_NE(h, os::kInvalidHandle);
  std::vector<std::uint8_t> in, out(600, 0);
  // Both buffers get the same 68-byte narrow record, the form a direct handle takes here. Requests
  // other than these two send no input.
  if (c.code == os::kIoctlScsiPassThrough) in = out = TestUnitReady(false);
  // The 600-byte output buffer has room for the 528 bytes of the answer, so size cannot be the
  // reason for a refusal.
  if (c.code == os::kSmartRcvDriveData) in = SmartIdentify(32, 512);
  std::uint32_t returned = 0;
  const bool ok = os::DeviceIoControl(h, c.code, in.data(), static_cast<std::uint32_t>(in.size()), out.data(),
                                      static_cast<std::uint32_t>(out.size()), returned);
  EXPECT_EQ(ok, c.allowed);
  if (!c.allowed) {
    EXPECT_EQ(os::LastError(), os::kErrorAccessDenied);
  }
  // A refused request never reaches the disk's driver.
  EXPECT_EQ(disk.scsiRequests.size(), c.code == os::kIoctlScsiPassThrough && c.allowed ? 1u : 0u);
  os::CloseHandle(h);
}

// Each demanded right must be present on the handle, and one does not stand in for another: the
// length request fails on a write handle because it demands read access. Pass-through and SMART
// demand both, so either right alone is refused.
const AccessCase kAccessCases[] = {
    {"NumberOnAHandleOfNoRights", os::kIoctlStorageGetDeviceNumber, 0, true},
    {"AddressOnAHandleOfNoRights", os::kIoctlScsiGetAddress, 0, true},
    {"LengthOnAHandleOfNoRights", os::kIoctlDiskGetLengthInfo, 0, false},
    {"LengthOnAReadHandle", os::kIoctlDiskGetLengthInfo, kRead, true},
    {"LengthOnAWriteHandle", os::kIoctlDiskGetLengthInfo, kWrite, false},
    {"PassThroughOnAReadHandle", os::kIoctlScsiPassThrough, kRead, false},
    {"PassThroughOnAWriteHandle", os::kIoctlScsiPassThrough, kWrite, false},
    {"PassThroughOnAReadWriteHandle", os::kIoctlScsiPassThrough, kRead | kWrite, true},
    {"SmartOnAReadHandle", os::kSmartRcvDriveData, kRead, false},
    {"SmartOnAReadWriteHandle", os::kSmartRcvDriveData, kRead | kWrite, true},
};
INSTANTIATE_TEST_SUITE_P(Codes, ControlAccess, ::testing::ValuesIn(kAccessCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The demanded access is part of the code's own number, in bits 14 and 15, so this needs neither a
// machine nor a disk. A result of 0 means that any handle will do.
TEST(ControlCodeAccess, TheBitsOfTheCodesSent) {
  EXPECT_EQ(os::ControlCodeAccess(os::kIoctlScsiPassThrough), os::kFileReadAccess | os::kFileWriteAccess);
  EXPECT_EQ(os::ControlCodeAccess(os::kIoctlScsiMiniport), os::kFileReadAccess | os::kFileWriteAccess);
  EXPECT_EQ(os::ControlCodeAccess(os::kSmartRcvDriveData), os::kFileReadAccess | os::kFileWriteAccess);
  EXPECT_EQ(os::ControlCodeAccess(os::kIoctlDiskGetLengthInfo), os::kFileReadAccess);
  EXPECT_EQ(os::ControlCodeAccess(os::kIoctlStorageQueryProperty), 0u);
  EXPECT_EQ(os::ControlCodeAccess(os::kIoctlScsiGetAddress), 0u);
}

struct SmartSizeCase {
  const char* name;
  // inBytes is the size of the input sent, bufferSize the value its first field declares, and
  // outBytes the room given for the answer. They vary separately, so that each limit can be
  // crossed alone.
  std::uint32_t inBytes, bufferSize, outBytes;
  std::uint32_t error;  // 0: answered
};
void PrintTo(const SmartSizeCase& c, std::ostream* os) { *os << c.name; }

class SmartSizes : public DeviceRequestRules, public ::testing::WithParamInterface<SmartSizeCase> {};

TEST_P(SmartSizes, TheDriverTakesTheHeadersSizes) {
  const SmartSizeCase& c = GetParam();
  os::sim::SimDisk& disk = AddAtaDisk();
  const os::Handle h = Open(disk, kRead | kWrite);
  ASSERT_NE(h, os::kInvalidHandle);
  const std::vector<std::uint8_t> in = SmartIdentify(c.inBytes, c.bufferSize);
  // The 0xEE filling differs from the disk's 0x20 identify bytes, so output that was never written
  // cannot pass for an answer.
  std::vector<std::uint8_t> out(c.outBytes, 0xEE);
  std::uint32_t returned = 0;
  const bool ok = os::DeviceIoControl(h, os::kSmartRcvDriveData, in.data(), c.inBytes, out.data(), c.outBytes,
                                      returned);
  EXPECT_EQ(ok, c.error == 0);
  if (ok) {
    // A 16-byte header and the 512-byte block. The count stays 528 even when a larger buffer size
    // was declared.
    EXPECT_EQ(returned, 16u + 512u);
    EXPECT_EQ(std::vector<std::uint8_t>(out.begin() + 16, out.begin() + 528), disk.params.identify);
  } else {
    EXPECT_EQ(os::LastError(), c.error);
  }
  os::CloseHandle(h);
}

// Input needs 32 bytes, the declared size must hold 512, and the output must hold 16 bytes more
// than the declared size. So 600 declared needs 616: with 615 the request fails, although the 528
// bytes of the answer would fit. In the case with 35, the 531 bytes of output are ample, which
// leaves the declared size as the cause.
const SmartSizeCase kSmartSizes[] = {
    {"FixedPartAndIdentifyBufferSize", 32, 512, 528, 0},
    {"ALargerBufferWithRoomForIt", 32, 600, 616, 0},
    {"ShorterThanTheFixedPart", 31, 512, 528, os::kErrorInvalidParameter},
    {"ABufferSizeThatCannotHoldTheBlock", 35, 35, 531, os::kErrorInvalidParameter},
    {"NoRoomForTheBufferSize", 32, 512, 527, os::kErrorInsufficientBuffer},
    {"NoRoomForALargerBufferSize", 32, 600, 615, os::kErrorInsufficientBuffer},
};
// GoogleTest accepts only letters, digits and underscores in these names, and each must be unique
// within the suite, so new cases need names of that form.
INSTANTIATE_TEST_SUITE_P(Sizes, SmartSizes, ::testing::ValuesIn(kSmartSizes),
                         [](const auto& info) { return std::string(info.param.name); });

struct ProxyCase {
  const char* name;
  os::sim::ProxyPassThrough kind;
  bool windows64;
  // Whether the 44-byte and the 56-byte record get through the proxy.
  bool narrowTaken, wideTaken;
};
void PrintTo(const ProxyCase& c, std::ostream* os) { *os << c.name; }

class ProxyRecords : public DeviceRequestRules, public ::testing::WithParamInterface<ProxyCase> {};

TEST_P(ProxyRecords, EachProxyTakesOneRecordOrNone) {
  const ProxyCase& c = GetParam();
  // Architecture and proxy mode are set before the proxy is opened, so the handle works under the
  // case's settings from the start.
  os::sim::TheMachine().nativeArchitecture =
      c.windows64 ? os::kProcessorArchitectureAmd64 : os::kProcessorArchitectureIntel;
  os::sim::SetProxyPassThrough(c.kind);
  os::sim::SimDisk& disk = AddAtaDisk();
  const os::Handle h = OpenThroughProxy(disk);
  ASSERT_NE(h, os::kInvalidHandle);
  for (bool wide : {false, true}) {
    // Built anew for each size, because the same buffer also receives the answer.
    std::vector<std::uint8_t> record = TestUnitReady(wide);
    std::uint32_t returned = 0;
    const auto bytes = static_cast<std::uint32_t>(record.size());
    const bool ok = os::DeviceIoControl(h, os::kIoctlScsiPassThrough, record.data(), bytes, record.data(), bytes,
                                        returned);
    EXPECT_EQ(ok, wide ? c.wideTaken : c.narrowTaken) << (wide ? "56-byte record" : "44-byte record");
    if (!ok) {
      EXPECT_EQ(os::LastError(), os::kErrorInvalidParameter);
    }
  }
  // The direct handle of a 32-bit program takes its own record whatever the proxy does.
  const os::Handle direct = Open(disk, kRead | kWrite);
  std::vector<std::uint8_t> record = TestUnitReady(false);
  std::uint32_t returned = 0;
  const auto bytes = static_cast<std::uint32_t>(record.size());
  EXPECT_TRUE(os::DeviceIoControl(direct, os::kIoctlScsiPassThrough, record.data(), bytes, record.data(), bytes,
                                  returned));
  os::CloseHandle(direct);
  os::CloseHandle(h);
}

// On 64-bit Windows the two working kinds take opposite records: the one making its own request
// wants the wide form, the forwarding one the narrow form. On 32-bit Windows both take the narrow
// one.
const ProxyCase kProxies[] = {
    {"OwnRequestOn64Bit", os::sim::ProxyPassThrough::kOwnRequest, true, false, true},
    {"ForwardingOn64Bit", os::sim::ProxyPassThrough::kForwards, true, true, false},
    {"RefusingOn64Bit", os::sim::ProxyPassThrough::kRefuses, true, false, false},
    {"OwnRequestOn32Bit", os::sim::ProxyPassThrough::kOwnRequest, false, true, false},
    {"ForwardingOn32Bit", os::sim::ProxyPassThrough::kForwards, false, true, false},
};
INSTANTIATE_TEST_SUITE_P(Kinds, ProxyRecords, ::testing::ValuesIn(kProxies),
                         [](const auto& info) { return std::string(info.param.name); });
}  // namespace
