// What the program reads from a USB port's connection information and a device's string
// descriptors; every length and count in them comes from the device.
#include <gtest/gtest.h>

#include <map>

#include "devices/usb/usb_hci.h"
#include "tests/devices/dock/dock_fixture.h"

namespace {
using docktest::ConnectionInfo;

void AddPipe(std::vector<std::uint8_t>& info, std::size_t index, std::uint8_t attributes, std::uint16_t packet) {
  const std::size_t at = usbconn::kPipeList + index * usbconn::kPipeBytes;
  info[at] = 7;
  info[at + 1] = 5;
  info[at + usbconn::kPipeAttributes] = attributes;
  put16(info, at + usbconn::kPipeMaxPacketSize, packet);
}

struct VersionCase {
  const char* name;
  std::uint32_t pipes;
  bool lowSpeed;
  std::vector<std::pair<std::uint8_t, std::uint16_t>> pipeList;  // attributes, packet size
  std::size_t blockBytes;
  std::uint16_t expected;
};

class UsbVersion : public ::testing::TestWithParam<VersionCase> {};

TEST_P(UsbVersion, FromTheConnectionInformation) {
  const VersionCase& c = GetParam();
  auto info = ConnectionInfo(1, 0x152D, 0x2352, 5);
  put16(info, usbconn::kDeviceDescriptor + usbdesc::kBcdUsb, 0x210);
  put32(info, usbconn::kNumberOfOpenPipes, c.pipes);
  info[usbconn::kLowSpeed] = c.lowSpeed;
  for (std::size_t i = 0; i < c.pipeList.size(); ++i) AddPipe(info, i, c.pipeList[i].first, c.pipeList[i].second);
  info.resize(c.blockBytes);
  EXPECT_EQ(UsbVersionCodeOf(info), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UsbVersion,
    ::testing::Values(VersionCase{"NoPipesGiveBcdUsb", 0, false, {}, usbconn::kBlockBytes, 0x210},
                      VersionCase{"LowSpeed", 2, true, {{2, 8}}, usbconn::kBlockBytes, 0x100},
                      VersionCase{"FullSpeedBulk", 2, false, {{3, 8}, {2, 64}}, usbconn::kBlockBytes, 0x110},
                      VersionCase{"HighSpeedBulk", 2, false, {{2, 512}, {2, 512}}, usbconn::kBlockBytes, 0x200},
                      VersionCase{"SuperSpeedBulk", 1, false, {{2, 1024}}, usbconn::kBlockBytes, 0x300},
                      VersionCase{"OddBulkPacket", 1, false, {{2, 100}}, usbconn::kBlockBytes, 0},
                      VersionCase{"NoBulkPipe", 1, false, {{3, 64}}, usbconn::kBlockBytes, 0},
                      // A pipe count beyond the block reads no further than the block.
                      VersionCase{"PipeCountBeyondTheBlock", 0xFFFFFFFF, false, {}, usbconn::kHeaderBytes + 5, 0},
                      VersionCase{"ShortBlock", 0, false, {}, 20, 0}),
    [](const auto& info) { return std::string(info.param.name); });

struct StringCase {
  const char* name;
  std::vector<std::uint8_t> answer;
  bool accepted;
  std::string text;
};

class StringDescriptors : public ::testing::TestWithParam<StringCase> {};

TEST_P(StringDescriptors, AcceptedOnlyWhenTheLengthFitsWhatArrived) {
  std::string text = "unchanged";
  EXPECT_EQ(ParseStringDescriptor(GetParam().answer, text), GetParam().accepted);
  if (GetParam().accepted) {
    EXPECT_EQ(text, GetParam().text);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StringDescriptors,
    ::testing::Values(StringCase{"Plain", {8, 3, 'D', 0, 'o', 0, 'c', 0}, true, "Doc"},
                      StringCase{"ShorterThanTheAnswer", {4, 3, 'D', 0, 'o', 0}, true, "D"},
                      StringCase{"Empty", {2, 3}, true, ""},
                      StringCase{"OddLength", {5, 3, 'D', 0, 'o'}, false, ""},
                      StringCase{"LengthZero", {0, 3, 'D', 0}, false, ""},
                      StringCase{"LongerThanTheAnswer", {10, 3, 'D', 0}, false, ""},
                      StringCase{"NotAString", {4, 1, 'D', 0}, false, ""},
                      StringCase{"NothingArrived", {}, false, ""}),
    [](const auto& info) { return std::string(info.param.name); });

class UsbTree : public docktest::DockTest {};

TEST_F(UsbTree, DeviceReadsItsPortAndForgetsItWhenRemoved) {
  clUsbPort* port = externalHub_->PortAt(3);
  docktest::clTestUsbDevice* usb = PlugUsbDevice(port, 0x152D, 0x2551, "Maker");
  EXPECT_EQ(usb->VendorId(), 0x152D);
  EXPECT_EQ(usb->ProductId(), 0x2551);
  EXPECT_EQ(port->GetHub(), externalHub_);
  EXPECT_EQ(externalHub_->GetPort(), rootHub_.PortAt(1));
  EXPECT_EQ(rootHub_.GetPort(), nullptr);
  EXPECT_NE(port->ConnectionKey(), 0);
  EXPECT_EQ(usb->connectionKey, port->ConnectionKey());
  EXPECT_TRUE(usb->IsManufacturer("Maker"));
  EXPECT_FALSE(usb->IsManufacturer("Make"));
  EXPECT_TRUE(usb->IsProduct("Clone Dock"));
  // A string once fetched is kept.
  const int requests = usb->stringRequests;
  EXPECT_STREQ(usb->GetManufacturer(), "Maker");
  EXPECT_EQ(usb->stringRequests, requests);
  EXPECT_EQ(port->PresentChild(), usb);
  port->portChanged = false;
  usb->SetRemoved(true);
  EXPECT_TRUE(port->portChanged);
  EXPECT_TRUE(port->connectionInfo.empty());
  EXPECT_EQ(port->ConnectionKey(), 0);
  EXPECT_TRUE(usb->GetDescriptor().empty());
  EXPECT_EQ(port->PresentChild(), nullptr);
}

TEST_F(UsbTree, MissingStringIndexOrAnswerGivesNone) {
  docktest::clTestUsbDevice* usb = PlugUsbDevice(externalHub_->PortAt(2), 0x152D, 0x2352, "Maker");
  usb->strings.clear();
  EXPECT_EQ(usb->GetManufacturer(), nullptr);
  EXPECT_FALSE(usb->IsManufacturer("Maker"));
  externalHub_->PortAt(2)->connectionInfo[usbconn::kDeviceDescriptor + usbdesc::kIProduct] = 0;
  usb->stringRequests = 0;
  EXPECT_EQ(usb->GetProduct(), nullptr);
  EXPECT_EQ(usb->stringRequests, 0);  // index 0 names no string
}
}  // namespace

namespace {
class PortConnection : public docktest::DockTest {};

TEST_F(PortConnection, InconsistentAnswersAreAskedAgainAndChangesMarkThePort) {
  clUsbPort* port = externalHub_->PortAt(4);
  const auto plugged = ConnectionInfo(4, 0x152D, 0x2352, 9);
  auto inconsistent = ConnectionInfo(4, 0, 0, 0);
  put32(inconsistent, usbconn::kConnectionStatus, 0);
  put32(inconsistent, usbconn::kNumberOfOpenPipes, 2);
  std::vector<std::vector<std::uint8_t>> answers{inconsistent, inconsistent, plugged};
  std::size_t asked = 0;
  auto request = [&](std::vector<std::uint8_t>& out) {
    if (asked >= answers.size()) return false;
    out = answers[asked++];
    return true;
  };
  port->portChanged = false;
  ASSERT_TRUE(port->ReadConnectionInfo(request));
  EXPECT_EQ(asked, 3u);
  EXPECT_TRUE(port->portChanged);
  EXPECT_EQ(port->ConnectionKey(), 9);

  // The same answer again changes nothing.
  answers = {plugged};
  asked = 0;
  port->portChanged = false;
  ASSERT_TRUE(port->ReadConnectionInfo(request));
  EXPECT_FALSE(port->portChanged);

  // Only inconsistent answers, or a short one: nothing stored.
  answers.assign(kConnectionAttempts, inconsistent);
  asked = 0;
  EXPECT_FALSE(port->ReadConnectionInfo(request));
  EXPECT_EQ(asked, static_cast<std::size_t>(kConnectionAttempts));
  answers = {std::vector<std::uint8_t>(34, 0)};
  asked = 0;
  EXPECT_FALSE(port->ReadConnectionInfo(request));
  EXPECT_EQ(port->ConnectionKey(), 9);
}
}  // namespace

namespace {
TEST(UsbLocation, ControllerNumberThenEachPortDownTheChain) {
  clUsbHci controller;
  controller.deviceNumber = 2;
  auto* root = new clUsbHub;
  ASSERT_TRUE(controller.SetRootHub(root));
  clUsbHub second;
  EXPECT_FALSE(controller.SetRootHub(&second));
  root->AddPorts(3);
  auto* hub = new clUsbHub;
  root->PortAt(3)->AppendChild(hub);
  hub->owner = root->PortAt(3);
  hub->AddPorts(4);
  EXPECT_EQ(UsbLocation(root->PortAt(1)), "2-1");
  EXPECT_EQ(UsbLocation(hub->PortAt(4)), "2-3-4");
  EXPECT_EQ(UsbController(hub), &controller);
  EXPECT_EQ(controller.GetRootHub(), root);
  // A hub that hangs nowhere has no location.
  clUsbHub loose;
  loose.AddPorts(1);
  EXPECT_EQ(UsbLocation(loose.PortAt(1)), "");
  EXPECT_EQ(UsbController(&loose), nullptr);
}
}  // namespace

namespace {
// A hub whose ports answer from what the test put there.
class AnsweringHub : public clUsbHub {
public:
  bool RequestConnectionInfo(std::uint32_t number, std::vector<std::uint8_t>& answer) override {
    asked.push_back(number);
    const auto it = answers.find(number);
    if (it == answers.end()) return false;
    answer = it->second;
    return true;
  }
  std::map<std::uint32_t, std::vector<std::uint8_t>> answers;
  std::vector<std::uint32_t> asked;
};

TEST(UsbRefresh, OnlyPortsWhoseKeyChangedAreReadAgain) {
  AnsweringHub hub;
  hub.root = true;
  hub.AddPorts(3);
  auto plug = [&](std::uint32_t number, std::uint8_t address) {
    clUsbPort* port = hub.PortAt(number);
    port->connectionInfo = docktest::ConnectionInfo(number, 0x152D, 0x2352, address);
    auto* usb = new docktest::clTestUsbDevice;
    port->AppendChild(usb);
    usb->owner = port;
    usb->SetRemoved(false);
    usb->connectionKey = port->ConnectionKey();
    return usb;
  };
  plug(1, 4);
  clUsbDevice* moved = plug(2, 5);
  // Something else sits on port 2 now: its stored key is another device's.
  hub.PortAt(2)->connectionInfo = docktest::ConnectionInfo(2, 0x0781, 0x5567, 6);
  hub.answers[2] = docktest::ConnectionInfo(2, 0x0781, 0x5567, 7);
  hub.PortAt(2)->portChanged = false;
  hub.RefreshPorts();
  EXPECT_EQ(hub.asked, std::vector<std::uint32_t>{2});
  EXPECT_TRUE(hub.PortAt(2)->portChanged);
  EXPECT_EQ(hub.PortAt(2)->ConnectionKey(), 7);
  EXPECT_NE(moved->connectionKey, hub.PortAt(2)->ConnectionKey());
}
}  // namespace
