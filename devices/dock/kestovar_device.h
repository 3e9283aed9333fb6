#pragma once
// The clone dock: the disks in its bays grouped into one device, which bay each sits in,
// and the bridge chip's copy between the bays.
#include <cstdint>
#include <memory>

#include "devices/model/device.h"
#include "devices/model/disk.h"
#include "engine/copy/direct_copier.h"

class clUsbDevice;

inline constexpr int kDockMemberCapacity = 8;
inline constexpr int kConnectionUsb = 3;
inline constexpr int kConnectionEsata = 2;
inline constexpr int kConnectionScsi = 1;
inline constexpr std::uint8_t kNoPort = 255;

struct KestovarMember {
  char bay = 0;              // 'A', 'B' or 0 while unknown
  clDisk* disk = nullptr;    // not owned; none = free slot
  std::uint16_t chipCode = 0;
};

class clCustomKestovarDevice : public clDevice, public clDirectCopier {
public:
  clCustomKestovarDevice();

  virtual bool AddDisk(clDisk* disk, std::uint16_t chipCode) { return false; }
  // Later slots move down; the dock is removed once slot 0 is empty.
  virtual bool RemoveDisk(clDisk* disk);
  bool CanCopyDirect(clSectorDisk* source, clSectorDisk* destination) override { return false; }
  bool CopyDirect(clSectorDisk* source, clSectorDisk* destination, std::uint64_t sourceLba,
                  std::uint64_t destinationLba, std::uint64_t count, clStep* step) override {
    return false;
  }
  virtual char BayLetter(std::uint8_t port) const { return 0; }
  virtual std::uint8_t BayPort(char letter) const { return kNoPort; }
  // The members' handles: telling the bays apart opens disks that are not the one
  // arriving, and Windows cannot take a disk away while the program holds it open.
  void CloseDevice() override;

  // -1 when the disk is no member.
  int MemberIndex(const clSectorDisk* disk) const;
  int MemberCount() const;
  const KestovarMember& Member(int index) const { return members[static_cast<std::size_t>(index)]; }

  bool baysKnown = false;
  bool sourceBayKnown = false;  // never cleared
  int memberCapacity = kDockMemberCapacity;
  std::unique_ptr<KestovarMember[]> members;
  int connectionKind = kConnectionUsb;

protected:
  // The first free slot takes the disk with an unknown bay; false when there is none.
  bool TakeSlot(clDisk* disk, std::uint16_t chipCode);
};

class clUsbKestovarDevice : public clCustomKestovarDevice {
public:
  explicit clUsbKestovarDevice(bool groupByHub = true) : groupByHub(groupByHub) {}

  bool AddDisk(clDisk* disk, std::uint16_t chipCode) override;

  bool groupByHub = true;  // disks on two USB devices of one external hub are one dock
};

class clJm352KestovarDevice : public clUsbKestovarDevice {
public:
  bool AddDisk(clDisk* disk, std::uint16_t chipCode) override;
  bool RemoveDisk(clDisk* disk) override;
  bool CanCopyDirect(clSectorDisk* source, clSectorDisk* destination) override;
  bool CopyDirect(clSectorDisk* source, clSectorDisk* destination, std::uint64_t sourceLba,
                  std::uint64_t destinationLba, std::uint64_t count, clStep* step) override;
  char BayLetter(std::uint8_t port) const override;
  std::uint8_t BayPort(char letter) const override;

private:
  void IdentifyBays();
};

class clOstrelJm551KestovarDevice : public clJm352KestovarDevice {
public:
  char BayLetter(std::uint8_t port) const override;
  std::uint8_t BayPort(char letter) const override;
};

// The holder the clone pages keep a dock disk in.
struct clKestovarDisk {
  clDisk* disk = nullptr;  // not owned
};

// The dock device for the first recognised disk of a dock; none for any other disk.
std::unique_ptr<clCustomKestovarDevice> CreateDockDevice(clDisk* disk);
// The USB device a disk hangs on when it is a clone dock's (ids and manufacturer); none else.
clUsbDevice* DockUsbDevice(clDisk* disk);
// Steps 2 to 4 of the dock recognition for a disk: its chip code, 0 when it is no dock disk.
std::uint16_t DockChipCode(clDisk* disk);
