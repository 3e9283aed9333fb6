#pragma once
// Message numbers of both programs' language tables. Each program has its own tables:
// the same number can mean different things in the two (20023 to 20031 do).
#include <cstdint>

namespace msg {
// Main program.
inline constexpr std::int32_t kLanguageName = 20001;  // the table's own language name
inline constexpr std::int32_t kYes = 20002;
inline constexpr std::int32_t kNo = 20003;
inline constexpr std::int32_t kOk = 20004;
inline constexpr std::int32_t kCancel = 20005;
inline constexpr std::int32_t kClose = 20006;
inline constexpr std::int32_t kSelectLanguage = 20007;
inline constexpr std::int32_t kInitFailed = 20010;
inline constexpr std::int32_t kNoMemory = 20011;
inline constexpr std::int32_t kUnsupportedOs = 20012;  // %s program, %s system
inline constexpr std::int32_t kVisitUs = 20022;
inline constexpr std::int32_t kAboutLine1 = 20023;
inline constexpr std::int32_t kAboutLine2 = 20024;
inline constexpr std::int32_t kAbout = 20025;  // %s program
inline constexpr std::int32_t kHelp = 20026;
inline constexpr std::int32_t kSetup = 20027;
inline constexpr std::int32_t kShow = 20030;  // %s program
inline constexpr std::int32_t kExit = 20031;  // %s program
inline constexpr std::int32_t kMinimized = 20032;
inline constexpr std::int32_t kAutostart = 20033;
inline constexpr std::int32_t kStart = 20050;
inline constexpr std::int32_t kReadFailed = 20051;
inline constexpr std::int32_t kWriteFailed = 20052;
inline constexpr std::int32_t kChange = 20054;
inline constexpr std::int32_t kCloneComplete = 20055;
inline constexpr std::int32_t kCloneCompleteBadSectors = 20056;  // %i destination disk
inline constexpr std::int32_t kConfirmStart = 20057;
inline constexpr std::int32_t kConfirmCancel = 20058;
inline constexpr std::int32_t kTotalTime = 20061;
inline constexpr std::int32_t kElapsed = 20062;
inline constexpr std::int32_t kRead = 20063;
inline constexpr std::int32_t kWrite = 20064;
inline constexpr std::int32_t kCloneExternal = 20066;
// Numbers of our own, past the shipped tables' last.
inline constexpr std::int32_t kNeedAdministrator = 20090;
inline constexpr std::int32_t kRestartAsAdministrator = 20091;
inline constexpr std::int32_t kDiskNumber = 20092;  // %i disk

// Every number the main program shows; every shipped table carries them all.
inline constexpr std::int32_t kShown[] = {
    kLanguageName, kYes, kNo, kOk, kCancel, kClose, kSelectLanguage, kInitFailed, kNoMemory,
    kUnsupportedOs, kVisitUs, kAboutLine1, kAboutLine2, kAbout, kHelp, kSetup, kShow, kExit,
    kMinimized, kAutostart, kStart, kReadFailed, kWriteFailed, kChange, kCloneComplete,
    kCloneCompleteBadSectors, kConfirmStart, kConfirmCancel, kTotalTime, kElapsed, kRead,
    kWrite, kCloneExternal, kNeedAdministrator, kRestartAsAdministrator, kDiskNumber,
};

namespace uninstall {
inline constexpr std::int32_t kLanguageName = 20001;  // shipped, never shown
inline constexpr std::int32_t kYes = 20002;
inline constexpr std::int32_t kNo = 20003;
inline constexpr std::int32_t kOk = 20004;
inline constexpr std::int32_t kCancel = 20005;
inline constexpr std::int32_t kInitFailed = 20010;
inline constexpr std::int32_t kNoMemory = 20011;
inline constexpr std::int32_t kDone = 20023;
inline constexpr std::int32_t kUninstalling = 20024;
inline constexpr std::int32_t kCompleted = 20025;
inline constexpr std::int32_t kRebootNow = 20027;
inline constexpr std::int32_t kRebootLater = 20028;
inline constexpr std::int32_t kTitle = 20030;    // %s product
inline constexpr std::int32_t kConfirm = 20031;  // %s product

// Every number Uninstall shows.
inline constexpr std::int32_t kShown[] = {
    kYes, kNo, kOk, kCancel, kInitFailed, kNoMemory, kDone, kUninstalling, kCompleted,
    kRebootNow, kRebootLater, kTitle, kConfirm,
};
}  // namespace uninstall
}  // namespace msg
