/*
 * Writes and reads shortcut files through the shell's COM link object. Both directions widen the
 * file path, enter COM, create the object and reach its IPersistFile for Save or Load. Strings are
 * in the ANSI code page outside and UTF-16 towards COM. Success is 0, anything else an error code.
 * ComScope is declared before the interfaces, so they are released before COM is left.
 */
#include "os/shell_link.h"

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <string>

#include "os/win32/bindings.h"

namespace os {
namespace {
// COM for the calling thread while the object lives. A thread already in another
// apartment model keeps it, and then must not be uninitialised by us.
class ComScope {
public:
  ComScope() : result_(::CoInitialize(nullptr)) {}
  // S_FALSE, for a thread already initialised in the same model, counts as success and needs its
  // own CoUninitialize.
  ~ComScope() {
    if (SUCCEEDED(result_)) ::CoUninitialize();
  }
  bool Usable() const { return SUCCEEDED(result_) || result_ == RPC_E_CHANGED_MODE; }
  HRESULT Result() const { return result_; }

private:
  HRESULT result_;
};

// Owns one COM reference and gives it up at the end of the scope. A copy would release it twice.
template <class T>
struct Released {
  T* p = nullptr;
  ~Released() {
    if (p) p->Release();
  }
};

// A failing COM call's Windows error; the HRESULT itself when it carries none, so a
// failure never reads as 0.
std::uint32_t ErrorOf(HRESULT result) {
  // 0x80070005 has the Win32 facility and becomes 5, access denied; 0x80004005 has not and comes
  // back whole.
  if (HRESULT_FACILITY(result) == FACILITY_WIN32 && HRESULT_CODE(result) != 0) return HRESULT_CODE(result);
  return static_cast<std::uint32_t>(result);
}

// limit counts the terminator, so MAX_PATH, 260, admits 259 UTF-16 units.
bool Widen(const std::string& text, std::wstring& wide, std::size_t limit) {
  if (text.empty()) {
    wide.clear();
    return true;
  }
  // The -1 makes the length include the terminator: "abc" gives 4, and the last resize cuts it to
  // 3.
  const int length = ::MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
  if (length <= 0 || static_cast<std::size_t>(length) > limit) return false;
  wide.assign(static_cast<std::size_t>(length), L'\0');
  if (::MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, &wide[0], length) != length) return false;
  wide.resize(static_cast<std::size_t>(length - 1));
  return true;
}

std::string Narrow(const wchar_t* wide) {
  const int length = ::WideCharToMultiByte(CP_ACP, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  // 0 is a failure and 1 the terminator alone; both give an empty string.
  if (length <= 1) return {};
  std::string text(static_cast<std::size_t>(length), '\0');
  ::WideCharToMultiByte(CP_ACP, 0, wide, -1, &text[0], length, nullptr, nullptr);
  text.resize(static_cast<std::size_t>(length - 1));
  return text;
}
}  // namespace

std::uint32_t SaveShellLink(const ShellLink& link, const std::string& linkPath) {
  std::wstring path, target, folder, icon;
  if (!Widen(linkPath, path, MAX_PATH) || !Widen(link.target, target, MAX_PATH) ||
      !Widen(link.workingFolder, folder, MAX_PATH) || !Widen(link.iconPath, icon, MAX_PATH))
    return ERROR_FILENAME_EXCED_RANGE;
  ComScope com;
  if (!com.Usable()) return ErrorOf(com.Result());
  Released<IShellLinkW> shellLink;
  HRESULT result = ::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                      reinterpret_cast<void**>(&shellLink.p));
  if (FAILED(result)) return ErrorOf(result);
  // The chain stops at the first setter that fails, with its code left in result.
  if (FAILED(result = shellLink.p->SetPath(target.c_str())) ||
      FAILED(result = shellLink.p->SetWorkingDirectory(folder.c_str())) ||
      FAILED(result = shellLink.p->SetShowCmd(link.showCommand)) ||
      FAILED(result = shellLink.p->SetIconLocation(icon.c_str(), link.iconIndex)))
    return ErrorOf(result);
  Released<IPersistFile> file;
  // A second interface of the same object, so Save writes the values just set.
  result = shellLink.p->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file.p));
  if (FAILED(result)) return ErrorOf(result);
  result = file.p->Save(path.c_str(), TRUE);
  return FAILED(result) ? ErrorOf(result) : 0;
}

std::uint32_t LoadShellLink(const std::string& linkPath, ShellLink& link) {
  std::wstring path;
  if (!Widen(linkPath, path, MAX_PATH)) return ERROR_FILENAME_EXCED_RANGE;
  ComScope com;
  if (!com.Usable()) return ErrorOf(com.Result());
  Released<IShellLinkW> shellLink;
  HRESULT result = ::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                      reinterpret_cast<void**>(&shellLink.p));
  if (FAILED(result)) return ErrorOf(result);
  Released<IPersistFile> file;
  result = shellLink.p->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file.p));
  if (FAILED(result)) return ErrorOf(result);
  if (FAILED(result = file.p->Load(path.c_str(), STGM_READ))) return ErrorOf(result);
  wchar_t buffer[MAX_PATH] = {};
  int number = 0;
  // Cleared only once the file is loaded. A getter failing after this leaves link partly filled.
  link = ShellLink{};
  // SLGP_RAWPATH gives the target as stored, with environment variables not expanded.
  if (FAILED(result = shellLink.p->GetPath(buffer, MAX_PATH, nullptr, SLGP_RAWPATH))) return ErrorOf(result);
  link.target = Narrow(buffer);
  // Emptied so that a getter which succeeds without writing cannot repeat the previous text.
  buffer[0] = 0;
  if (FAILED(result = shellLink.p->GetWorkingDirectory(buffer, MAX_PATH))) return ErrorOf(result);
  link.workingFolder = Narrow(buffer);
  buffer[0] = 0;
  if (FAILED(result = shellLink.p->GetIconLocation(buffer, MAX_PATH, &number))) return ErrorOf(result);
  link.iconPath = Narrow(buffer);
  link.iconIndex = number;
  if (FAILED(result = shellLink.p->GetShowCmd(&number))) return ErrorOf(result);
  link.showCommand = number;
  return 0;
}
}  // namespace os
