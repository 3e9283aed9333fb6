#pragma once
// What the areas of the simulated machine share among themselves (not for tests).
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "os/handle.h"
#include "os/security.h"
#include "os/window.h"
#include "os/sim/sim_machine.h"

namespace os::sim::detail {
// A Windows path taken apart and found on the host.
struct SimPath {
  std::string display;  // "C:\Windows\system32", letters as found on the host
  std::string key;      // display in lower case: the identity of the path
  std::filesystem::path host;
  std::filesystem::path hostParent;
  bool isVolume = false;  // "\\.\C:"
  char volumeLetter = 0;
};

// false (LastError set: kErrorPathNotFound, kErrorInvalidName, kErrorFilenameTooLong) for a
// path the machine cannot have. Only absolute paths with a drive letter are taken.
bool Resolve(const char* windowsPath, SimPath& path);
// The host folder that holds the drives (one folder per letter).
const std::filesystem::path& Root();
bool Exists(const SimPath& path);
bool IsFolder(const SimPath& path);
// A host symbolic link, or a path the machine marks as a reparse point.
bool IsReparsePoint(const SimPath& path);
// kErrorFileNotFound when the parent folder exists, else kErrorPathNotFound.
std::uint32_t MissingError(const SimPath& path);
// false with kErrorAccessDenied when the path lies in a protected folder and the user
// is no administrator.
bool MayChange(const SimPath& path);
// Drops what the machine remembers of a path and everything below it.
void ForgetTree(const std::string& key);

// Attributes kept beside the host's files (the host cannot enforce read-only for root).
std::uint32_t StoredAttributes(const std::string& key, bool folder);
void StoreAttributes(const std::string& key, std::uint32_t attributes);
// The access list a path carries: its own when one was set, else the machine's default.
os::FileDacl StoredDacl(const std::string& key);
void StoreDacl(const std::string& key, const os::FileDacl& dacl);
void ForgetDacls(const std::string& key);

// Sets LastError to error and answers false, the way the machine's calls fail.
bool Fail(std::uint32_t error);
std::string Upper(std::string text);
// An interface path as the machine lists it: without "\\?\" or "\\.\", upper case.
std::string StoredInterfacePath(std::string path);
// Whether a device with this stored first path and these further interface paths opens
// under wanted (stored form); a device without an interface opens under none.
bool AnswersToPath(bool withoutInterface, const std::string& storedPath, const std::vector<std::string>& morePaths,
                   const std::string& wanted);
void Put32(std::uint8_t* b, std::uint32_t v);
void Put64(std::uint8_t* b, std::uint64_t v);
// A control request's output: bytes copied to out, or kErrorInsufficientBuffer when they
// do not fit.
bool AnswerBytes(std::uint8_t* out, std::uint32_t outBytes, const std::vector<std::uint8_t>& bytes,
                 std::uint32_t& returned);

std::string Lower(std::string_view text);
bool EqualNoCase(std::string_view a, std::string_view b);
std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);

// Handle numbers, unique across every kind of object of the machine.
os::Handle NewHandle();
bool CloseToken(os::Handle handle);

// Called by ResetMachine; each area forgets its state.
void ResetFiles();
void ResetRegistry();
void ResetSecurity();
void ResetShell();
void ResetDevices();
void ResetDisks();
void ResetWindows();
void ResetGui();
void ResetServices();
void ResetProcesses();
void ResetTray();

// The screen's share of the window manager (os/sim/gui.cpp).
void ForgetGuiWindow(os::Handle window);
// Forgets a child control (drop-down list, memo), which has no procedure; false for none.
bool ForgetGuiControl(os::Handle control);
// A WM_PAINT for a shown form marked for painting; false when none is.
bool TakePaintMessage(os::WindowMessage& message);
// Paints a form through its procedure; false for a window that is not a form.
bool PaintGuiWindow(os::Handle window, os::clWindowProcedure* procedure);
// Runs the test's idle hook unless it is running already; false when there is none.
bool CallIdleHook();
void ResetUsb();
void ResetVolumes();
void ResetHid();
void ResetOptical();

// Device paths ("\\.\NAME" other than a drive letter) name the simulated disks and the
// proxy driver: true when path is one, with handle set (kInvalidHandle and LastError when
// the open failed); false for every other path.
bool OpenDevicePath(const char* path, std::uint32_t access, std::uint32_t share, std::uint32_t flags,
                    os::Handle& handle);
// true when the handle was a device handle (it is closed now).
bool CloseDeviceHandle(os::Handle handle);
}  // namespace os::sim::detail
