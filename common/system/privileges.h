#pragma once
// Every privilege the process token may hold, switched on or off together.

// true when the process token could be opened; single privileges the token lacks or the
// system does not know are passed over.
bool EnableAllPrivileges();
bool DisableAllPrivileges();
