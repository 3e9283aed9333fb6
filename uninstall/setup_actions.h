#pragma once
// The removal actions: close the running program, delete a file, remove a folder, remove
// an autostart value. The driver service's action has a file of its own.
#include <string>

#include "uninstall/setup_list.h"

// An action that names its work by one text; equal when kind and text are the same.
class clSetupTextItem : public clSetupItem {
public:
  bool IsSameAs(const clSetupItem* other) const override;
  virtual const std::string& Text() const { return text; }

  std::string text;
};

// Asks the top-level window of class "TApplication" with this title to close, then
// waits about a second; 20 attempts.
class clWinSetupStopApp : public clSetupTextItem {
public:
  explicit clWinSetupStopApp(std::string title);
  std::uint32_t Step() override;
};

// Deletes the file; five attempts, the last one's error is the action's.
class clWinSetupDeleteFile : public clSetupTextItem {
public:
  explicit clWinSetupDeleteFile(std::string path);
  std::uint32_t Step() override;
  // A file still in use after every attempt goes at the next restart, which the run then
  // offers; left in place it would keep its folder and the product half removed.
  void Abort() override;

private:
  // 0 with the action finished, or the error of this attempt.
  std::uint32_t Attempt();
};

// Removes the folder when it is empty; a folder that still holds entries stays.
class clWinSetupRemoveFolder : public clSetupTextItem {
public:
  explicit clWinSetupRemoveFolder(std::string path);
  std::uint32_t Step() override;
};

// Deletes the Run value of that name for the machine and for the user.
class clWinSetupUnregStartrun : public clSetupTextItem {
public:
  explicit clWinSetupUnregStartrun(std::string name);
  std::uint32_t Step() override;
};

// Whether path is the running program (ignoring case), or folder is its folder.
bool IsRunningProgram(const std::string& path);
bool IsRunningProgramFolder(const std::string& folder);
