#pragma once
// The lists of logical drives, kept by the letters A to Z. The program's is a
// clNtDriveList, whose drives are clNtDrive. Enumerate is the whole refresh: the letter
// mask, then (NT) the volume interfaces; the device map calls the letter and mask
// operations for its volume arrival, removal and media events.
#include <cstdint>

#include "devices/model/device_list.h"
#include "devices/model/drive.h"
#include "devices/map/drive_mask_actions.h"

class clDriveList : public clDeviceList, public clDriveMaskActions {
public:
  clDriveList();
  const char16_t* GetName() const override { return u"Drive List"; }

  // GetLogicalDrives, then ApplyMask, and the mask is remembered.
  void Enumerate() override;

  // A present drive of the letter has its type checked; otherwise a new drive takes the
  // letter, is probed and closed. Answers the drive of the letter, none when none could
  // be made or the letter is not A to Z.
  clDrive* AddOrRefresh(char letter);
  // The present drive of the letter is removed; none when there is none.
  clDrive* MarkRemoved(char letter);
  clDrive* Close(char letter);
  clDrive* MediaArrived(char letter);
  clDrive* MediaRemoved(char letter);

  // Bit 0 = A ... bit 25 = Z; each answers the last drive it touched.
  clDrive* ApplyMask(std::uint32_t mask);  // set bits added or refreshed, clear bits removed
  clDrive* AddByMask(std::uint32_t mask) override;
  clDrive* MarkRemovedByMask(std::uint32_t mask) override;
  clDrive* CloseByMask(std::uint32_t mask) override;
  clDrive* MediaArrivedByMask(std::uint32_t mask) override;
  clDrive* MediaRemovedByMask(std::uint32_t mask) override;

  // The present drive of the letter (either case).
  clDrive* FindByLetter(char letter) const;
  clDrive* FirstDrive() const;
  clDrive* NextDrive(const clDrive* drive) const;

  char systemDriveLetter = 0;      // of the Windows folder; 0 = unknown
  clDrive* systemDrive = nullptr;  // the present drive of that letter; not owned
  std::uint32_t lastMask = 0;      // the last GetLogicalDrives answer

private:
  template <typename Step>
  clDrive* ForMask(std::uint32_t mask, bool setBits, Step step);
};

class clWinDriveList : public clDriveList {
public:
  clWinDriveList() = default;
  clTavkObject* CreateChild() override;
  // The present drive whose DOS device target equals target ignoring case.
  clDrive* FindByDosTarget(const char* target) const;
};

class clNtDriveList : public clWinDriveList {
public:
  clNtDriveList() = default;
  clTavkObject* CreateChild() override;
  // The letters, then the volume interfaces: each not yet known gives its path and
  // device node to the lettered drive of the same volume device name (or DOS device
  // target); volumes without letter are not listed.
  void Enumerate() override;
  // The present drive whose volume device name equals name ignoring case.
  clDrive* FindByVolumeName(const char* name) const;
  // The second pass alone.
  void EnumerateVolumeInterfaces();
};
