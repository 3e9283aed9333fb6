#include "engine/copy/progress_step.h"

#include <cmath>
#include <limits>

#include "os/ticks.h"

clStep* clStep::Root() {
  clStep* s = this;
  while (s->parent != nullptr) s = s->parent;
  return s;
}

const clStep* clStep::Root() const {
  const clStep* s = this;
  while (s->parent != nullptr) s = s->parent;
  return s;
}

std::uint32_t clStep::Now() const {
  for (const clStep* s = this; s != nullptr; s = s->parent) {
    if (s->clock != nullptr) return s->clock->Now();
  }
  return os::TickCount();
}

void clStep::Refresh() {
  if (parent != nullptr) {
    parent->Refresh();
  } else {
    lastNotifyTick = 0;  // the next notification passes whatever the time
  }
  OnChange();
}

void clStep::Start() {
  startTick = Now();
  readDone = 0;
  writeDone = 0;
  cancelled = false;
  Refresh();
}

void clStep::Finish() {
  // Unsigned wrap-around turns these into the signed corrections the chain needs.
  const std::uint64_t readFix = readDone - readTotal;
  const std::uint64_t writeFix = writeDone - writeTotal;
  for (clStep* s = this; s != nullptr; s = s->parent) {
    s->readTotal += readFix;
    s->writeTotal += writeFix;
  }
  Refresh();
}

void clDriveCopyStep::OnChange() {
  if (changeCallback != nullptr) changeCallback(changeContext, this);
}

void AddReadTotal(clStep* s, std::uint64_t bytes) {
  for (; s != nullptr; s = s->parent) s->readTotal += bytes;
}

void AddWriteTotal(clStep* s, std::uint64_t bytes) {
  for (; s != nullptr; s = s->parent) s->writeTotal += bytes;
}

namespace {
// A step that expects nothing of a kind ignores counts of that kind, and so does the
// rest of the chain above it.
bool Count(clStep* s, std::uint64_t bytes, std::uint64_t clStep::*done, std::uint64_t clStep::*total) {
  if (s == nullptr) return true;
  for (clStep* p = s; p != nullptr && p->*total != 0; p = p->parent) {
    p->*done += bytes;
    p->OnChange();
  }
  return !IsCancelled(s);
}
}  // namespace

bool CountRead(clStep* s, std::uint64_t bytes) { return Count(s, bytes, &clStep::readDone, &clStep::readTotal); }

bool CountWritten(clStep* s, std::uint64_t bytes) {
  return Count(s, bytes, &clStep::writeDone, &clStep::writeTotal);
}

bool IsCancelled(const clStep* s) { return s != nullptr && s->Root()->cancelled; }

void Cancel(clStep* s) {
  if (s != nullptr) s->Root()->cancelled = true;
}

void StartStep(clStep* s) {
  if (s != nullptr) s->Start();
}

void FinishStep(clStep* s) {
  if (s != nullptr) s->Finish();
}

void RefreshStep(clStep* s) {
  if (s != nullptr) s->Refresh();
}

bool ShouldNotify(clStep* s) {
  if (s == nullptr) return false;
  clStep* root = s->Root();
  const std::uint32_t now = root->Now();
  if (root->lastNotifyTick != 0 && now - root->lastNotifyTick < kNotifyIntervalMs) return false;
  root->lastNotifyTick = now;
  return true;
}

float Percent(const clStep* s) {
  if (s == nullptr) return 0.0f;
  const std::uint64_t done = s->readDone + s->writeDone;
  const std::uint64_t total = s->readTotal + s->writeTotal;
  if (total == 0) return 0.0f;
  if (done >= total) return 100.0f;
  const float percent = static_cast<float>(done) * 100.0f / static_cast<float>(total);
  // Single precision rounds a nearly finished job up to 100; keep 100 for finished ones.
  return percent < 100.0f ? percent : std::nextafter(100.0f, 0.0f);
}

clStepTimes Times(const clStep* s, float percent) {
  clStepTimes t;
  if (s == nullptr) return t;
  const std::uint32_t ms = s->lastNotifyTick - s->startTick;
  t.elapsed = ms / 1000;
  if (percent >= 100.0f) {
    t.estimatedTotal = t.elapsed;
  } else if (percent > 0.0f) {
    const double estimate = static_cast<double>(ms) / percent * 0.1;
    const double cap = std::numeric_limits<std::uint32_t>::max();
    t.estimatedTotal = static_cast<std::uint32_t>(estimate < cap ? estimate : cap);
  }
  return t;
}
