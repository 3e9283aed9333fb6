#pragma once
// The main program on the simulated machine and screen, as the flow tests drive it: its
// resources, the program started, a dock with a FAT source and a blank destination
// plugged in, clicks on controls and the message boxes answered.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/kestovar_program.h"
#include "os/sim/devices/image_disk.h"
#include "os/sim/resources.h"
#include "os/sim/sim_gui.h"
#include "os/sim/sim_tray.h"
#include "os/sim/sim_windows.h"
#include "resources/boot/first_boot_loader_resources.h"
#include "resources/texts/text_resources.h"
#include "tests/devices/system/system_fixture.h"
#include "tests/support/partition_dump.h"
#include "tests/support/temp_dir.h"
#include "ui/forms/application.h"
#include "ui/dialogs/message_functions.h"

namespace apptest {
constexpr std::uint64_t kBaySectors = 16 * 2048;

inline std::string Tool(const std::string& command, int* status = nullptr) {
  std::string out = kvtest::RunCapture("PATH=$PATH:/usr/sbin:/sbin " + command, status);
  if (status != nullptr && *status > 0) *status = (*status >> 8) & 0xFF;
  return out;
}

inline std::string Narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

class AppFlow : public systest::SystemTest {
protected:
  void SetUp() override {
    systest::SystemTest::SetUp();
    // The dock's write retries and the clean-volume polls pass in no time.
    os::sim::SetSleepSkipping(true);
    for (const os::ResourceBlob& b : KestovarTextResources()) blobs_.push_back(b);
    for (const os::ResourceBlob& b : FirstBootLoaderResources()) blobs_.push_back(b);
    os::sim::SetProgramResources(blobs_);
    struct Listed {
      std::uint32_t id;
      os::Size size;
    };
    static constexpr Listed kPictures[] = {
        {21201, {16, 17}},  {21202, {16, 17}},  {21203, {16, 17}},  {21204, {16, 17}},  {21205, {16, 17}},
        {21206, {16, 17}},  {21210, {32, 32}},  {21211, {32, 32}},  {21212, {32, 32}},  {21213, {32, 32}},
        {21300, {149, 28}}, {21304, {130, 40}}, {21400, {417, 260}}, {21402, {25, 25}}, {21405, {25, 25}},
        {21408, {25, 25}},  {21410, {21, 14}},  {21420, {431, 139}}, {21422, {12, 12}}, {21423, {64, 24}},
        {21424, {64, 24}},  {21425, {64, 24}},  {21426, {64, 24}},  {21427, {173, 51}}, {21428, {173, 51}},
        {21429, {173, 51}}, {21430, {40, 16}},
    };
    for (const Listed& p : kPictures) os::sim::SetBitmapResource(p.id, p.size);
  }
  void TearDown() override {
    os::sim::SetIdleHook({});
    program_.Stop();
    ui::Application().Finalize();
    os::sim::SetProgramResources({});
    os::sim::SetSleepSkipping(false);
    systest::SystemTest::TearDown();
  }

  void StartProgram() {
    ASSERT_TRUE(program_.Start());
    c_ = program_.controller.get();
  }

  // The dock with the tools' FAT disk in bay A and a blank one in bay B, announced.
  void PlugSampleDock() {
    ASSERT_EQ(kvtest::Run("bash '" + (kvtest::SourceDir() / "tests/fixtures/make_dock_bay.sh").string() + "' '" +
                          tools_.path().string() + "'"),
              0);
    auto source = clImageDisk::Open(SourcePath(), 512, 2, /*readOnly=*/true);
    auto destination = clImageDisk::Create(DestinationPath(), 512, kBaySectors + 4096, 3);
    ASSERT_TRUE(source && destination);
    dock_ = PlugDock(2, 2, 0, 0, kBaySectors, {}, std::move(source), std::move(destination));
    BroadcastArrivals(dock_);
    os::sim::AdvanceTime(1100);
  }

  // A click on a control's centre, as the user's pointer gives it.
  void Click(ui::TForm& form, ui::TControl* button) {
    os::sim::ClickMouse(os::ClientToScreen(form.Handle(), {button->GetLeft() + button->GetWidth() / 2,
                                                             button->GetTop() + button->GetHeight() / 2}));
  }

  // Every modal message box of the program answered with its first button, its text kept.
  void AnswerMessages() {
    os::sim::SetIdleHook([this] {
      TFormMsgDialog* d = MessageDialog();
      if (d && d->Visible() && d->IsModal()) {
        messages_.push_back(d->messageLabel->Caption());
        os::sim::PressKey(os::kVkReturn);
      }
    });
  }

  std::string SourcePath() const { return (tools_.path() / "bay.img").string(); }
  std::string DestinationPath() const { return (tools_.path() / "blank.img").string(); }

  kvtest::TempDir tools_;
  std::vector<os::ResourceBlob> blobs_;
  clKestovarProgram program_;
  clMainPageList* c_ = nullptr;
  systest::SimDock dock_;
  std::vector<std::u16string> messages_;
};

}  // namespace apptest
