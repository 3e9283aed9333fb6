#pragma once
// A clone strategy: how one partition is copied. The run prepares every strategy before
// it runs any of them.
#include <cstdint>

#include "engine/kestovar_process.h"

class clCustomDriveClone {
public:
  explicit clCustomDriveClone(clKestovarProcess* process = nullptr) : process(process) {}
  clCustomDriveClone(const clCustomDriveClone&) = delete;
  clCustomDriveClone& operator=(const clCustomDriveClone&) = delete;
  virtual ~clCustomDriveClone() = default;

  // Checks the channels, sets up the geometries, invalidates the destination's first
  // sector and adds the expected byte counts to the step.
  virtual std::uint32_t Prepare();
  virtual std::uint32_t Run();

  clKestovarProcess* process = nullptr;  // not owned: the run's

protected:
  // The Run of the strategies that rebuild a file system: buffer, Walk, step, clean-up.
  std::uint32_t RunWalk();
  // The rebuilding itself, and the release of the strategy's own tables.
  virtual std::uint32_t Walk();
  virtual void FreeTables() {}
};
