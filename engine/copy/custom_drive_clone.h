#pragma once
// A clone strategy: how one partition is copied. The run prepares every strategy before
// it runs any of them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/copy/kestovar_process.h"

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
  // Set by a strategy that failed on purpose because the rebuild would lose a file the
  // source keeps (in use but listed in no folder); its name, or "#record" without one.
  std::u16string unlistedFile;

protected:
  // The Run of the strategies that rebuild a file system: buffer, Walk, step, clean-up.
  std::uint32_t RunWalk();
  // Walk with nothing moved and nothing written (the destination channel bound to a disk
  // that keeps no write meanwhile): every structure the rebuild would meet is checked
  // before the destination changes. A failure leaves a note on the process.
  std::uint32_t DryWalk();
  // The rebuilding itself, and the release of the strategy's own tables.
  virtual std::uint32_t Walk();
  virtual void FreeTables() {}

  // CLONE_BAD_ARGUMENT unless both channels are bound, the source volume has sectors, the
  // destination a sector size, and the source's boot sector was read whole: what every
  // rebuilding Prepare needs before it reads the volume.
  std::uint32_t CheckBoundChannels() const;
  // out holding bytes zeros; false when bytes exceeds limit or the memory cannot be had.
  static bool AssignZeros(std::vector<std::uint8_t>& out, std::uint64_t bytes, std::uint64_t limit);
  // code, or CLONE_CANCELLED when the step was cancelled.
  std::uint32_t Failed(std::uint32_t code) const;
  // The source's path buffer with room for pathChars, holding the root ("X:\" or "\").
  std::uint32_t StartPath(std::size_t pathChars);
  // name (and for a directory a backslash) at pathEnd of the source's path; end is where
  // the path now ends.
  std::uint32_t PlacePathName(std::size_t pathEnd, std::u16string_view name, bool directory, std::size_t pathChars,
                              std::size_t& end);
};
