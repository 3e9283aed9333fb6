#pragma once
// The uninstaller does not run from the folder it removes: started as the registered
// uninstaller, it copies itself into a new folder that only administrators can change,
// starts that copy and ends. Every user may write to the settings folder, so a fixed name
// there could be a file planted to run elevated, with DLLs beside it; the copy therefore
// goes into a freshly created folder, is compared with the running image, and is never
// started when anything of that failed.
#include <string>

// "<settings folder>\Uninstall.<number>": the prefix of every relaunch folder.
inline constexpr char kRelaunchFolderPrefix[] = "Uninstall.";

// true when this process started its copy and must end without showing anything.
bool RelaunchFromSettingsFolder();
// Makes the relaunch folder with the verified copy; the copy's path, or empty (nothing
// is left behind then).
std::string MakeVerifiedCopy(const std::string& image);
// Whether the running program is a copy in a relaunch folder.
bool RunsFromRelaunchFolder();
// At the end of a copy: its file and folder go at the next restart, since a running
// program cannot delete itself. Nothing for any other program.
void RemoveRelaunchCopyLater();
