#pragma once
// How the removal actions let time pass and keep the window alive while they wait. Tests
// give their own to count the pauses without spending the time.
#include <cstdint>

class clSetupClock {
public:
  virtual ~clSetupClock() = default;
  virtual void Sleep(std::uint32_t milliseconds);
  virtual void ProcessMessages();
};

// The system's sleep and message processing.
clSetupClock& SystemSetupClock();
