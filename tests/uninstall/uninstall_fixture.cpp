/*
 * Builds the simulated machine on which the uninstaller's tests run, with its files kept under a
 * temporary folder. The constructor sets up an empty system and loads the language tables, and the
 * destructor takes both down again. A test then calls Install() to lay down the product's files,
 * registry values and driver service; calling it again restores what an earlier case removed. The
 * module path decides which executable the program takes itself for, and RunFrom() changes it
 * after Install() has pointed it at the relaunch copy.
 */
#include "uninstall_fixture.h"

#include <fstream>

#include "common/system/os_version.h"
#include "common/system/registry_key.h"
#include "common/texts/language_list.h"
#include "os/file.h"
#include "os/registry.h"
#include "os/shell.h"
#include "os/sim/resources.h"
#include "os/sim/sim_windows.h"
#include "resources/texts/text_resources.h"

namespace uninstall_test {
// Delivers the pending messages within the call, so a click or close request made during a run is
// handled while that run is still going.
void CountingClock::ProcessMessages() {
  ++pumps;
  os::sim::RunPendingMessages();
}

// The order matters: the version is set before the system description is refreshed, and the text
// resources are in place before the language tables are loaded from them.
Installed::Installed() {
  os::sim::ResetMachine(temp_.path());
  os::sim::Machine& m = os::sim::TheMachine();
  m.version.platformId = os::kPlatformNt;
  m.version.majorVersion = 6;
  m.version.minorVersion = 1;
  m.nativeArchitecture = os::kProcessorArchitectureIntel;
  m.specialFolders[os::kCsidlProgramFiles] = "C:\\Program Files";
  RefreshOsDescription();
  os::sim::SetProgramResources(UninstallTextResources());
  EXPECT_TRUE(LoadLanguageTables());
}

// Releases the tables while their resources are still set. The last refresh follows the reset, so
// the description no longer speaks of this fixture's system.
Installed::~Installed() {
  ReleaseLanguageTables();
  os::sim::SetProgramResources({});
  os::sim::ResetMachine();
  RefreshOsDescription();
}

// Makes the parent folder first, everything before the last backslash, and replaces an existing
// file's content. The path needs a backslash: without one the whole name would be made a folder.
void Installed::Put(const std::string& path, const std::string& content) {
  os::sim::MakeFolder(path.substr(0, path.rfind('\\')));
  std::ofstream(os::sim::HostPath(path), std::ios::binary) << content;
}

// Answers for files and folders alike, since both have attributes.
bool Installed::Has(const std::string& path) {
  return os::GetFileAttributesA(path.c_str()) != os::kInvalidFileAttributes;
}

// A failed ASSERT leaves only this helper, not the calling test.
void Installed::SetString(std::uintptr_t root, const std::string& key, const std::string& name,
                          const std::string& value) {
  clRegistryKey k = OpenRegistryKey(root, key.c_str(), RegistryAccess::kCreateIfMissing);
  ASSERT_TRUE(k.IsOpen()) << key;
  // The size includes the terminating zero, as a string value is stored: "1" takes two bytes.
  os::RegSetValueExA(k.Handle(), name.c_str(), os::kRegSz, reinterpret_cast<const std::uint8_t*>(value.c_str()),
                     static_cast<std::uint32_t>(value.size() + 1));
}

// Opens read-only, so that asking for a key cannot create it.
bool Installed::HasKey(std::uintptr_t root, const std::string& key) {
  return OpenRegistryKey(root, key.c_str(), RegistryAccess::kReadOnly).IsOpen();
}

bool Installed::HasValue(std::uintptr_t root, const std::string& key, const std::string& name) {
  return OpenRegistryKey(root, key.c_str(), RegistryAccess::kReadOnly).HasValue(name.c_str());
}

// Of the language files only DEU and RUS are laid down. InfoRUS.Ini names the same help file as
// Info.Ini, InfoDEU.Ini one of its own, which gives the list both a duplicate and a second help
// file to deal with.
void Installed::Install() {
  const std::string in = kInstall;
  Put(in + "\\Kestovar.exe", "MZ main program");
  Put(in + "\\Uninstall.exe", "MZ uninstaller image");
  Put(in + "\\Info.Ini", "[Help]\r\nCHM=Kestovar.chm\r\n");
  Put(in + "\\InfoDEU.Ini", "[Help]\r\nCHM=KestovarDE.chm\r\n");
  Put(in + "\\InfoRUS.Ini", "[Help]\r\nCHM=Kestovar.chm\r\n");
  Put(in + "\\Kestovar.chm");
  Put(in + "\\KestovarDE.chm");
  Put(std::string(kCommonPrograms) + "\\Kestovar\\Kestovar.LNK");
  Put(std::string(kCommonPrograms) + "\\Kestovar\\Uninstall.LNK");
  Put(std::string(kCommonDesktop) + "\\Kestovar.LNK");
  Put(std::string(kCommonStartup) + "\\Kestovar.LNK");
  Put(std::string(kUserStartup) + "\\Kestovar.LNK");
  Put(std::string(kSettings) + "\\Kestovar.ini", "[Display]\r\nLang=ENG\r\n");
  os::sim::MakeFolder("C:\\ProgramData\\TAVK\\Tmp");
  SetString(os::kHkeyLocalMachine, kUninstallEntry, "UninstallString", "\"" + in + "\\Uninstall.exe\"");
  SetString(os::kHkeyLocalMachine, kUninstallEntry, "DisplayName", "Kestovar");
  SetString(os::kHkeyLocalMachine, "Software\\Microsoft\\Windows\\CurrentVersion\\Run", "Kestovar", "x");
  SetString(os::kHkeyCurrentUser, "Software\\Microsoft\\Windows\\CurrentVersion\\Run", "Kestovar", "x");
  SetString(os::kHkeyLocalMachine, "Software\\TAVK\\Kestovar", "Version", "1.07.02");
  SetString(os::kHkeyLocalMachine, kUsedKey, "Kestovar", "1");
  SetString(os::kHkeyLocalMachine, kServiceKey, "ImagePath", kDriverBinary);
  Put(kDriverFile, "driver");
  // Its binary path equals the ImagePath written above, which is how the service counts as the
  // maker's own. It is running, so an uninstall has to deal with a live driver.
  os::sim::SimService driver;
  driver.binaryPath = kDriverBinary;
  driver.state = 4;  // running
  os::sim::AddService("ZARARORA", driver);
  Put(CopyPath(), "MZ uninstaller image");
  RunFrom(CopyPath());
}

void Installed::RunFrom(const std::string& path) { os::sim::TheMachine().modulePath = path; }
}  // namespace uninstall_test
