#pragma once
// The work area right of the left column: the source block over the transfer arrow over
// the destination block, each block with its disk row, the planned destination row in
// the destination row's place, and the menu button of the left column. It fills the
// blocks from the dock's disks, lays the rows out on one scale and keeps the cells'
// letters and used space in step with the volumes.
#include <cstdint>

#include "app/disk_block.h"
#include "app/disk_row.h"
#include "devices/dock/kestovar_device_list.h"
#include "devices/model/disk.h"
#include "ui/widgets/buttons.h"

class clDriveList;

// The left column's mode button, with the two disks' icons on it.
class TclMenuButton : public TclHotImageButton {
public:
  explicit TclMenuButton(ui::TForm* owner);
  void SetParent(ui::TForm* form) override;
  void SetVisible(bool value) override;
  void SetEnabled(bool value) override;
  void SetLeft(int left) override;
  void SetTop(int top) override;
  void SetIcons(os::Handle source, os::Handle destination);
  ui::TImage* icons[2];
};

class clWorkArea {
public:
  // separatorLeft and separatorWidth: the separator line's, the geometry reference.
  clWorkArea(ui::TForm* owner, int separatorLeft, int separatorWidth);

  // Block labels, icon and row; none hides and empties them.
  void FillSource(clDisk* disk);
  void FillDestination(clDisk* disk);
  // The common scale over the source row and the visible one of the other two.
  void LayoutRows();
  // Every volume of the drive list attached to the cell it lies on.
  void AttachAll(clDriveList* drives);
  void AttachVolume(clDevice* volume);
  void DetachLetter(char letter);
  void InvalidateUsedSpace(char letter);
  // The refresh tick: stale rows re-read, unknown used space computed.
  void RefreshRows();
  void HidePlanned();
  // The row of that number that a letter or volume may belong to; none.
  TclListItemDisk* RowOf(std::int32_t diskNumber);

  ui::TForm* owner;
  clKestovarDeviceList* docks = nullptr;  // not owned
  int left, width;
  clDiskBlock sourceBlock;
  clDiskBlock destinationBlock;
  TclListItemDisk* sourceRow;
  TclListItemDisk* destinationRow;
  TclListItemDestDisk* plannedRow;
  TclResImage* arrow;
  TclMenuButton* menuButton;
};
