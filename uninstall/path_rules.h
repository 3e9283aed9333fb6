#pragma once
// The checks a path passes before the elevated uninstaller deletes what it names.
#include <string>

// Equality of 8-bit paths ignoring the case of ASCII letters, as the file system compares.
bool EqualPathNoCase(const std::string& a, const std::string& b);
// A file name without any folder part: not empty, no "\", "/" or ":", not "." or "..",
// no control character and no wildcard.
bool IsBareFileName(const std::string& name);
// The absolute path with "." and ".." parts resolved and repeated backslashes joined;
// empty when it is no "X:\..." path or ".." would climb above the drive.
std::string NormalisePath(const std::string& path);
// Whether path, normalised, lies strictly inside the normalised folder.
bool IsInsideFolder(const std::string& path, const std::string& folder);
// folder + "\" + name when name is a bare file name and the result lies inside folder;
// empty otherwise.
std::string JoinInsideFolder(const std::string& folder, const std::string& name);
