/*
 * Runs a simulated dock with two disk bays, and a system disk where one is described, then checks
 * what the simulated system shows of it: disks, volumes, device messages and the log. A test
 * parses a machine text, builds a clMachineDock on a temporary folder and calls Start before it
 * looks at any disk. Later changes are lines appended to the control file, which Poll carries out;
 * RunPendingMessages then delivers the messages to the recording windows. Disks and volumes are
 * shared by the whole process, so each machine starts from ResetMachine.
 */
#include "os/sim/devices/machine_dock.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/byte_order.h"
#include "os/device_broadcast.h"
#include "os/setupapi.h"
#include "os/ticks.h"
#include "os/sim/devices/sim_disks.h"
#include "os/sim/devices/sim_volumes.h"
#include "os/volume.h"
#include "os/sim/sim_machine.h"
#include "os/sim/sim_windows.h"
#include "tests/support/temp_dir.h"

namespace {
// "+usbstor#...bay_2..." per WM_DEVICECHANGE: + arrival, - removal, the record's name.
class clRecordingWindow : public os::clWindowProcedure {
public:
  // Registers for one interface class at once, so a window made before Start would also record
  // messages sent while the dock starts.
  explicit clRecordingWindow(const os::Guid& interfaceClass) {
    handle = os::CreateHiddenWindow(this);
    os::RegisterDeviceNotificationA(handle, os::sim::InterfaceFilter(interfaceClass), 0);
  }
  ~clRecordingWindow() override { os::DestroyWindow(handle); }
  void HandleWindowMessage(os::WindowMessage& m) override {
    if (m.message != os::kWmDeviceChange) return;
    const std::span<const std::uint8_t> record = os::DeviceBroadcastBytes(m.lParam);
    std::string name;
    // The name ends at its zero byte or, failing that, at the end of the record.
    for (std::size_t i = os::dbt::kName; i < record.size() && record[i] != 0; ++i) name.push_back(char(record[i]));
    // An event that is neither arrival nor removal is recorded with a question mark, so it upsets
    // the expected list instead of being lost.
    const char* event = m.wParam == os::kDbtDeviceArrival ? "+" : m.wParam == os::kDbtDeviceRemoveComplete ? "-" : "?";
    // Short names: the bay's number, or the USB device.
    if (name.find("prod_bay_1") != std::string::npos) name = "bay 1";
    else if (name.find("prod_bay_2") != std::string::npos) name = "bay 2";
    else if (name.find("vid_152d") != std::string::npos) name = "dock";
    seen.push_back(event + name);
  }
  // Empties the list as it returns it, so each step sees just the messages that came since the
  // last call.
  std::vector<std::string> Take() { return std::exchange(seen, {}); }
  os::Handle handle = 0;
  std::vector<std::string> seen;
};

class MachineDock : public ::testing::Test {
protected:
  void SetUp() override {
    os::sim::ResetMachine();
    // The two sizes differ so that the bays can be told apart: 4 MiB is 8192 sectors, 8 MiB is
    // 16384.
    std::filesystem::resize_file(Make("source.img"), 4 << 20);
    std::filesystem::resize_file(Make("blank.img"), 8 << 20);
  }
  std::filesystem::path Make(const std::string& name) {
    const std::filesystem::path p = dir_ / name;
    // The temporary stream creates an empty file and closes it before the next statement; callers
    // then set its size.
    std::ofstream{p};
    return p;
  }
  os::sim::MachineDescription Machine(const std::string& text) {
    os::sim::MachineDescription m;
    std::string error;
    EXPECT_TRUE(os::sim::ParseMachineFile(text, m, error)) << error;
    return m;
  }
  std::string Log() const {
    std::ifstream in(dir_ / "m.log");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Appends, as earlier commands must stay in the file. The stream closes at the end of the
  // statement, so the text is written out before Poll reads it.
  void Command(const std::string& lines) { std::ofstream(dir_ / "m.control", std::ios::app) << lines; }
  static std::size_t PresentDisks() {
    std::size_t n = 0;
    // Counts by the present flag because an entry in the list does not by itself mean that the
    // disk is there.
    for (std::size_t i = 0; i < os::sim::SimDiskCount(); ++i) n += os::sim::SimDiskAt(i).present ? 1 : 0;
    return n;
  }

  kvtest::TempDir dir_;
};

// Other tests rely on the order of this text. Lines added at the end belong to bay B, and the
// first 7 characters are the dock heading with its line break, which one test cuts off and
// replaces.
constexpr char kDock[] = "[dock]\nchip = JM352\n[bay A]\nimage = source.img\n[bay B]\nimage = blank.img\n";

TEST_F(MachineDock, StartsWithTheFilesDockUnannounced) {
  clRecordingWindow disks(os::kGuidDevInterfaceDisk);
  os::sim::clMachineDock dock(Machine(kDock), dir_.path().string(), (dir_ / "m.log").string(), "");
  std::string why;
  ASSERT_TRUE(dock.Start(why)) << why;
  os::sim::RunPendingMessages();
  EXPECT_TRUE(dock.DockPlugged() && dock.BayPlugged(0) && dock.BayPlugged(1));
  EXPECT_EQ(PresentDisks(), 2u);
  EXPECT_EQ(os::sim::SimDiskAt(0).image->GetSectorCount(), 8192u);
  EXPECT_EQ(os::sim::SimDiskAt(1).image->GetSectorCount(), 16384u);
  // The window was registered before Start, so an empty list means that disks present from the
  // beginning are not announced.
  EXPECT_TRUE(disks.Take().empty());
  EXPECT_NE(Log().find("plug dock: chip JM352\nplug A: "), std::string::npos) << Log();
}

TEST_F(MachineDock, ControlFileCommandsReachTheRegisteredWindowsOnce) {
  clRecordingWindow disks(os::kGuidDevInterfaceDisk);
  clRecordingWindow usb(os::kGuidDevInterfaceUsbDevice);
  os::sim::clMachineDock dock(Machine(kDock), dir_.path().string(), (dir_ / "m.log").string(),
                              (dir_ / "m.control").string());
  std::string why;
  ASSERT_TRUE(dock.Start(why)) << why;
  struct Step {
    const char* lines;
    std::vector<std::string> disks, usb;
    std::size_t present;
  };
  // The steps share one dock, each starting from the state the last one left. In the second, bay B
  // is already empty, so its first line is only logged and its second brings the disk back.
  // Unplugging the dock takes both disks with it, and plugging it in returns both.
  const Step steps[] = {
      {"unplug B\n", {"-bay 2"}, {}, 1},
      {"unplug B\nplug B\n", {"+bay 2"}, {}, 2},
      {"unplug dock\n", {"-bay 1", "-bay 2"}, {"-dock"}, 0},
      {"plug A\n", {}, {}, 0},  // no dock to put it in
      {"plug dock\nunplug A\n", {"+bay 1", "+bay 2", "-bay 1"}, {"+dock"}, 1},
      {"", {}, {}, 1},  // nothing new: nothing runs again
      {"plug", {}, {}, 1},  // still being typed
      {" A\n", {"+bay 1"}, {}, 2},
  };
  for (const Step& s : steps) {
    Command(s.lines);
    dock.Poll();
    // Needed before Take, so that the messages caused by Poll have reached the windows.
    os::sim::RunPendingMessages();
    EXPECT_EQ(disks.Take(), s.disks) << s.lines;
    EXPECT_EQ(usb.Take(), s.usb) << s.lines;
    EXPECT_EQ(PresentDisks(), s.present) << s.lines;
  }
  const std::string log = Log();
  EXPECT_NE(log.find("ignored: bay B is empty"), std::string::npos) << log;
  EXPECT_NE(log.find("ignored: no dock for bay A"), std::string::npos) << log;
}

TEST_F(MachineDock, BadMachinesAreRefused) {
  struct Case {
    std::string text;
    std::string why;
  };
  const Case cases[] = {
      {"[bay A]\nimage = missing.img\n", "bay A: cannot open " + (dir_ / "missing.img").string()},
      {"[bay B]\nimage = " + dir_.path().string() + "\n", "bay B: cannot open " + dir_.path().string()},
  };
  for (const Case& c : cases) {
    os::sim::ResetMachine();
    os::sim::clMachineDock dock(Machine(c.text), dir_.path().string(), "", "");
    std::string why;
    EXPECT_FALSE(dock.Start(why)) << c.text;
    EXPECT_EQ(why, c.why);
  }
  // Without a dock nothing is opened.
  os::sim::clMachineDock none(os::sim::DefaultMachine(), "", "", "");
  std::string why;
  EXPECT_TRUE(none.Start(why));
  EXPECT_EQ(PresentDisks(), 0u);
}

TEST_F(MachineDock, FaultsOfTheFileReachTheBaysDisks) {
  // The added line falls into bay B's section. It names sector 7 and a range that includes sector
  // 25.
  os::sim::clMachineDock dock(Machine(std::string(kDock) + "unreadable = 7, 20-29\n"), dir_.path().string(), "", "");
  std::string why;
  ASSERT_TRUE(dock.Start(why)) << why;
  clImageDisk& b = *os::sim::SimDiskAt(1).image;
  std::vector<std::uint8_t> sector(512);
  EXPECT_TRUE(b.ReadSectors(6, 0, sector.data(), 1));
  EXPECT_FALSE(b.ReadSectors(7, 0, sector.data(), 1));
  EXPECT_FALSE(b.ReadSectors(25, 0, sector.data(), 1));
  // The same sector on bay A's disk stays readable: the faults belong to one bay.
  EXPECT_TRUE(os::sim::SimDiskAt(0).image->ReadSectors(7, 0, sector.data(), 1));
}

TEST_F(MachineDock, ASlowDockPausesOverEachChipCommand) {
  // With sleeps skipped, a pause still moves the tick count forward, which is why the test below
  // can expect exactly 40.
  os::sim::SetSleepSkipping(true);
  os::sim::clMachineDock dock(Machine("[dock]\ncommand-pause = 40\n" + std::string(kDock).substr(7)),
                              dir_.path().string(), "", "");
  std::string why;
  ASSERT_TRUE(dock.Start(why)) << why;
  os::sim::ScsiRequest inquiry;
  // A SCSI INQUIRY command that asks for 36 bytes of answer.
  inquiry.cdb = {0x12, 0, 0, 0, 36, 0};
  const std::uint32_t before = os::TickCount();
  os::sim::SimDiskAt(0).scsiHandler(inquiry);
  EXPECT_EQ(os::TickCount() - before, 40u);
  // The setting is not part of the dock, so it is put back for the tests that follow.
  os::sim::SetSleepSkipping(false);
}

TEST_F(MachineDock, ASlowDiskPausesOverEachReadAndWriteOfItsBayOnly) {
  os::sim::SetSleepSkipping(true);
  os::sim::clMachineDock dock(Machine(std::string(kDock) + "transfer-pause = 30\n"), dir_.path().string(), "", "");
  std::string why;
  ASSERT_TRUE(dock.Start(why)) << why;
  clImageDisk& a = *os::sim::SimDiskAt(0).image;
  clImageDisk& b = *os::sim::SimDiskAt(1).image;
  std::vector<std::uint8_t> sector(512);
  std::uint32_t before = os::TickCount();
  EXPECT_TRUE(b.ReadSectors(6, 0, sector.data(), 1));
  EXPECT_TRUE(b.WriteSectors(6, 0, sector.data(), 1));
  const std::uint32_t slow = os::TickCount() - before;
  before = os::TickCount();
  EXPECT_TRUE(a.ReadSectors(6, 0, sector.data(), 1));
  const std::uint32_t fast = os::TickCount() - before;
  os::sim::SetSleepSkipping(false);
  // One read and one write at 30 each make 60. The upper limit leaves room for real time passing
  // but is low enough to catch a third pause.
  EXPECT_GE(slow, 60u);
  EXPECT_LT(slow, 90u);
  EXPECT_LT(fast, 30u);
}

TEST(MachineArguments, MachineFileFromTheCommandLineOrTheEnvironment) {
  struct Case {
    std::vector<const char*> argv;
    const char* environment;
    bool ok;
    std::string path, why;
  };
  const Case cases[] = {
      {{"KestovarSim.exe"}, nullptr, true, "", ""},
      {{"KestovarSim.exe"}, "env.machine", true, "env.machine", ""},
      {{"KestovarSim.exe", "--machine", "a.machine"}, "env.machine", true, "a.machine", ""},
      {{"KestovarSim.exe", "--machine"}, nullptr, false, "",
       "unknown argument --machine (usage: KestovarSim.exe [--machine FILE])"},
      {{"KestovarSim.exe", "-x"}, nullptr, false, "", "unknown argument -x (usage: KestovarSim.exe [--machine FILE])"},
  };
  for (const Case& c : cases) {
    // The old value must be replaced on success, even by an empty path when no machine file is
    // named. After a failure the path is not looked at.
    std::string path = "stale", why;
    // The argument list has no closing null pointer here, so the function must go by the count.
    EXPECT_EQ(os::sim::clMachineDock::MachinePathFromArguments(static_cast<int>(c.argv.size()), c.argv.data(),
                                                               c.environment, path, why),
              c.ok);
    if (c.ok) {
      EXPECT_EQ(path, c.path);
    }
    EXPECT_EQ(why, c.why);
  }
}
}  // namespace

namespace {
TEST_F(MachineDock, SystemDiskIsAnInternalDiskWithTheSystemsVolumeAndStaysUnwritten) {
  std::filesystem::resize_file(Make("pc.img"), 3 << 20);
  { std::ofstream(dir_ / "pc.img", std::ios::in | std::ios::out | std::ios::binary).write("PCDISK", 6); }
  // The letter is given in lower case and reported as E. With the dock unplugged, the system disk
  // is the only disk present.
  os::sim::clMachineDock dock(Machine("[system disk]\nimage = pc.img\nletter = e\n[dock]\nplugged = no\n"),
                              dir_.path().string(), (dir_ / "m.log").string(), "");
  std::string why;
  ASSERT_TRUE(dock.Start(why)) << why;
  ASSERT_EQ(PresentDisks(), 1u);
  os::sim::SimDisk& pc = os::sim::SimDiskAt(0);
  EXPECT_EQ(pc.params.deviceNumber, 0);
  EXPECT_EQ(pc.params.busType, os::sim::kBusTypeSata);
  EXPECT_EQ(pc.params.parent, 0u) << "on the root, under no USB device";
  EXPECT_EQ(pc.image->GetSectorCount(), 6144u);
  ASSERT_EQ(os::sim::SimVolumeCount(), 1u);
  const os::sim::SimVolumeParams& v = os::sim::SimVolumeAt(0).params;
  EXPECT_EQ(v.letter, 'E');
  EXPECT_EQ(v.driveType, os::kDriveFixed);
  ASSERT_EQ(v.extents.size(), 1u);
  EXPECT_EQ(v.extents[0].diskNumber, 0u);
  // The volume begins 1 MiB into the disk and takes the rest, 2 of the image's 3 MiB.
  EXPECT_EQ(v.extents[0].startingOffset, 1u << 20);
  EXPECT_EQ(v.extents[0].length, 2u << 20);
  // Drive A is bit 0, so E alone is bit 4, a mask of 16.
  EXPECT_EQ(os::GetLogicalDrives(), 1u << ('E' - 'A'));
  // A write reaches the disk's reads but never the image.
  std::vector<std::uint8_t> sector(512, 0xA5);
  // Overwrites the sector that begins with the mark, so a write that got through to the image
  // would destroy it.
  ASSERT_TRUE(pc.image->WriteSectors(0, 0, sector.data(), 1));
  std::vector<std::uint8_t> back(512);
  ASSERT_TRUE(pc.image->ReadSectors(0, 0, back.data(), 1));
  EXPECT_EQ(back, sector);
  // One byte longer than the mark and filled with zeros, so the six characters read are a
  // terminated string.
  char start[7] = {};
  std::ifstream(dir_ / "pc.img", std::ios::binary).read(start, 6);
  EXPECT_STREQ(start, "PCDISK");
  EXPECT_NE(Log().find("system disk: "), std::string::npos) << Log();
  EXPECT_NE(Log().find("6144 sectors, drive E:"), std::string::npos) << Log();
}

TEST_F(MachineDock, SystemDiskThatCannotBeHadStopsTheStart) {
  // A volume starts at 1 MiB, so an image of exactly that size leaves no room for one.
  std::filesystem::resize_file(Make("tiny.img"), 1 << 20);
  const struct {
    const char* text;
    const char* why;
  } cases[] = {
      {"[system disk]\nimage = missing.img\n", "system disk: cannot open "},
      {"[system disk]\nimage = tiny.img\n", "is too small for a volume"},
  };
  for (const auto& c : cases) {
    os::sim::ResetMachine();
    os::sim::clMachineDock dock(Machine(c.text), dir_.path().string(), "", "");
    std::string why;
    EXPECT_FALSE(dock.Start(why)) << c.text;
    EXPECT_NE(why.find(c.why), std::string::npos) << why;
    // A refused start must leave neither a disk nor a volume behind.
    EXPECT_EQ(PresentDisks(), 0u) << c.text;
    EXPECT_EQ(os::sim::SimVolumeCount(), 0u) << c.text;
  }
}

TEST_F(MachineDock, WithoutTheSectionTheMachineHasNoSystemDisk) {
  os::sim::clMachineDock dock(Machine(kDock), dir_.path().string(), "", "");
  std::string why;
  ASSERT_TRUE(dock.Start(why)) << why;
  EXPECT_EQ(os::sim::SimVolumeCount(), 0u);
  // The system disk would be on SATA, so finding only USB disks shows that none was added.
  for (std::size_t i = 0; i < os::sim::SimDiskCount(); ++i)
    EXPECT_EQ(os::sim::SimDiskAt(i).params.busType, os::sim::kBusTypeUsb);
}
}  // namespace
