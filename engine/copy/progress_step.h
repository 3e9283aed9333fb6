#pragma once
// Progress, time and cancel counters of a job, chained to a parent so that the run's
// step always holds the sum of its partitions.
#include <cstdint>

// Millisecond ticks for a step. A step without one asks its parent, and the root
// without one uses os::TickCount, so a test sets a clock on the root only.
class clTickClock {
public:
  virtual ~clTickClock() = default;
  virtual std::uint32_t Now() = 0;
};

inline constexpr std::uint32_t kNotifyIntervalMs = 1001;

class clStep {
public:
  clStep() = default;
  clStep(const clStep&) = delete;
  clStep& operator=(const clStep&) = delete;
  virtual ~clStep() = default;

  virtual void OnChange() {}
  virtual void Refresh();
  virtual void Start();
  virtual void Finish();

  clStep* Root();
  const clStep* Root() const;
  std::uint32_t Now() const;

  bool cancelled = false;           // only the root's flag counts
  std::uint32_t startTick = 0;
  std::uint32_t lastNotifyTick = 0; // 0 = no notification passed yet
  clStep* parent = nullptr;         // not owned
  std::uint64_t readDone = 0, writeDone = 0;
  std::uint64_t readTotal = 0, writeTotal = 0;
  clTickClock* clock = nullptr;     // not owned; null = the parent's, or the system's
};

// A partition's step: tells its owner of every change.
class clDriveCopyStep : public clStep {
public:
  using ChangeFn = void (*)(void* context, clDriveCopyStep* step);

  void OnChange() override;

  ChangeFn changeCallback = nullptr;
  void* changeContext = nullptr;
};

struct clStepTimes {
  std::uint32_t elapsed = 0;         // seconds
  std::uint32_t estimatedTotal = 0;  // seconds; 0 while nothing is known
};

// Every operation accepts a null step and then does nothing (answering true, false or 0
// as fits: counting on no step never cancels).
void AddReadTotal(clStep* s, std::uint64_t bytes);
void AddWriteTotal(clStep* s, std::uint64_t bytes);
// false when the root is cancelled.
bool CountRead(clStep* s, std::uint64_t bytes);
bool CountWritten(clStep* s, std::uint64_t bytes);
bool IsCancelled(const clStep* s);
void Cancel(clStep* s);
void StartStep(clStep* s);
void FinishStep(clStep* s);
void RefreshStep(clStep* s);
// At most one notification per kNotifyIntervalMs across the whole chain.
bool ShouldNotify(clStep* s);
float Percent(const clStep* s);
clStepTimes Times(const clStep* s, float percent);
