// The shell of the simulated machine: special folders from the machine's table, item
// lists that stand for a folder's path, fake icons, and a log of ShellExecute requests.
#include <map>
#include <system_error>

#include "os/file.h"
#include "os/shell.h"
#include "os/sim/sim_detail.h"

namespace os::sim::detail {
namespace {
// The folder path behind each item list handle. An entry lives from SHGetSpecialFolderLocation to
// FreeItemList or ResetShell.
std::map<os::Handle, std::string>& ItemLists() {
  static std::map<os::Handle, std::string> lists;
  return lists;
}
std::map<std::uint32_t, os::sim::ShellNotifyRegistration>& Registrations() {
  static std::map<std::uint32_t, os::sim::ShellNotifyRegistration> registrations;
  return registrations;
}
// Incremented before use, so the first registration is 1 and 0 remains free to report failure.
std::uint32_t gNextRegistration = 0;
}  // namespace

void ResetShell() {
  ItemLists().clear();
  Registrations().clear();
  gNextRegistration = 0;
}
}  // namespace os::sim::detail

namespace os::sim {
// Returns a copy, so the caller's view does not follow later registrations.
std::map<std::uint32_t, ShellNotifyRegistration> ShellNotifyRegistrations() { return detail::Registrations(); }
// Counts the lists not yet freed; a count that stays above its starting value shows a missing
// FreeItemList.
std::size_t OpenItemLists() { return detail::ItemLists().size(); }
}  // namespace os::sim

namespace os {
using namespace os::sim::detail;

// The path is emptied first, so it holds text only with kSOk. Switched-off folder functions give
// kSFalse, and a folder missing from the table gives kEFail.
std::int32_t SHGetFolderPathA(int csidl, std::string& path) {
  const sim::Machine& m = sim::TheMachine();
  path.clear();
  if (!m.shellFolderFunctions) return kSFalse;
  auto it = m.specialFolders.find(csidl);
  if (it == m.specialFolders.end()) return kEFail;
  path = it->second;
  return kSOk;
}

std::int32_t SHGetFolderPathW(int csidl, std::u16string& path) {
  // Tested here as well because this form answers kEFail when the functions are off, where
  // SHGetFolderPathA would answer kSFalse.
  if (!sim::TheMachine().shellFolderFunctions) {
    path.clear();
    return kEFail;
  }
  std::string narrow;
  const std::int32_t result = SHGetFolderPathA(csidl, narrow);
  path = Utf8ToUtf16(narrow);
  return result;
}

// Past the first check the result is a Win32 error number, with 0 for success, not an HRESULT.
std::int32_t SHCreateDirectoryExA(const char* path) {
  if (!sim::TheMachine().shellFolderFunctions) return kEFail;
  SimPath p;
  if (!Resolve(path, p)) return static_cast<std::int32_t>(kErrorBadPathname);
  if (p.isVolume) return static_cast<std::int32_t>(kErrorBadPathname);
  if (Exists(p)) return static_cast<std::int32_t>(IsFolder(p) ? kErrorAlreadyExists : kErrorFileExists);
  // Every missing level from the top down, each with the permission check of its own.
  std::string built;
  // Starts behind the drive's "C:\". For "C:\a\b" the first round ends at 4 and builds "C:\a", the
  // second ends at 6 and builds "C:\a\b", and then 7 exceeds the length and the loop stops.
  std::size_t at = 3;
  while (at <= p.display.size()) {
    std::size_t end = p.display.find('\\', at);
    if (end == std::string::npos) end = p.display.size();
    built = p.display.substr(0, end);
    at = end + 1;
    if (GetFileAttributesA(built.c_str()) != kInvalidFileAttributes) continue;
    // Stops at the first level that cannot be made; the levels created above it stay.
    if (!CreateDirectoryA(built.c_str())) return static_cast<std::int32_t>(LastError());
  }
  return 0;
}

std::intptr_t ShellExecuteA(Handle window, const char* verb, const char* file, const char* parameters,
                            const char* folder, int show) {
  sim::Machine& m = sim::TheMachine();
  // Logged before the file is looked up, so requests that fail are recorded too. Null texts become
  // empty ones, since a std::string cannot be made from null.
  m.shellExecuteLog.push_back({verb ? verb : "", file ? file : "", parameters ? parameters : "",
                               folder ? folder : "", show});
  if (!file || GetFileAttributesA(file) == kInvalidFileAttributes) return 2;  // SE_ERR_FNF
  // ShellExecute reports success with a value above 32, so callers must compare against that and
  // not against 0.
  return 42;
}

Handle GetFileIcon(const char* path, bool openForm) {
  if (GetFileAttributesA(path) == kInvalidFileAttributes) return 0;
  return NewHandle() | (openForm ? 1 : 0);
}

Handle GetItemListIcon(Handle itemList) { return ItemLists().count(itemList) ? NewHandle() : 0; }

std::int32_t SHGetSpecialFolderLocation(Handle window, int csidl, Handle& itemList) {
  std::string path;
  // Asked before SHGetFolderPathA so that the switched-off case gives -1 instead of kSFalse. The
  // caller's itemList is written only on success.
  if (!sim::TheMachine().shellFolderFunctions) return -1;
  const std::int32_t result = SHGetFolderPathA(csidl, path);
  if (result != kSOk) return result;
  itemList = NewHandle();
  ItemLists()[itemList] = path;
  return kSOk;
}

bool SHGetPathFromIDListW(Handle itemList, std::u16string& path) {
  auto it = ItemLists().find(itemList);
  if (!sim::TheMachine().shellFolderFunctions || it == ItemLists().end()) return false;
  path = Utf8ToUtf16(it->second);
  return true;
}

// Registrations made with the list keep working, because they hold their own copy of the path; an
// unknown handle is ignored.
void FreeItemList(Handle itemList) { ItemLists().erase(itemList); }

std::uint32_t SHChangeNotifyRegister(Handle window, int sources, std::int32_t events, std::uint32_t message,
                                     Handle itemList, bool recursive) {
  // The list must be known before the lookup with [] below, which would otherwise insert an empty
  // entry and raise OpenItemLists.
  if (!sim::TheMachine().shellFolderFunctions || !ItemLists().count(itemList) || !window) return 0;
  const std::uint32_t registration = ++gNextRegistration;
  Registrations()[registration] = {window, sources, events, message, ItemLists()[itemList], recursive};
  return registration;
}

bool SHChangeNotifyDeregister(std::uint32_t registration) {
  // With the functions switched off the erase is not reached, so the registration stays in the
  // table.
  return sim::TheMachine().shellFolderFunctions && Registrations().erase(registration) != 0;
}
}  // namespace os
