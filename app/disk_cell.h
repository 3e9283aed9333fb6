#pragma once
// One cell of a disk row: a partition or an unused area, as a filled box with its text
// (file system, letter, label, used and total size). The entry it shows belongs to the
// row's entry list; a planned cell also carries the partition's progress bar during a run.
#include <cstdint>

#include "engine/plan/partition_entry.h"
#include "ui/widgets/progress.h"
#include "ui/widgets/widget_base.h"

inline constexpr os::Color kCellFill = os::Rgb(0x21, 0x6E, 0x4F);
inline constexpr os::Color kCellBadFill = os::Rgb(0xFF, 0x00, 0x00);
inline constexpr os::Color kCellUnusedFill = os::Rgb(0x00, 0x00, 0x00);
inline constexpr os::Color kBarColor = os::Rgb(0x2B, 0x96, 0x24);
inline constexpr os::Color kBarBackColor = os::Rgb(0x01, 0x2C, 0x1A);

// A cell and its parts belong to their row, which makes and destroys them as the layout
// changes; the form owns none of them.
class TclCustomSubItemDrive : public TclCustomControl {
public:
  TclCustomSubItemDrive(ui::TForm* owner, PartitionEntry* entry);
  ~TclCustomSubItemDrive() override;

  void SetParent(ui::TForm* form) override;
  void SetVisible(bool value) override;
  void SetBounds(int left, int top, int width, int height) override;
  void BringToFront() override;

  virtual void UpdateText() = 0;
  void UpdateColors();
  std::uint64_t PartitionBytes() const;
  bool Unused() const { return entry->entryKind == EntryKind::Unused; }

  PartitionEntry* entry;  // the row's; not owned
  TclCustomBox* box;
  TclLabel* text;

protected:
  void SetText(const std::u16string& value);
  // "Unused" and "Dynamic" cells read alike in both rows; false for any other cell.
  bool SpecialText(const std::u16string& size);
};

// A cell of a real disk.
class TclSubItemDrive : public TclCustomSubItemDrive {
public:
  using TclCustomSubItemDrive::TclCustomSubItemDrive;
  void UpdateText() override;
  std::int64_t usedBytes = -1;  // unknown until the next UpdateText
};

// A cell of the planned destination row.
class TclSubItemDestDrive : public TclCustomSubItemDrive {
public:
  TclSubItemDestDrive(ui::TForm* owner, PartitionEntry* entry);
  ~TclSubItemDestDrive() override;
  void SetParent(ui::TForm* form) override;
  void SetVisible(bool value) override;
  void SetBounds(int left, int top, int width, int height) override;
  void UpdateText() override;
  // Shown at 0 when the run prepares the partition, hidden when it lets it go.
  void ShowProgress(bool shown);

  TclStdProgress* progress;
};
