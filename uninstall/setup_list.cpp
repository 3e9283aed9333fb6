/*
 * Drives the actions in order, calling Step on the current one until its units are used up, then
 * moving to the next. Progress is reported and a cancel noticed between steps, so a step under way
 * is not interrupted.
 */
#include "uninstall/setup_list.h"

#include "uninstall/setup_codes.h"

std::uint32_t clSetupItem::Step() { return kSetupCannotAct; }

clSetupList* clSetupItem::List() const { return static_cast<clSetupList*>(owner); }

clSetupClock& clSetupItem::Clock() const {
  const clSetupList* list = List();
  return (list && list->clock) ? *list->clock : SystemSetupClock();
}

std::uint32_t clSetupList::Run() {
  cancelRequested = false;
  cursor = FirstItem();
  while (cursor) {
    if (cursor->doneUnits < cursor->totalUnits) {
      const std::uint32_t error = cursor->Step();
      if (error != 0) {
        if (!continueOnError) return error;
        // Abort must leave the action finished, otherwise the loop would step it again.
        cursor->Abort();
        if (cursor->needsRestart) restartNeeded = true;
      }
    } else {
      if (cursor->needsRestart) restartNeeded = true;
      cursor = static_cast<clSetupItem*>(cursor->next);
    }
    OnProgress();
    if (cancelRequested) return kSetupCancelled;
  }
  return 0;
}

std::uint32_t clSetupList::AddItem(clSetupItem* item) {
  if (!item) return kSetupOutOfMemory;
  for (clTavkObject* o = FirstChild(); o; o = o->next) {
    if (static_cast<clSetupItem*>(o)->IsSameAs(item)) {
      // The list takes over the action here as well, so the caller must not use the pointer
      // afterwards.
      delete item;
      return 0;
    }
  }
  AppendChild(item);
  item->owner = this;
  return 0;
}

std::int64_t clSetupList::DoneUnits() const {
  std::int64_t sum = 0;
  for (clTavkObject* o = FirstChild(); o; o = o->next) sum += static_cast<clSetupItem*>(o)->doneUnits;
  return sum;
}

std::int64_t clSetupList::TotalUnits() const {
  std::int64_t sum = 0;
  for (clTavkObject* o = FirstChild(); o; o = o->next) sum += static_cast<clSetupItem*>(o)->totalUnits;
  return sum;
}
