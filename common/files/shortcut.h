#pragma once
// Shortcuts to a program in a Start-menu or Startup folder.
#include <cstdint>

// Writes "<folder>\<name>.LNK" pointing at target, with the target's folder as working
// folder, hidden start (SW_HIDE) and the target's first icon. The folder is created when
// missing and both keep the permissions they inherit. 0 or a Windows error number.
std::uint32_t CreateShortcut(const char* target, const char* name, const char* folder);
