#pragma once
// The program's persistent state: the settings folder with its one settings file (the
// chosen language) and the autostart shortcut in the Startup folder. Paths are 8-bit.
#include <cstdint>
#include <string>

inline constexpr char kMakerWord[] = "TAVK";
inline constexpr char kProductWord[] = "Kestovar";

// "<application data>\TAVK\Kestovar" (common application data on the NT family, the
// user's on the 9x family); empty when the system names no such folder.
std::string SettingsFolder();
// "<application data>\TAVK".
std::string MakerFolder();
// "<settings folder>\Kestovar.ini"; empty without a settings folder.
std::string SettingsFilePath();
// Creates the settings folder with its parents; it keeps the permissions it inherits.
// true when the folder exists afterwards. WriteLanguageSetting calls it before it writes.
bool PrepareSettingsFolder();

// The saved language code when it is one of the known codes; else empty.
std::string ReadLanguageSetting();
// Stores the code of the current language (GetLanguageCode) as "Display"/"Lang".
bool WriteLanguageSetting();
// Stores code (a known 3-letter code) as "Display"/"Lang" unless it is stored already: the
// settings folder is created when missing, and a file this call wrote is opened to every
// user of the machine for changes (NT family), so that any user can change the language
// later. false when nothing could be stored.
bool WriteLanguageCode(const char* code);

// "<Startup>\Kestovar.LNK" in the all-users Startup folder (NT family, when the system has
// one) and in the user's; empty when there is no such folder.
std::string CommonAutostartLinkPath();
std::string UserAutostartLinkPath();
// true when the shortcut exists in either Startup folder.
bool IsAutostartEnabled();
// Creates the shortcut to the running program in the all-users Startup folder; when that
// folder cannot be written (a user without administrator rights), in the user's own. 0 or
// the Windows error of the last attempt.
std::uint32_t EnableAutostart();
// Deletes the shortcut from both Startup folders.
void DisableAutostart();
