#include "common/files/shortcut.h"

#include <cstring>
#include <string>

#include "common/files/folders.h"
#include "base/path_format.h"
#include "os/shell.h"
#include "os/shell_link.h"

std::uint32_t CreateShortcut(const char* target, const char* name, const char* folder) {
  if (!target || !*target || !name || !*name || !folder || !*folder) return os::kErrorInvalidParameter;
  // The name is one file name: a backslash would put the link into another folder.
  if (std::strpbrk(name, "\\/:")) return os::kErrorInvalidName;
  if (const std::uint32_t error = EnsureFolder(folder)) return error;
  std::string linkPath;
  if (!FormatPath(linkPath, "%s\\%s.LNK", folder, name)) return os::kErrorFilenameTooLong;
  os::ShellLink link;
  link.target = target;
  link.workingFolder = ParentFolder(target);
  link.iconPath = target;
  link.iconIndex = 0;
  link.showCommand = os::kSwHide;
  return os::SaveShellLink(link, linkPath);
}
