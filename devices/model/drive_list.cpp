#include "devices/model/drive_list.h"

#include <new>

#include "common/files/special_folders.h"
#include "devices/map/interface_enum.h"
#include "devices/nt/nt_drive.h"
#include "os/setupapi.h"
#include "os/volume.h"

namespace {
constexpr int kLetters = 26;

char UpperLetter(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
bool IsLetter(char c) { return c >= 'A' && c <= 'Z'; }
}  // namespace

clDriveList::clDriveList() : systemDriveLetter(SystemDriveLetter()) { kind = DeviceKind::Drive; }

clDrive* clDriveList::FirstDrive() const { return static_cast<clDrive*>(FirstDevice()); }
clDrive* clDriveList::NextDrive(const clDrive* drive) const { return static_cast<clDrive*>(NextDevice(drive)); }

clDrive* clDriveList::FindByLetter(char letter) const {
  letter = UpperLetter(letter);
  if (!IsLetter(letter)) return nullptr;
  for (clDrive* d = FirstDrive(); d; d = NextDrive(d))
    if (!d->removed && d->letter == letter) return d;
  return nullptr;
}

void clDriveList::Enumerate() {
  const std::uint32_t mask = os::GetLogicalDrives();
  ApplyMask(mask);
  lastMask = mask;
}

clDrive* clDriveList::AddOrRefresh(char letter) {
  letter = UpperLetter(letter);
  if (!IsLetter(letter)) return nullptr;
  if (clDrive* known = FindByLetter(letter)) {
    known->UpdateType();
    if (!known->removed) return known;
    changed = true;
    if (systemDrive == known) systemDrive = nullptr;
  }
  auto* drive = static_cast<clDrive*>(AddNewDevice());
  if (!drive) return nullptr;
  drive->letter = letter;
  drive->Probe();
  drive->CloseDevice();
  if (letter == systemDriveLetter) systemDrive = drive;
  return drive;
}

clDrive* clDriveList::MarkRemoved(char letter) {
  clDrive* drive = FindByLetter(letter);
  if (!drive) return nullptr;
  drive->SetRemoved(true);
  changed = true;
  if (systemDrive == drive) systemDrive = nullptr;
  return drive;
}

clDrive* clDriveList::Close(char letter) {
  clDrive* drive = FindByLetter(letter);
  if (drive) drive->CloseDevice();
  return drive;
}

clDrive* clDriveList::MediaArrived(char letter) {
  clDrive* drive = FindByLetter(letter);
  if (drive) drive->OnMediaArrived();
  return drive;
}

clDrive* clDriveList::MediaRemoved(char letter) {
  clDrive* drive = FindByLetter(letter);
  if (drive) drive->OnMediaRemoved();
  return drive;
}

template <typename Step>
clDrive* clDriveList::ForMask(std::uint32_t mask, bool setBits, Step step) {
  clDrive* last = nullptr;
  for (int i = 0; i < kLetters; ++i) {
    if (((mask >> i) & 1u) != (setBits ? 1u : 0u)) continue;
    if (clDrive* touched = step(static_cast<char>('A' + i))) last = touched;
  }
  return last;
}

clDrive* clDriveList::ApplyMask(std::uint32_t mask) {
  clDrive* last = nullptr;
  for (int i = 0; i < kLetters; ++i) {
    const char letter = static_cast<char>('A' + i);
    clDrive* touched = ((mask >> i) & 1u) ? AddOrRefresh(letter) : MarkRemoved(letter);
    if (touched) last = touched;
  }
  return last;
}

clDrive* clDriveList::AddByMask(std::uint32_t mask) {
  return ForMask(mask, true, [this](char l) { return AddOrRefresh(l); });
}
clDrive* clDriveList::MarkRemovedByMask(std::uint32_t mask) {
  return ForMask(mask, true, [this](char l) { return MarkRemoved(l); });
}
clDrive* clDriveList::CloseByMask(std::uint32_t mask) {
  return ForMask(mask, true, [this](char l) { return Close(l); });
}
clDrive* clDriveList::MediaArrivedByMask(std::uint32_t mask) {
  return ForMask(mask, true, [this](char l) { return MediaArrived(l); });
}
clDrive* clDriveList::MediaRemovedByMask(std::uint32_t mask) {
  return ForMask(mask, true, [this](char l) { return MediaRemoved(l); });
}

clTavkObject* clWinDriveList::CreateChild() { return new (std::nothrow) clWinDrive(); }

clDrive* clWinDriveList::FindByDosTarget(const char* target) const {
  if (!target || !*target) return nullptr;
  for (clDrive* d = FirstDrive(); d; d = NextDrive(d)) {
    auto* w = static_cast<clWinDrive*>(d);
    if (!w->removed && !w->dosTarget.empty() && EqualNoCaseAscii(w->dosTarget.c_str(), target)) return w;
  }
  return nullptr;
}

clTavkObject* clNtDriveList::CreateChild() { return new (std::nothrow) clNtDrive(); }

clDrive* clNtDriveList::FindByVolumeName(const char* name) const {
  if (!name || !*name) return nullptr;
  for (clDrive* d = FirstDrive(); d; d = NextDrive(d)) {
    auto* n = static_cast<clNtDrive*>(d);
    if (!n->removed && !n->volumeDeviceName.empty() && EqualNoCaseAscii(n->volumeDeviceName.c_str(), name)) return n;
  }
  return nullptr;
}

void clNtDriveList::Enumerate() {
  clDriveList::Enumerate();
  EnumerateVolumeInterfaces();
}

void clNtDriveList::EnumerateVolumeInterfaces() {
  ForEachInterface(os::kGuidDevInterfaceVolume, [this](os::DevInst node, const std::optional<std::string>& path) {
    if (!path || FindByPath(path->c_str())) return true;
    const os::Handle volume = OpenVolumeByName(path->c_str());
    const std::optional<std::string> name = QueryVolumeDeviceName(volume);
    if (volume != os::kInvalidHandle) os::CloseHandle(volume);
    if (!name) return true;
    auto* drive = static_cast<clNtDrive*>(FindByVolumeName(name->c_str()));
    if (!drive) {
      drive = static_cast<clNtDrive*>(FindByDosTarget(name->c_str()));
      if (drive) drive->volumeDeviceName = *name;
    }
    if (drive) {
      drive->devInst = node;
      drive->SetDevicePath(path->c_str());
    }
    return true;
  });
}
