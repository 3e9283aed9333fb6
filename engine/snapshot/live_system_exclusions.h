#pragma once
// Paths of the running system that no copy takes: its registry transaction logs, its
// prefetch folder and the snapshot folder. They are full paths, so they only match a
// source mounted under the running system's drive letter.
class clKestovarProcess;

void AddLiveSystemExclusions(clKestovarProcess& process);
