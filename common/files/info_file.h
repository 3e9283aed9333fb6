#pragma once
// The information files shipped next to the programs, which name the help file.
#include <string>

// The running program's folder with its trailing backslash; empty when unknown.
std::string ProgramFolder();
// "Info.Ini", or "Info<code>.Ini" for a 3-letter code; empty for anything else as code.
std::string InfoFileName(const char* code);
// That name in the program folder.
std::string InfoFilePath(const char* code);
// The "Help"/"CHM" value of the information file when it is a bare file name ending in
// ".chm"; empty otherwise (missing, or a path that would reach outside the program folder).
std::string HelpFileName(const char* code);
// Opens the help file of the language (else the one of Info.Ini) with the shell's "open"
// verb when it exists in the program folder; when Info.Ini names no help file, opens the
// program folder itself; false, and nothing happens, otherwise.
bool OpenHelpFile(const char* code);
