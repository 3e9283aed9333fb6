#pragma once
// Where the snapshot files live: "TAVK\Tmp" under the all-users application-data folder.
#include <string>

// The folder's path without trailing backslash; empty when the system has no such folder.
std::string SnapshotFolderPath();
// The folder, made where missing with the permissions it inherits (the snapshot holds
// the contents of the system volume's small files: nobody else gets access to it). false
// when it cannot be made, or when it or its "TAVK" parent is a reparse point or no folder:
// files must not be written to wherever such a link leads.
bool MakeSnapshotFolder(std::string& folder);
