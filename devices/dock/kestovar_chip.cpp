/*
 * Talks to the dock's bridge chip with vendor SCSI commands: it tells which chip answers, reads
 * registers and the port, and starts sector copies between ports. The queries build a zeroed
 * command block, send it through SendIn and check the length or marks of the answer before using
 * it. IdentifyChip starts from the tag in the INQUIRY data and turns to chip info and a register
 * where the tag does not settle the matter. A direct copy is three commands in a fixed order:
 * source, destination, start.
 */
#include "devices/dock/kestovar_chip.h"

#include <array>
#include <cstring>
#include <span>

#include "base/byte_order.h"
#include "devices/dock/kestovar_chip_layout.h"
#include "devices/scsi/scsi_cdb.h"

namespace {
struct TagCode {
  const char* tag;
  std::uint16_t code;
};
constexpr TagCode kTags[] = {
    {"j335", 0x2335}, {"j336", 0x2336}, {"j337", 0x2337}, {"j338", 0x2338}, {"j339", 0x2339},
    {"j329", 0x2329}, {"j352", 0x2352}, {"j353", 0x2353}, {"j355", 0x2355}, {"j356", 0x2356},
    {"j509", 0x2509}, {"j519", 0x2519}, {"j539", 0x2539}, {"j551", 0x2551},
};
// 0x3393 has no tag in the table above; only the chip-info text can yield it.
constexpr std::uint16_t kChipJm335 = 0x2335, kChipJm336 = 0x2336, kChipJm338 = 0x2338, kChipJm339 = 0x2339,
                        kChipJm353 = 0x2353, kChip3393 = 0x3393;
// INQUIRY's vendor text of a bridge that must not be taken for a dock.
constexpr char kNoDockVendor[] = "CBM";

using Cdb = std::array<std::uint8_t, chipcmd::kCdbBytes>;

bool Starts(std::span<const std::uint8_t> bytes, std::size_t at, const char* text) {
  const std::size_t n = std::strlen(text);
  // The bounds test comes first, so a text that would run past a short answer simply does not
  // match and callers need no length check of their own.
  return at + n <= bytes.size() && std::memcmp(bytes.data() + at, text, n) == 0;
}

// The part-number text at byte 8 of a chip-info answer; 0 when it names none of these.
std::uint16_t CodeOfInfoText(std::span<const std::uint8_t> info) {
  const std::size_t at = chipcmd::kChipInfoText;
  if (Starts(info, at, "335")) return kChipJm335;
  // Must come before "339": a text of "3393" begins with "339" too and would otherwise be taken
  // for kChipJm339.
  if (Starts(info, at, "3393")) return kChip3393;
  if (Starts(info, at, "339")) return kChipJm339;
  if (Starts(info, at, "352")) return kChipJm352;
  return 0;
}

bool SendIn(clScsi& scsi, const Cdb& cdb, std::vector<std::uint8_t>& answer, std::uint32_t asked) {
  answer.assign(asked, 0);
  // Goes in as the room available and is read afterwards as the length received. The answer is cut
  // to that length but never grows beyond what was asked, and a short answer still returns true,
  // so callers check the size.
  std::uint32_t length = asked;
  if (!scsi.ExecuteIn(cdb.data(), chipcmd::kCdbBytes, answer.data(), length)) return false;
  answer.resize(std::min(length, asked));
  return true;
}

bool SendNone(clScsi& scsi, const Cdb& cdb) {
  std::uint32_t length = 0;
  return scsi.ExecuteOut(cdb.data(), chipcmd::kCdbBytes, nullptr, length);
}

Cdb ChipInfoCdb() {
  Cdb cdb{};
  std::memcpy(cdb.data(), chipcmd::kChipInfo, sizeof chipcmd::kChipInfo);
  return cdb;
}

Cdb AddressCdb(std::uint8_t op, std::uint8_t port, std::uint64_t value) {
  Cdb cdb{};
  cdb[0] = chipcmd::kDirect0;
  cdb[1] = chipcmd::kDirect1;
  cdb[2] = op;
  cdb[chipcmd::kDirectPort] = port;
  // The value is split into its low 32 bits and the 16 bits above them: 0x123456789A becomes
  // 0x3456789A and 0x0012. Bits from 48 up are lost, so LBAs and counts must stay below 2^48.
  put32(cdb, chipcmd::kDirectLow, static_cast<std::uint32_t>(value));
  put16(cdb, chipcmd::kDirectHigh, static_cast<std::uint16_t>(value >> 32));
  return cdb;
}
}  // namespace

// Returns the code for a tag, or 0 for a null or unknown one. The comparison is case-sensitive and
// needs no terminator, but kInquiryTagBytes bytes must be readable at tag.
std::uint16_t ChipCodeOfTag(const std::uint8_t* tag) {
  if (!tag) return 0;
  for (const TagCode& t : kTags)
    if (std::memcmp(tag, t.tag, chipcmd::kInquiryTagBytes) == 0) return t.code;
  return 0;
}

std::optional<std::vector<std::uint8_t>> QueryChipInfo(clScsi& scsi) {
  std::vector<std::uint8_t> answer;
  if (!SendIn(scsi, ChipInfoCdb(), answer, chipcmd::kChipInfoBytes)) return std::nullopt;
  // A device may accept the command without knowing it, so the answer counts only at full length
  // and with both leading marks.
  if (answer.size() < chipcmd::kChipInfoBytes || answer[0] != 0xF4 || answer[1] != 0xE7) return std::nullopt;
  return answer;
}

bool QueryCapability(clScsi& scsi) {
  std::vector<std::uint8_t> answer;
  // Sends the same command block as QueryChipInfo; only the length asked for and the mark expected
  // differ.
  if (!SendIn(scsi, ChipInfoCdb(), answer, chipcmd::kCapabilityBytes)) return false;
  return answer.size() == chipcmd::kCapabilityBytes && answer[chipcmd::kCapabilityMark] == 'X';
}

std::optional<std::vector<std::uint8_t>> ReadChipRegister(clScsi& scsi, std::uint16_t address, std::uint16_t length) {
  Cdb cdb{};
  cdb[0] = chipcmd::kRegisterRead0;
  cdb[1] = chipcmd::kRegisterRead1;
  putBe16(cdb, chipcmd::kRegisterLength, length);
  putBe16(cdb, chipcmd::kRegisterAddress, address);
  cdb[chipcmd::kRegisterTail] = chipcmd::kRegisterTailValue;
  std::vector<std::uint8_t> answer;
  // The length asked of the chip is also the only one accepted, so a caller can index the whole
  // answer without checking again.
  if (!SendIn(scsi, cdb, answer, length) || answer.size() != length) return std::nullopt;
  return answer;
}

std::optional<std::uint8_t> QueryPort(clScsi& scsi) {
  Cdb cdb{};
  std::memcpy(cdb.data(), chipcmd::kPortQuery, sizeof chipcmd::kPortQuery);
  std::vector<std::uint8_t> answer;
  if (!SendIn(scsi, cdb, answer, chipcmd::kPortAnswerBytes)) return std::nullopt;
  if (answer.size() != chipcmd::kPortAnswerBytes || !Starts(answer, 0, "JM")) return std::nullopt;
  return answer[chipcmd::kPortAnswerPort];
}

bool DirectCopySource(clScsi& scsi, std::uint8_t port, std::uint64_t lba) {
  return SendNone(scsi, AddressCdb(chipcmd::kDirectSource, port, lba));
}

bool DirectCopyDestination(clScsi& scsi, std::uint8_t port, std::uint64_t lba) {
  return SendNone(scsi, AddressCdb(chipcmd::kDirectDestination, port, lba));
}

bool DirectCopyStart(clScsi& scsi, std::uint64_t count) {
  // Start reuses the address layout: the port byte carries a fixed mark and the address fields
  // carry the sector count.
  Cdb cdb = AddressCdb(chipcmd::kDirectStart, chipcmd::kDirectStartMark, count);
  return SendNone(scsi, cdb);
}

bool DirectCopy(clScsi& scsi, std::uint8_t sourcePort, std::uint64_t sourceLba, std::uint8_t destinationPort,
                std::uint64_t destinationLba, std::uint64_t count) {
  // Stops at the first command that fails, so the start is not sent unless source and destination
  // were both accepted.
  return DirectCopySource(scsi, sourcePort, sourceLba) && DirectCopyDestination(scsi, destinationPort, destinationLba) &&
         DirectCopyStart(scsi, count);
}

std::uint16_t IdentifyChip(clScsi& scsi) {
  std::uint16_t length = 0;
  const std::uint8_t* inquiry = scsi.Inquiry(chipcmd::kInquiryBytes, length);
  if (!inquiry) return 0;
  // The span covers what was received, at most what was asked for, and the checks below rely on
  // its size.
  const std::span<const std::uint8_t> data(inquiry, std::min<std::uint16_t>(length, chipcmd::kInquiryBytes));
  std::uint16_t code = 0;
  if (data.size() >= chipcmd::kInquiryTag + chipcmd::kInquiryTagBytes) code = ChipCodeOfTag(data.data() + chipcmd::kInquiryTag);
  // Leaves before any vendor command goes out. A known tag outranks this vendor text.
  if (code == 0 && Starts(data, chipcmd::kInquiryVendor, kNoDockVendor)) return 0;

  // Without a known tag, the variant text of the chip info is tried first. The revision register
  // is read only when that names nothing, and a failed read gives 0.
  if (code == 0) {
    if (const auto info = QueryChipInfo(scsi)) {
      if (Starts(*info, chipcmd::kChipInfoVariant, "#6")) return kChipJm336;
      if (Starts(*info, chipcmd::kChipInfoVariant, "5:") || Starts(*info, chipcmd::kChipInfoVariant, "#S"))
        return kChipJm353;
    }
    const auto revision = ReadChipRegister(scsi, chipcmd::kRevisionRegister, 2);
    return revision && (*revision)[0] >= chipcmd::kRevisionJm338 ? kChipJm338 : 0;
  }
  // This tag is not final: chip info reading "339" turns it into kChipJm339. A failed query or an
  // unknown text leaves the tag's code standing.
  if (code == kChipJm335) {
    const auto info = QueryChipInfo(scsi);
    if (!info || Starts(*info, chipcmd::kChipInfoText, "j335")) return kChipJm335;
    const std::uint16_t named = CodeOfInfoText(*info);
    return named ? named : kChipJm335;
  }
  if (code == kChipJm336) {
    // The chip expects the query after INQUIRY; its answer changes nothing.
    (void)QueryChipInfo(scsi);
    return kChipJm336;
  }
  if (code == kChipJm339) {
    const auto info = QueryChipInfo(scsi);
    // Here an answer overrules the tag even when its text is unknown, which gives 0; only a failed
    // query keeps kChipJm339.
    return info ? CodeOfInfoText(*info) : kChipJm339;
  }
  return code;
}
