#pragma once
// An ordered list of small restartable removal actions: each measures its work in units
// and does one unit per Step, so the list can show progress between steps, let the user
// cancel, retry what fails and, when an action finally fails, stop or go on.
#include <cstdint>

#include "base/object_list.h"
#include "uninstall/setup_clock.h"

class clSetupList;

class clSetupItem : public clTavkObject {
public:
  virtual bool IsSameAs(const clSetupItem* other) const { return false; }
  // One unit of work: 0 or an error.
  virtual std::uint32_t Step();
  // Step failed and the list goes on: the action must be left finished.
  virtual void Abort() { doneUnits = totalUnits; }

  bool Finished() const { return doneUnits >= totalUnits; }
  void Finish() { doneUnits = totalUnits; }
  // The list this action belongs to; none while it is not in one.
  clSetupList* List() const;
  clSetupClock& Clock() const;

  std::uint32_t kind = 0;
  std::int32_t totalUnits = 0;
  std::int32_t doneUnits = 0;
  bool needsRestart = false;
};

class clSetupList : public clTavkObjectList {
public:
  virtual void OnProgress() {}
  // 0, kSetupCancelled, or without continueOnError the first error of a Step.
  virtual std::uint32_t Run();

  // Appends the action unless an equal one is there already (the new one is then
  // destroyed); 0, or kSetupOutOfMemory for none.
  std::uint32_t AddItem(clSetupItem* item);
  clSetupItem* FirstItem() const { return static_cast<clSetupItem*>(FirstChild()); }
  std::int64_t DoneUnits() const;
  std::int64_t TotalUnits() const;

  bool restartNeeded = false;
  bool continueOnError = false;
  bool cancelRequested = true;  // the run clears it when it starts
  clSetupItem* cursor = nullptr;
  // Not owned; none means the system's.
  clSetupClock* clock = nullptr;
};
