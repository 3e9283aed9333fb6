#pragma once
// The shell's special folders by CSIDL number and the system's own folders. Paths come
// back in the scratch buffers (common/scratch.h): valid until the next such answer.

// The folder in the 8-bit scratch buffer, or none when the system has no such folder.
const char* GetSpecialFolder(int csidl);
// The folder in UTF-16 (at most 1024 units) in the UTF-16 scratch buffer, or none.
const char16_t* GetSpecialFolderW(int csidl);
// GetWindowsDirectoryA (at most 512 characters) in the 8-bit scratch buffer, or none.
const char* GetWindowsFolder();
// The Windows folder in UTF-16 in the UTF-16 scratch buffer (the shell's folder 36 on the
// 9x family), or none.
const char16_t* GetWindowsFolderW();
// The upper-case drive letter of the Windows folder, or 0.
char SystemDriveLetter();
// Where drivers' ".SYS" files live as this 32-bit program must name them, in the 8-bit
// scratch buffer; none where that cannot be said (an Itanium system).
const char* GetDriversFolder();
