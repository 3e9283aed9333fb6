#pragma once
// Creating and removing folders. Results are 0 or a Windows error number.
#include <cstdint>

// Creates the folder and every missing parent, from the top down. 0 when the path is (or
// becomes) a folder; kErrorFileExists when it is a file; kErrorPathNotFound when a path
// without backslash does not exist.
std::uint32_t CreateFolderTree(const char* path);
// The same through the shell's folder creation where it exists, else CreateFolderTree.
std::uint32_t EnsureFolder(const char* path);
// Removes an empty folder (read-only or not). 0 when it is gone or was never there; the
// system's error when it holds entries or cannot be removed.
std::uint32_t RemoveFolderIfEmpty(const char* path);
