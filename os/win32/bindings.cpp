#include "os/win32/bindings.h"

#include <cstdio>
#include <cstring>

namespace os::win32 {
namespace {
template <class F>
F Find(HMODULE module, const char* name) {
  // This lets the result of a failed load be passed straight in; the function then simply counts
  // as missing.
  if (!module) return nullptr;
  // GetProcAddress answers one pointer type for every function.
  return reinterpret_cast<F>(reinterpret_cast<void*>(::GetProcAddress(module, name)));
}

// The first module of the list that has the function.
template <class F>
F FindFirst(const HMODULE* modules, int count, const char* name) {
  // The list's order is the order of preference. A null entry is passed over, since Find answers
  // null for it.
  for (int i = 0; i < count; ++i)
    if (F f = Find<F>(modules[i], name)) return f;
  return nullptr;
}

// The Unicode layer of the 9x family is shipped with the program and lives in its folder.
HMODULE LoadProgramFolderLibrary(const char* name) {
  char program[MAX_PATH];
  const DWORD length = ::GetModuleFileNameA(nullptr, program, MAX_PATH);
  // A length of MAX_PATH means the name was cut, and the folder taken from it could be wrong.
  if (length == 0 || length >= MAX_PATH) return nullptr;
  char* slash = std::strrchr(program, '\\');
  if (!slash) return nullptr;
  *slash = 0;
  char path[MAX_PATH];
  const int written = std::snprintf(path, sizeof path, "%s\\%s", program, name);
  // snprintf answers the length the whole text needed, so a value of the buffer's size or more
  // means the path was cut.
  if (written <= 0 || written >= static_cast<int>(sizeof path)) return nullptr;
  return ::LoadLibraryA(path);
}

BoundFunctions Resolve() {
  BoundFunctions f;
  const bool old = Is9xFamily();
  HMODULE kernel = LoadSystemLibrary("kernel32.dll");
  HMODULE unicows = old ? LoadProgramFolderLibrary("unicows.dll") : nullptr;
  HMODULE shell = LoadSystemLibrary("shell32.dll");
  HMODULE shfolder = LoadSystemLibrary("shfolder.dll");
  if (!old) {
    f.getNativeSystemInfo = Find<GetNativeSystemInfoFn>(kernel, "GetNativeSystemInfo");
    f.getSystemWow64DirectoryA = Find<GetSystemWow64DirectoryAFn>(kernel, "GetSystemWow64DirectoryA");
  }
  f.formatMessageW = Find<FormatMessageWFn>(unicows ? unicows : kernel, "FormatMessageW");
  const HMODULE oldOrder[] = {unicows, shell, shfolder};
  const HMODULE ntOrder[] = {shell, shfolder};
  const HMODULE* order = old ? oldOrder : ntOrder;
  const int count = old ? 3 : 2;
  if (shell) {
    f.shGetFolderPathA = FindFirst<SHGetFolderPathAFn>(order, count, "SHGetFolderPathA");
    f.shGetFolderPathW = FindFirst<SHGetFolderPathWFn>(order, count, "SHGetFolderPathW");
    f.shCreateDirectoryExA = FindFirst<SHCreateDirectoryExAFn>(order, count, "SHCreateDirectoryExA");
    f.shGetSpecialFolderLocation =
        FindFirst<SHGetSpecialFolderLocationFn>(order, count, "SHGetSpecialFolderLocation");
    f.shGetPathFromIDListW = FindFirst<SHGetPathFromIDListWFn>(order, count, "SHGetPathFromIDListW");
    f.shChangeNotifyRegister = FindFirst<SHChangeNotifyRegisterFn>(order, count, "SHChangeNotifyRegister");
    f.shChangeNotifyDeregister = FindFirst<SHChangeNotifyDeregisterFn>(order, count, "SHChangeNotifyDeregister");
  }
  HMODULE advapi = LoadSystemLibrary("advapi32.dll");
  f.setSecurityDescriptorControl = Find<SetSecurityDescriptorControlFn>(advapi, "SetSecurityDescriptorControl");
  f.rtlGenRandom = Find<RtlGenRandomFn>(advapi, "SystemFunction036");
  f.cryptAcquireContextA = Find<CryptAcquireContextAFn>(advapi, "CryptAcquireContextA");
  f.cryptGenRandom = Find<CryptGenRandomFn>(advapi, "CryptGenRandom");
  f.cryptReleaseContext = Find<CryptReleaseContextFn>(advapi, "CryptReleaseContext");
  f.rasGetErrorStringW = Find<RasGetErrorStringWFn>(LoadSystemLibrary("rasapi32.dll"), "RasGetErrorStringW");
  return f;
}

ConfigManagerFunctions gConfigManager;
}  // namespace

// GetVersion sets its top bit on Windows that is not of the NT family.
bool Is9xFamily() { return (::GetVersion() & 0x80000000u) != 0; }

HMODULE LoadSystemLibrary(const char* name) {
  char folder[MAX_PATH];
  const UINT length = ::GetSystemDirectoryA(folder, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return nullptr;
  char path[MAX_PATH];
  const int written = std::snprintf(path, sizeof path, "%s\\%s", folder, name);
  if (written <= 0 || written >= static_cast<int>(sizeof path)) return nullptr;
  return ::LoadLibraryA(path);
}

const BoundFunctions& Bound() {
  // A local static is initialised once, and other threads arriving meanwhile wait for it.
  static const BoundFunctions functions = Resolve();
  return functions;
}

bool BindConfigManagerModule(bool ntFamily) {
  // A second bind adds no library reference, so a single unbind undoes any number of binds.
  if (gConfigManager.module) return true;
  HMODULE module = LoadSystemLibrary(ntFamily ? "setupapi.dll" : "cfgmgr32.dll");
  if (!module) return false;
  ConfigManagerFunctions& f = gConfigManager;
  f.module = module;
  // A missing function does not fail the bind; its member stays null.
  f.locateDevNodeA = Find<CmLocateDevNodeAFn>(module, "CM_Locate_DevNodeA");
  f.getChild = Find<CmRelationFn>(module, "CM_Get_Child");
  f.getSibling = Find<CmRelationFn>(module, "CM_Get_Sibling");
  f.getParent = Find<CmRelationFn>(module, "CM_Get_Parent");
  f.getDeviceIdSize = Find<CmGetDeviceIdSizeFn>(module, "CM_Get_Device_ID_Size");
  f.getDeviceIdA = Find<CmGetDeviceIdAFn>(module, "CM_Get_Device_IDA");
  f.requestDeviceEjectA = Find<CmRequestDeviceEjectAFn>(module, "CM_Request_Device_EjectA");
  f.queryRemoveSubTree = Find<CmSubTreeFn>(module, "CM_Query_Remove_SubTree");
  f.removeSubTree = Find<CmSubTreeFn>(module, "CM_Remove_SubTree");
  f.getRegistryPropertyA = Find<CmGetRegistryPropertyAFn>(module, "CM_Get_DevNode_Registry_PropertyA");
  return true;
}

void UnbindConfigManagerModule() {
  if (gConfigManager.module) ::FreeLibrary(gConfigManager.module);
  // Clears the pointers into the freed module and lets a later bind load it again.
  gConfigManager = ConfigManagerFunctions{};
}

const ConfigManagerFunctions& ConfigManager() { return gConfigManager; }
}  // namespace os::win32
