#include "devices/dock/kestovar_device.h"

#include <algorithm>

#include "devices/dock/kestovar_chip.h"
#include "devices/dock/kestovar_chip_layout.h"
#include "devices/dock/bay_identification.h"
#include "devices/dock/dock_usb_identity.h"
#include "devices/usb/usb_device.h"

namespace {
constexpr std::uint64_t kLba48Limit = std::uint64_t{1} << 48;

clDisk* AsDisk(clSectorDisk* disk) { return dynamic_cast<clDisk*>(disk); }

bool OnSameUsbDevice(clDisk* a, clDisk* b) {
  return a && b && a->GetUsbDevice() && a->GetUsbDevice() == b->GetUsbDevice();
}

// Both USB devices hang on ports of one hub that is not a root hub.
bool OnSameExternalHub(clDevice* a, clDevice* b) {
  clUsbDevice* ua = AsUsbDevice(a);
  clUsbDevice* ub = AsUsbDevice(b);
  if (!ua || !ub || !ua->GetPort() || !ub->GetPort()) return false;
  clUsbHub* hub = ua->GetPort()->GetHub();
  return hub && !hub->root && hub == ub->GetPort()->GetHub();
}
}  // namespace

clCustomKestovarDevice::clCustomKestovarDevice()
    : members(std::make_unique<KestovarMember[]>(static_cast<std::size_t>(kDockMemberCapacity))) {}

int clCustomKestovarDevice::MemberIndex(const clSectorDisk* disk) const {
  if (!disk || !members) return -1;
  for (int i = 0; i < memberCapacity; ++i) {
    const clDisk* member = members[static_cast<std::size_t>(i)].disk;
    if (member && static_cast<const clSectorDisk*>(member) == disk) return i;
  }
  return -1;
}

int clCustomKestovarDevice::MemberCount() const {
  int n = 0;
  while (members && n < memberCapacity && members[static_cast<std::size_t>(n)].disk) ++n;
  return n;
}

bool clCustomKestovarDevice::TakeSlot(clDisk* disk, std::uint16_t chipCode) {
  for (int i = 0; i < memberCapacity; ++i) {
    KestovarMember& slot = members[static_cast<std::size_t>(i)];
    if (slot.disk) continue;
    slot = KestovarMember{0, disk, chipCode};
    return true;
  }
  return false;
}

bool clCustomKestovarDevice::RemoveDisk(clDisk* disk) {
  if (!members || memberCapacity < 1 || !members[0].disk) return false;
  const int index = MemberIndex(disk);
  if (index < 0) return false;
  for (int i = index; i + 1 < memberCapacity; ++i) members[static_cast<std::size_t>(i)] = members[static_cast<std::size_t>(i) + 1];
  members[static_cast<std::size_t>(memberCapacity) - 1] = KestovarMember{};
  if (!members[0].disk) SetRemoved(true);
  return true;
}

void clCustomKestovarDevice::CloseDevice() {
  if (!members) return;
  for (int i = 0; i < memberCapacity; ++i)
    if (clDisk* disk = members[static_cast<std::size_t>(i)].disk) disk->CloseDevice();
}

bool clUsbKestovarDevice::AddDisk(clDisk* disk, std::uint16_t chipCode) {
  if (memberCapacity < 1 || !members || !disk) return false;
  KestovarMember& first = members[0];
  if (!first.disk) {
    first = KestovarMember{0, disk, chipCode};
    SetRemoved(false);
    return true;
  }
  if (MemberIndex(disk) >= 0) return true;
  std::uint16_t code = 0;
  if (OnSameUsbDevice(disk, first.disk)) {
    code = first.chipCode;
  } else {
    if (!groupByHub || !OnSameExternalHub(disk->GetUsbDevice(), first.disk->GetUsbDevice())) return false;
    code = chipCode ? chipCode : DockChipCode(disk);
    // Any other USB disk on the same hub would otherwise join the dock and be offered
    // as a clone destination.
    if (code == 0) return false;
  }
  return TakeSlot(disk, code);
}

bool clJm352KestovarDevice::AddDisk(clDisk* disk, std::uint16_t chipCode) {
  if (!clUsbKestovarDevice::AddDisk(disk, chipCode)) return false;
  IdentifyBays();
  return true;
}

void clJm352KestovarDevice::IdentifyBays() {
  if (baysKnown || memberCapacity < 1) return;
  KestovarMember& m0 = members[0];
  if (!m0.disk || (m0.chipCode != kChipJm352 && m0.chipCode != kChipJm551)) return;
  clScsi* chip = m0.disk->GetScsi();
  if (!chip) return;
  if (memberCapacity < 2 || !members[1].disk) {
    if (QueryCapability(*chip))
      if (const auto port = QueryPort(*chip)) m0.bay = BayLetter(*port);
    return;
  }
  KestovarMember& m1 = members[1];
  if (!OnSameUsbDevice(m0.disk, m1.disk) || m0.disk->GetSectorSize() != m1.disk->GetSectorSize()) return;
  if (QueryCapability(*chip)) {
    if (const auto port = QueryPort(*chip)) m0.bay = BayLetter(*port);
    if (clScsi* other = m1.disk->GetScsi())
      if (const auto port = QueryPort(*other)) m1.bay = BayLetter(*port);
  }
  const CopyTestResult test = RunCopyTest(*m0.disk, *m1.disk, *chip);
  if (test.outcome == CopyTestOutcome::kFirstOnPort0) {
    m0.bay = BayLetter(0);
    m1.bay = BayLetter(1);
  } else if (test.outcome == CopyTestOutcome::kFirstOnPort1) {
    m0.bay = BayLetter(1);
    m1.bay = BayLetter(0);
  } else {
    return;
  }
  baysKnown = true;
  sourceBayKnown = true;
}

bool clJm352KestovarDevice::RemoveDisk(clDisk* disk) {
  if (!clCustomKestovarDevice::RemoveDisk(disk)) return false;
  baysKnown = false;
  return true;
}

bool clJm352KestovarDevice::CanCopyDirect(clSectorDisk* source, clSectorDisk* destination) {
  if (!baysKnown || !source || !destination || source == destination) return false;
  const int index = MemberIndex(source);
  if (index < 0) return false;
  clDisk* from = Member(index).disk;
  clDisk* to = AsDisk(destination);
  return OnSameUsbDevice(from, to) && from->GetSectorSize() == to->GetSectorSize();
}

bool clJm352KestovarDevice::CopyDirect(clSectorDisk* source, clSectorDisk* destination, std::uint64_t sourceLba,
                                       std::uint64_t destinationLba, std::uint64_t count, clStep* step) {
  if (!CanCopyDirect(source, destination)) return false;
  const int to = MemberIndex(destination);
  if (to < 0) return false;
  const std::uint8_t sourcePort = BayPort(Member(MemberIndex(source)).bay);
  const std::uint8_t destinationPort = BayPort(Member(to).bay);
  if (sourcePort == kNoPort || destinationPort == kNoPort) return false;
  clDisk* first = members[0].disk;
  const std::uint32_t s = first->GetSectorSize();
  if (s == 0) return false;
  clScsi* chip = first->GetScsi();
  if (count == 0) return true;
  if (!chip) return false;
  // The chip takes 48-bit addresses: a range past them would land on other sectors.
  if (sourceLba >= kLba48Limit || destinationLba >= kLba48Limit || count > kLba48Limit - sourceLba ||
      count > kLba48Limit - destinationLba)
    return false;
  const std::uint64_t piece = std::max<std::uint64_t>(1, chipcmd::kDirectPieceBytes / s);
  for (std::uint64_t done = 0; done < count;) {
    const std::uint64_t n = std::min(piece, count - done);
    if (!DirectCopy(*chip, sourcePort, sourceLba + done, destinationPort, destinationLba + done, n)) return false;
    const std::uint64_t bytes = n * s;
    if (!CountRead(step, bytes)) return false;
    CountWritten(step, bytes);
    done += n;
  }
  return true;
}

char clJm352KestovarDevice::BayLetter(std::uint8_t port) const { return port == 0 ? 'A' : port == 1 ? 'B' : 0; }
std::uint8_t clJm352KestovarDevice::BayPort(char letter) const {
  return letter == 'A' ? 0 : letter == 'B' ? 1 : kNoPort;
}

char clOstrelJm551KestovarDevice::BayLetter(std::uint8_t port) const { return port == 0 ? 'B' : port == 1 ? 'A' : 0; }
std::uint8_t clOstrelJm551KestovarDevice::BayPort(char letter) const {
  return letter == 'A' ? 1 : letter == 'B' ? 0 : kNoPort;
}

clUsbDevice* DockUsbDevice(clDisk* disk) {
  clUsbDevice* usb = disk ? AsUsbDevice(disk->GetUsbDevice()) : nullptr;
  if (!usb || !IsDockUsbIds(usb->VendorId(), usb->ProductId())) return nullptr;
  return usb->IsManufacturer(kDockManufacturer) ? usb : nullptr;
}

std::uint16_t DockChipCode(clDisk* disk) {
  if (!DockUsbDevice(disk) || !disk->GetScsi()) return 0;
  return IdentifyChip(*disk->GetScsi());
}

std::unique_ptr<clCustomKestovarDevice> CreateDockDevice(clDisk* disk) {
  if (!disk || disk->removableMedia || disk->busKind != BusKind::Usb) return nullptr;
  const std::uint16_t code = DockChipCode(disk);
  if (code == 0) return nullptr;
  std::unique_ptr<clCustomKestovarDevice> dock;
  if (code == kChipJm352)
    dock = std::make_unique<clJm352KestovarDevice>();
  else if (code == kChipJm551)
    dock = std::make_unique<clOstrelJm551KestovarDevice>();
  else
    dock = std::make_unique<clUsbKestovarDevice>();
  dock->connectionKind = kConnectionUsb;
  if (!dock->AddDisk(disk, code)) return nullptr;
  return dock;
}
