/*
 * Does the single removal jobs that a setup list works through by calling Step. Each Step does one
 * bounded piece of work and reports 0 or an error, and doneUnits serves both as progress and as
 * the count of attempts, reaching totalUnits through Finish. Pauses go through Clock(), so a list
 * can supply its own clock. The running program's file and folder are left alone and counted as
 * done.
 */
#include "uninstall/setup_actions.h"

#include "base/wide_text.h"
#include "common/system/product_registry.h"
#include "os/file.h"
#include "os/gui.h"
#include "os/process.h"
#include "os/window.h"
#include "uninstall/path_rules.h"
#include "uninstall/setup_codes.h"

namespace {
constexpr char kApplicationClass[] = "TApplication";
constexpr int kCloseWaits = 20;
constexpr std::uint32_t kCloseWaitMs = 50;

std::u16string Widen(const std::string& text) {
  BlockPtr<char16_t> wide = AnsiToWide(text.c_str());
  return wide ? std::u16string(wide.get()) : std::u16string();
}
}  // namespace

bool IsRunningProgram(const std::string& path) {
  std::string self;
  return os::GetModuleFileNameA(self) && EqualPathNoCase(self, path);
}

bool IsRunningProgramFolder(const std::string& folder) {
  std::string self;
  if (!os::GetModuleFileNameA(self)) return false;
  const std::size_t slash = self.rfind('\\');
  if (slash == std::string::npos) return false;
  // The program's folder with its backslash is exactly one longer than the folder.
  const std::string own = self.substr(0, slash + 1);
  return own.size() == folder.size() + 1 && EqualPathNoCase(own.substr(0, folder.size()), folder);
}

bool clSetupTextItem::IsSameAs(const clSetupItem* other) const {
  const auto* o = dynamic_cast<const clSetupTextItem*>(other);
  // The kind is compared too, since a file action and a folder action may carry the same text.
  return o && o->kind == kind && o->Text() == Text();
}

clWinSetupStopApp::clWinSetupStopApp(std::string title) {
  kind = kSetupKindStopApp;
  totalUnits = 20;
  text = std::move(title);
}

// Each call that still finds the window uses up one attempt. doneUnits goes from 0 to 19; the
// twentieth attempt returns the error without raising it, because 20 would count as success.
std::uint32_t clWinSetupStopApp::Step() {
  if (doneUnits > totalUnits) return kSetupAppStillRunning;
  if (doneUnits == totalUnits) return 0;
  const os::Handle window = os::FindTopLevelWindow(kApplicationClass, Widen(text));
  if (!window) {
    Finish();
    return 0;
  }
  if (os::IsWindowMinimized(window)) os::ShowFormWindow(window, os::ShowMode::kRestore);
  os::SendWindowMessage(window, os::kWmClose, 0, 0);
  for (int i = 0; i < kCloseWaits; ++i) {
    Clock().ProcessMessages();
    Clock().Sleep(kCloseWaitMs);
  }
  if (doneUnits + 1 == totalUnits) return kSetupAppStillRunning;
  ++doneUnits;
  return 0;
}

clWinSetupDeleteFile::clWinSetupDeleteFile(std::string path) {
  kind = kSetupKindDeleteFile;
  totalUnits = 5;
  text = std::move(path);
}

std::uint32_t clWinSetupDeleteFile::Attempt() {
  if (IsRunningProgram(text) || !os::SetFileAttributesA(text.c_str(), os::kFileAttributeNormal)) {
    Finish();
    return 0;
  }
  if (os::DeleteFileA(text.c_str()) || os::LastError() == os::kErrorFileNotFound) {
    Finish();
    return 0;
  }
  // Read before the pause, which could change the last error.
  const std::uint32_t error = os::LastError();
  Clock().Sleep(1);
  return error ? error : kSetupCannotAct;
}

// The first four failures are hidden and only move doneUnits from 0 to 4; the fifth is returned
// with doneUnits still 4, so the list stops or calls Abort.
std::uint32_t clWinSetupDeleteFile::Step() {
  if (doneUnits == 5) return 0;
  if (doneUnits == 4) return Attempt();
  if (Attempt() != 0) ++doneUnits;
  return 0;
}

void clWinSetupDeleteFile::Abort() {
  if (os::DeleteAtRestart(text.c_str())) needsRestart = true;
  Finish();
}

clWinSetupRemoveFolder::clWinSetupRemoveFolder(std::string path) {
  kind = kSetupKindRemoveFolder;
  totalUnits = 1;
  text = std::move(path);
}

std::uint32_t clWinSetupRemoveFolder::Step() {
  if (doneUnits == 1) return 0;
  // Finished before the attempt, so a folder that cannot be removed is tried just once.
  Finish();
  if (IsRunningProgramFolder(text) || !os::SetFileAttributesA(text.c_str(), os::kFileAttributeNormal)) return 0;
  if (os::RemoveDirectoryA(text.c_str())) return 0;
  const std::uint32_t error = os::LastError();
  return error ? error : kSetupCannotAct;
}

clWinSetupUnregStartrun::clWinSetupUnregStartrun(std::string name) {
  kind = kSetupKindUnregStartrun;
  totalUnits = 1;
  text = std::move(name);
}

std::uint32_t clWinSetupUnregStartrun::Step() {
  if (doneUnits == 1) return 0;
  RemoveAutostartValue(text.c_str());
  Finish();
  return 0;
}
