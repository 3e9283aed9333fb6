// The run takes the destination's mounted volumes out of the way of its raw writes: held
// before anything is written, held again after the table clear (which mounts them anew),
// released only after the last write; a volume that cannot be held fails the run with the
// write error, before the clear or, after it, before any data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/copy/clone_result.h"
#include "tests/engine/run/disk_clone_run_fixture.h"

namespace {
using kvtest::kRunParts;

// The destination with its volumes as a system would hold them: each request to hold them
// answers as scripted; every request the run makes is logged in order.
class clVolumeScriptDisk : public kvtest::LayoutFaultDisk {
public:
  explicit clVolumeScriptDisk(clSectorDisk& disk) : LayoutFaultDisk(disk) {}
  bool WriteSectors(std::uint32_t low, std::uint32_t high, const void* buffer, std::uint32_t count) override {
    log.push_back(held ? "write" : "write unheld");
    return LayoutFaultDisk::WriteSectors(low, high, buffer, count);
  }
  bool ClearDriveLayout(std::uint32_t signature) override {
    log.push_back("clear");
    return LayoutFaultDisk::ClearDriveLayout(signature);
  }
  bool WriteDriveLayout(std::uint32_t signature, const std::uint8_t* entries, std::uint32_t count,
                        std::uint32_t bytesPerSector) override {
    log.push_back(held ? "table" : "table unheld");
    return LayoutFaultDisk::WriteDriveLayout(signature, entries, count, bytesPerSector);
  }
  bool DismountVolumes(std::string& refused) override {
    log.push_back("hold");
    ++holds;
    if (holds == refuseAt) {
      refused = "E:";
      return false;
    }
    held = true;
    return true;
  }
  void ReleaseVolumes() override {
    log.push_back("release");
    held = false;
  }

  int refuseAt = 0;  // the hold request that fails, counted from 1; 0 = none
  int holds = 0;
  bool held = false;
  std::vector<std::string> log;
};

struct HoldCase {
  const char* name;
  int refuseAt;
  std::uint32_t result;
  bool cleared;  // the table clear was asked for
  std::vector<std::string> log;  // with the writes of a whole run folded into one "writes"
};

class DestinationVolumesRun : public kvtest::DiskRunFixture, public ::testing::WithParamInterface<HoldCase> {};

// Runs of the same entry folded into one: "write" x n -> "writes".
std::vector<std::string> Folded(const std::vector<std::string>& log) {
  std::vector<std::string> out;
  for (const std::string& e : log) {
    const std::string f = e == "write" ? "writes" : e;
    if (out.empty() || out.back() != f || f != "writes") out.push_back(f);
  }
  return out;
}

TEST_P(DestinationVolumesRun, HoldsTheVolumesBeforeItWritesAndFailsWhenItCannot) {
  const HoldCase& c = GetParam();
  clVolumeScriptDisk view(*destination);
  view.refuseAt = c.refuseAt;
  disks.disks = {source.get(), &view};
  clDiskCloneRun run(disks, sourceList, planned);
  run.idleWait = &wait;
  EXPECT_EQ(run.RunDiskClone(&overall, &cancel), c.result);
  EXPECT_EQ(Folded(view.log), c.log);
  EXPECT_FALSE(view.held) << "released when the run ends";
  EXPECT_EQ(run.DestinationWritten(), c.cleared);
  const bool named = std::any_of(run.Notes().begin(), run.Notes().end(), [](const std::string& n) {
    return n.find("volume E:") != std::string::npos;
  });
  EXPECT_EQ(named, c.refuseAt != 0);
  std::uint64_t differing = 0, old = 0;
  for (const kvtest::RunPart& p : kRunParts) {
    Compare(p, differing, old);
    if (c.result == 0) {
      EXPECT_EQ(differing, 0u);
    } else {
      EXPECT_EQ(old, p.length) << "no data reached the destination";
    }
  }
  destination->CloseDevice();
  const kvtest::Sector first = kvtest::ReadSector(*destination, 0);
  EXPECT_EQ(first == kvtest::Filled(512, kvtest::kOldByte), !c.cleared) << "sector 0 changes with the clear only";
  EXPECT_TRUE(SourceUnchanged());
}

INSTANTIATE_TEST_SUITE_P(
    Holds, DestinationVolumesRun,
    ::testing::Values(
        HoldCase{"AllHeld", 0, 0, true, {"hold", "clear", "hold", "writes", "table", "release"}},
        HoldCase{"RefusedBeforeTheClear", 1, kMsgWriteFailed, false, {"hold", "release"}},
        HoldCase{"RefusedAfterTheClear", 2, kMsgWriteFailed, true, {"hold", "clear", "hold", "release"}}),
    [](const auto& info) { return std::string(info.param.name); });
}  // namespace
