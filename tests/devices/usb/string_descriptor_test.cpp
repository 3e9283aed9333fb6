// String descriptors through the hub: retried while the hub refuses, refused when the
// answer is not a string descriptor that fits what arrived.
#include <gtest/gtest.h>

#include "tests/devices/usb/usb_tree_fixture.h"

namespace {
using usbtree::Device;

struct RetryCase {
  const char* name;
  std::uint32_t failures;       // requests the device refuses before it answers
  bool found;
  std::uint32_t requests;       // requests that reached the device for the manufacturer
  std::size_t pauses;           // 100 ms pauses taken
};

class StringRetries : public usbtree::UsbTreeTest, public ::testing::WithParamInterface<RetryCase> {};

TEST_P(StringRetries, FiveCallsFourRoundsAndOneMoreFetch) {
  const RetryCase& c = GetParam();
  os::sim::SimUsbController& sim = os::sim::AddSimUsbController({});
  os::sim::SimUsbDevice& d = os::sim::PlugSimUsbDevice(sim.rootHub, 2, Device(0x152D, 0x2352, "Morvane Electronics"));
  list_.Enumerate();
  clUsbDevice* device = DeviceAt(0, {2});
  ASSERT_NE(device, nullptr);
  d.failStringRequests = c.failures;
  d.stringRequests = 0;
  const char* maker = device->GetManufacturer();
  EXPECT_EQ(maker != nullptr, c.found);
  if (maker) {
    EXPECT_STREQ(maker, "Morvane Electronics");
  }
  EXPECT_EQ(d.stringRequests, c.requests);
  EXPECT_EQ(wait_.pauses.size(), c.pauses);
  for (std::uint32_t pause : wait_.pauses) EXPECT_EQ(pause, 100u);
  // A string that came is kept: no further request.
  const std::uint32_t before = d.stringRequests;
  EXPECT_EQ(device->GetManufacturer() != nullptr, c.found);
  if (c.found) {
    EXPECT_EQ(d.stringRequests, before);
  }
  EXPECT_EQ(os::sim::OpenUsbHandles(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StringRetries,
    ::testing::Values(RetryCase{"AtOnce", 0, true, 1, 0}, RetryCase{"FourthCall", 3, true, 4, 3},
                      // The fifth refusal ends a round; the next round starts without a pause.
                      RetryCase{"SecondRound", 5, true, 6, 4},
                      RetryCase{"LastCallOfTheLastRound", 19, true, 20, 16},
                      // The first fetch gives up after 20 calls; the one more fetch gets it.
                      RetryCase{"TheFetchOnceMore", 20, true, 21, 16},
                      RetryCase{"Never", 1000, false, 40, 32}),
    [](const auto& info) { return std::string(info.param.name); });

struct AnswerCase {
  const char* name;
  std::vector<std::uint8_t> answer;
  bool accepted;
  std::string text;
};

class StringAnswers : public usbtree::UsbTreeTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(StringAnswers, OnlyWhatFitsIsTaken) {
  const AnswerCase& c = GetParam();
  os::sim::SimUsbController& sim = os::sim::AddSimUsbController({});
  os::sim::SimUsbDevice& d = os::sim::PlugSimUsbDevice(sim.rootHub, 1, Device(0x0781, 0x5567, "", "Cruzer"));
  d.rawStrings[1] = c.answer;  // the descriptor now names string 1 as the manufacturer
  list_.Enumerate();
  clUsbDevice* device = DeviceAt(0, {1});
  ASSERT_NE(device, nullptr);
  const char* maker = device->GetManufacturer();
  ASSERT_EQ(maker != nullptr, c.accepted);
  if (maker) {
    EXPECT_EQ(std::string(maker), c.text);
  }
  // A refused answer is asked for again: four rounds, and one more fetch of four.
  EXPECT_EQ(d.stringRequests, c.accepted ? 1u : 8u);
  EXPECT_TRUE(wait_.pauses.empty());
  EXPECT_STREQ(device->GetProduct(), "Cruzer");
}

std::vector<std::uint8_t> Text(const std::string& t, int extraLength = 0) {
  std::vector<std::uint8_t> d{static_cast<std::uint8_t>(2 + 2 * t.size() + extraLength), 3};
  for (char ch : t) {
    d.push_back(static_cast<std::uint8_t>(ch));
    d.push_back(0);
  }
  return d;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StringAnswers,
    ::testing::Values(AnswerCase{"Plain", Text("Morvane"), true, "Morvane"},
                      AnswerCase{"Empty", Text(""), true, ""},
                      AnswerCase{"HighBytesDropped", {6, 3, 'A', 0x04, 'B', 0x00}, true, "AB"},
                      AnswerCase{"OddLength", Text("Morvane", 1), false, ""},
                      AnswerCase{"LengthBeyondWhatArrived", Text("Morvane", 2), false, ""},
                      AnswerCase{"LengthZero", {0, 3, 'A', 0}, false, ""},
                      AnswerCase{"NotAString", {4, 1, 'A', 0}, false, ""},
                      AnswerCase{"OneByte", {2}, false, ""},
                      AnswerCase{"Nothing", {}, false, ""}),
    [](const auto& info) { return std::string(info.param.name); });
}  // namespace
