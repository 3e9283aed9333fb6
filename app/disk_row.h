#pragma once
// A disk row: the disk's number, capacity and partition style in a label column, then one
// cell per shown partition or unused area. The row keeps the disk's entry list (layout
// and entries); its cells show those entries and survive a re-read where they still fit.
#include <cstdint>
#include <memory>
#include <vector>

#include "app/disk_cell.h"
#include "app/row_layout.h"
#include "disk/disk_sector.h"
#include "engine/plan/partition_entry_list.h"
#include "ui/widgets/widget_base.h"

inline constexpr int kRowHeight = 60;

class TclListItemDisk : public TclCustomControl {
public:
  explicit TclListItemDisk(ui::TForm* owner);
  ~TclListItemDisk() override;

  void SetParent(ui::TForm* form) override;
  void SetVisible(bool value) override;
  void SetBounds(int left, int top, int width, int height) override;
  void BringToFront() override;

  virtual void SetLabelsLeft(int x);
  virtual int LabelColumnWidth() const { return kRowLabelColumn; }
  // Equal widths over the row.
  virtual void LayoutCells();
  virtual TclCustomSubItemDrive* NewCell(PartitionEntry* entry);

  // Hidden, no labels, no entries, no cells.
  void Clear();
  // The disk re-read and shown; none or a removed disk clears the row.
  void Fill(clSectorDisk* disk, bool removed);
  // Re-reads the disk's layout: true when it changed (and the cells follow it). A layout
  // that cannot be read changes nothing.
  bool Reread(clSectorDisk& disk);
  // The cells follow the list's entries: a cell whose entry survived is kept.
  void SyncCells();
  // The disk label, size and style labels from the layout; UpdateText on every cell.
  void UpdateTexts();
  // Places the cells as given (relative lefts) and gives the row and frame that width.
  void Place(const CellPlacement& placement);
  std::vector<std::uint64_t> CellBytes() const;
  std::uint64_t TotalBytes() const;
  bool Stale() const { return list.layout.bytesPerSector == 0; }
  void MarkStale() { list.layout.bytesPerSector = 0; }
  std::int32_t DiskNumber() const { return static_cast<std::int32_t>(list.layout.diskNumber); }
  // The cell whose entry has that letter; none.
  TclCustomSubItemDrive* CellByLetter(char letter) const;

  clPartitionEntryList list;
  std::vector<TclCustomSubItemDrive*> cells;  // owned, in entry order
  TclLabel* diskLabel;
  TclLabel* sizeLabel;
  TclLabel* styleLabel;
  TclCustomBox* frame;
  // The number the row was last filled with, kept while stale.
  std::int32_t shownDisk = -1;

private:
  void PlaceParts();
};

// The planned destination row: its cells carry progress bars.
class TclListItemDestDisk : public TclListItemDisk {
public:
  using TclListItemDisk::TclListItemDisk;
  TclCustomSubItemDrive* NewCell(PartitionEntry* entry) override;
};
