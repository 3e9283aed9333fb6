// The forward pass reads neighbouring pieces in one request: a sector that request loses
// is told only under the pieces that held it, never under bytes read along in a gap.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/copy/clone_result.h"
#include "engine/copy/custom_file_system_drive_process.h"
#include "engine/copy/forward_copy.h"

namespace {

// The cases mix byte offsets with sector numbers of this size: a 4096-byte piece from byte 8192
// holds sectors 16 to 23.
constexpr std::uint32_t kSector = 512;

struct Noted {
  std::uint64_t sector;
  std::u16string path;
  bool operator==(const Noted&) const = default;
};

// GoogleTest uses this to print a mismatch. Narrowing each UTF-16 unit to a char is enough because
// the paths here are plain ASCII.
std::ostream& operator<<(std::ostream& out, const Noted& n) {
  return out << "{" << n.sector << ", " << std::string(n.path.begin(), n.path.end()) << "}";
}

// A source whose listed sectors arrive as zeros, reported back as the channel does.
class LossyProcess : public clCustomFileSystemDriveProcess {
public:
  LossyProcess(std::uint64_t bytes, std::vector<std::uint64_t> bad, bool listening)
      : source(bytes, 0x5A), destination(bytes), bad(std::move(bad)), listening(listening) {
    s.bytesPerSector = d.bytesPerSector = kSector;
    s.clusterBytes = d.clusterBytes = 4096;
  }
  VolumeGeometry* SourceGeometry() override { return &s; }
  VolumeGeometry* DestinationGeometry() override { return &d; }
  // ReadSourceNoting goes through here too, so requests counts both kinds of read. A request that
  // is out of range fails before it is counted.
  bool ReadSource(std::uint64_t sector, std::span<std::uint8_t> buffer, std::uint32_t count) override {
    const std::uint64_t at = sector * kSector, bytes = std::uint64_t{count} * kSector;
    if (bytes > buffer.size() || at + bytes > source.size()) return false;
    ++requests;
    std::copy_n(source.begin() + at, bytes, buffer.begin());
    return true;
  }
  bool ReadSourceNoting(std::uint64_t sector, std::span<std::uint8_t> buffer, std::uint32_t count,
                        std::vector<std::uint64_t>& lost) override {
    if (!ReadSource(sector, buffer, count)) return false;
    for (const std::uint64_t b : bad) {
      // The first comparison keeps the unsigned subtraction from wrapping when a bad sector lies
      // before the request.
      if (b >= sector && b - sector < count) {
        // Only the caller's buffer is zeroed; source keeps its 0x5A bytes. The read still
        // succeeds, so lost is the one sign of the damage.
        std::fill_n(buffer.begin() + (b - sector) * kSector, kSector, std::uint8_t{0});
        lost.push_back(b);
      }
    }
    return true;
  }
  // Each lost sector must come in a call of its own, under the owner kind the test set. The path
  // is a view, so it is copied to stay valid until the final comparison.
  void NoteLoss(std::uint64_t sector, std::uint32_t count, const clReadOwner& owner,
                std::u16string_view path) override {
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(owner.kind, ReadOwnerKind::kFileData);
    noted.push_back({sector, std::u16string(path)});
  }
  bool WantsLossOwners() const override { return listening; }
  bool WriteDestinationData(std::uint64_t sector, std::span<const std::uint8_t> buffer, std::uint32_t count) override {
    const std::uint64_t at = sector * kSector, bytes = std::uint64_t{count} * kSector;
    if (bytes > buffer.size() || at + bytes > destination.size()) return false;
    std::copy_n(buffer.begin(), bytes, destination.begin() + at);
    return true;
  }
  std::vector<std::uint8_t> source, destination;
  std::vector<std::uint64_t> bad;
  bool listening;
  std::size_t requests = 0;
  std::vector<Noted> noted;
  VolumeGeometry s, d;
};

struct OwnedPiece {
  std::u16string owner;
  std::uint64_t from, to, bytes;
};

struct LossCase {
  const char* name;
  std::vector<OwnedPiece> pieces;
  std::vector<std::uint64_t> bad;  // source sectors
  bool listening;
  std::vector<Noted> noted;
};

// Lets GoogleTest show a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const LossCase& c, std::ostream* out) { *out << c.name; }

class ForwardCopyLoss : public testing::TestWithParam<LossCase> {};

// Runs one pass over the case's pieces and compares the losses it noted. The single-request check
// matters: if the pieces were read apart, the gap would not be read at all and the gap case would
// prove nothing.
TEST_P(ForwardCopyLoss, NamesOnlyThePiecesALostSectorHeld) {
  const LossCase& c = GetParam();
  LossyProcess p(1 << 20, c.bad, c.listening);
  clForwardCopy copy;
  for (const OwnedPiece& piece : c.pieces) {
    // The owner is set before each Add, because a piece belongs to the owner in force when it is
    // added.
    ASSERT_TRUE(copy.SetOwner({ReadOwnerKind::kFileData}, piece.owner, c.listening));
    ASSERT_TRUE(copy.Add(piece.from, piece.to, piece.bytes));
  }
  clStep step;
  // The totals count what the pieces ask for, not what is read: gap bytes are left out and shared
  // bytes count once per piece. CrossLinked gives 16384, though its source span is only 12288
  // bytes.
  for (const OwnedPiece& piece : c.pieces) step.readTotal += piece.bytes;
  step.writeTotal = step.readTotal;
  ASSERT_EQ(copy.Run(p, &step), CLONE_OK);
  // The pieces lie close enough that the pass reads them with one request.
  EXPECT_EQ(p.requests, 1u);
  // Sorted by sector, then path, so the expected lists do not depend on the order in which losses
  // are reported.
  std::vector<Noted> noted = p.noted;
  std::sort(noted.begin(), noted.end(),
            [](const Noted& a, const Noted& b) { return a.sector != b.sector ? a.sector < b.sector : a.path < b.path; });
  EXPECT_EQ(noted, c.noted);
}

// With pieces at sectors 0 to 7 and 16 to 23, sector 9 is in the gap and has no owner, while 7 and
// 16 test the edges on either side. In CrossLinked the files hold sectors 0 to 15 and 8 to 23, so
// sector 10 is noted under both. Without a listener, the loss of sector 3 leaves the copy
// successful and nothing noted.
INSTANTIATE_TEST_SUITE_P(
    Losses, ForwardCopyLoss,
    testing::Values(
        LossCase{"InTheGap", {{u"\\a", 0, 0, 4096}, {u"\\b", 8192, 4096, 4096}}, {9}, true, {}},
        LossCase{"InTheSecondPiece",
                 {{u"\\b", 8192, 4096, 4096}, {u"\\a", 0, 0, 4096}},
                 {17},
                 true,
                 {{17, u"\\b"}}},
        LossCase{"InBothPieces", {{u"\\a", 0, 0, 4096}, {u"\\b", 8192, 4096, 4096}}, {7, 16}, true,
                 {{7, u"\\a"}, {16, u"\\b"}}},
        LossCase{"CrossLinked", {{u"\\a", 0, 0, 8192}, {u"\\b", 4096, 8192, 8192}}, {10}, true,
                 {{10, u"\\a"}, {10, u"\\b"}}},
        LossCase{"OneFileInTwoFragments", {{u"\\a", 16384, 4096, 4096}, {u"\\a", 0, 0, 4096}}, {33}, true,
                 {{33, u"\\a"}}},
        LossCase{"NoOneListening", {{u"\\a", 0, 0, 4096}}, {3}, false, {}}),
    [](const testing::TestParamInfo<LossCase>& info) { return std::string(info.param.name); });

}  // namespace
