/*
 * Sets up the simulated Windows machine and maps its drives to folders below one root on the host.
 * The first call to TheMachine builds everything; ResetMachine does so again, clearing the other
 * simulated parts before it installs defaults and creates the standard folders. Windows paths
 * reach the host through HostPath, and Root makes sure the machine exists first.
 */
#include <random>
#include <system_error>

#include "os/sim/sim_detail.h"
#include "os/shell.h"

namespace os::sim {
namespace {
// Being static, it removes its temporary folder when the program ends.
struct MachineState {
  Machine machine;
  std::filesystem::path root;
  bool ownsRoot = false;
  bool ready = false;
  ~MachineState() { DropRoot(); }
  void DropRoot() {
    std::error_code ec;
    // Only a root made here is deleted; a folder passed in by the caller is left with its
    // contents.
    if (ownsRoot && !root.empty()) std::filesystem::remove_all(root, ec);
    ownsRoot = false;
  }
};

MachineState& State() {
  static MachineState state;
  return state;
}

std::filesystem::path FreshTempRoot() {
  std::random_device random;
  std::error_code ec;
  const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::filesystem::path candidate = base / ("kv-sim-" + std::to_string(random()));
    // False for a name that already exists, so a folder left by another run is not taken over and
    // the next number is tried.
    if (std::filesystem::create_directory(candidate, ec)) return candidate;
  }
  return base / "kv-sim";
}

void SetDefaults(Machine& m) {
  // Wipes whatever was changed on the machine before, so fields not set below return to their own
  // defaults.
  m = Machine{};
  // Version 6.1 build 7601 is Windows 7 with Service Pack 1.
  m.version.majorVersion = 6;
  m.version.minorVersion = 1;
  m.version.buildNumber = 7601;
  m.version.platformId = os::kPlatformNt;
  m.version.csdVersion = "Service Pack 1";
  m.version.servicePackMajor = 1;
  m.version.productType = os::kNtWorkstation;
  m.windowsFolder = "C:\\Windows";
  m.modulePath = "C:\\Program Files (x86)\\Kestovar\\Kestovar.exe";
  m.tempFolder = "C:\\Users\\User\\AppData\\Local\\Temp\\";
  const std::string user = "C:\\Users\\User";
  const std::string roaming = user + "\\AppData\\Roaming";
  const std::string userMenu = roaming + "\\Microsoft\\Windows\\Start Menu\\Programs";
  const std::string commonMenu = "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs";
  m.specialFolders = {
      {os::kCsidlDesktop, user + "\\Desktop"},
      {os::kCsidlPrograms, userMenu},
      {os::kCsidlStartup, userMenu + "\\Startup"},
      {os::kCsidlCommonPrograms, commonMenu},
      {os::kCsidlCommonStartup, commonMenu + "\\Startup"},
      {os::kCsidlCommonDesktop, "C:\\Users\\Public\\Desktop"},
      {os::kCsidlAppData, roaming},
      {os::kCsidlCommonAppData, "C:\\ProgramData"},
      {os::kCsidlWindows, "C:\\Windows"},
      {os::kCsidlSystem, "C:\\Windows\\system32"},
      {os::kCsidlProgramFiles, "C:\\Program Files (x86)"},
  };
  m.protectedFolders = {"C:\\Windows", "C:\\Program Files", "C:\\Program Files (x86)", "C:\\ProgramData\\Microsoft",
                        "C:\\Users\\Public\\Desktop"};
}

void MakeStandardFolders(const Machine& m) {
  for (const auto& [csidl, path] : m.specialFolders) MakeFolder(path);
  MakeFolder(m.windowsFolder + "\\system32\\drivers");
  MakeFolder(m.windowsFolder + "\\SysWOW64\\drivers");
  MakeFolder(m.tempFolder);
  const std::size_t slash = m.modulePath.rfind('\\');
  // Cuts off the file name, leaving the program's folder; a path without a backslash makes no
  // folder.
  if (slash != std::string::npos) MakeFolder(m.modulePath.substr(0, slash));
}

void Setup(const std::filesystem::path& root) {
  MachineState& s = State();
  detail::ResetFiles();
  detail::ResetRegistry();
  detail::ResetSecurity();
  detail::ResetShell();
  detail::ResetDevices();
  detail::ResetOptical();
  detail::ResetDisks();
  detail::ResetWindows();
  detail::ResetUsb();
  detail::ResetVolumes();
  detail::ResetHid();
  detail::ResetServices();
  detail::ResetProcesses();
  detail::ResetTray();
  // Must come before s.root changes, or it would delete the new folder and leave the old one
  // behind.
  s.DropRoot();
  std::error_code ec;
  if (root.empty()) {
    s.root = FreshTempRoot();
    s.ownsRoot = true;
  } else {
    s.root = root;
    std::filesystem::create_directories(root, ec);
  }
  // Creates the root as well if it is still missing.
  std::filesystem::create_directories(s.root / "C", ec);
  // Set before the folders are made: Root goes through TheMachine, which would otherwise start
  // Setup again from inside itself.
  s.ready = true;
  SetDefaults(s.machine);
  MakeStandardFolders(s.machine);
}
}  // namespace

Machine& TheMachine() {
  if (!State().ready) Setup({});
  return State().machine;
}

void ResetMachine(const std::filesystem::path& root) { Setup(root); }

// Gives an empty path if the name cannot be resolved or means a whole volume.
std::filesystem::path HostPath(const std::string& windowsPath) {
  detail::SimPath path;
  // Saved and put back, so asking for a path does not disturb the error the program is about to
  // read.
  const std::uint32_t error = os::LastError();
  const bool ok = detail::Resolve(windowsPath.c_str(), path) && !path.isVolume;
  os::SetLastError(error);
  return ok ? path.host : std::filesystem::path{};
}

void MakeFolder(const std::string& windowsPath) {
  const std::filesystem::path host = HostPath(windowsPath);
  std::error_code ec;
  // Missing parent folders are created too; an unresolved path or a host error is passed over
  // silently.
  if (!host.empty()) std::filesystem::create_directories(host, ec);
}

// True when a 64-bit NT system is simulated, as the program counts as 32-bit.
bool IsWow64() {
  const Machine& m = TheMachine();
  return m.version.platformId == os::kPlatformNt && (m.nativeArchitecture == os::kProcessorArchitectureAmd64 ||
                                                     m.nativeArchitecture == os::kProcessorArchitectureIa64);
}

namespace detail {
// The root of the host folder; every drive letter is a folder below it.
const std::filesystem::path& Root() {
  // Called for its side effect: the root is empty until the first setup.
  TheMachine();
  return State().root;
}
}  // namespace detail
}  // namespace os::sim
