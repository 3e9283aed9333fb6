#pragma once
// File data gathered while a strategy walks the tree and copied afterwards in one forward
// pass over the source: a walk in folder order jumps about the source with every file,
// which a hard disk pays for with a seek each time. Each piece keeps the destination
// place the walk gave it, so what the destination holds does not depend on the order.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/copy/extent_list.h"
#include "engine/copy/owner_paths.h"
#include "engine/copy/progress_step.h"
#include "engine/copy/read_loss.h"
#include "engine/volume/volume_geometry.h"

class clCustomFileSystemDriveProcess;

// Neighbouring pieces closer than this on the source are read with one request, the bytes
// between them read and dropped: a seek costs more than a few clusters' transfer.
inline constexpr std::uint64_t kForwardGapBytes = 0x8000;
// One source request moves at most this.
inline constexpr std::uint64_t kForwardRequestBytes = 0x400000;
// Source data read before it is written, so that the writes of a batch go out in
// destination order and continue each other where the packing allows.
inline constexpr std::uint64_t kForwardBatchBytes = 0x1000000;

class clForwardCopy {
public:
  // The owner of the pieces added from now on, told of the sectors of theirs a read loses;
  // kept only when `kept` (someone listens), so that a run without a report holds no paths.
  // false when memory ran out.
  bool SetOwner(const clReadOwner& owner, std::u16string_view path, bool kept);
  // bytes from data-area byte `from` of the source to data-area byte `to` of the
  // destination, whole sectors on both sides. false when memory ran out.
  bool Add(std::uint64_t from, std::uint64_t to, std::uint64_t bytes);
  // A file's clusters laid into its destination extents in order, as CopyExtentsToExtents
  // lays them: CLONE_OK when queued; CLONE_BAD_ARGUMENT, with nothing queued, when the
  // pair is no plain cluster-to-cluster copy (the caller then copies it at once);
  // CLONE_NO_MEMORY.
  std::uint32_t AddExtents(const VolumeGeometry& s, const VolumeGeometry& d, const ExtentList& source,
                           const ExtentList& destination);
  // The file's first byteLength bytes, in whole sectors, to consecutive destination
  // data-area sectors from toSector, as CopyExtentsTo lays them: CLONE_OK when queued;
  // CLONE_BAD_ARGUMENT, with nothing queued, when the two sides count in different
  // sectors or the clusters do not hold the length (the caller then copies it at once);
  // CLONE_NO_MEMORY.
  std::uint32_t AddFile(const VolumeGeometry& s, const VolumeGeometry& d, const ExtentList& source,
                        std::uint64_t toSector);
  // Copies every piece, ascending on the source, and forgets them; a CloneResult. In a dry
  // run nothing is read or written.
  std::uint32_t Run(clCustomFileSystemDriveProcess& process, clStep* step);
  void Clear();

  std::uint64_t Pieces() const { return pieces_.size(); }

private:
  struct Piece {
    std::uint64_t from;
    std::uint64_t to;
    std::uint64_t bytes;
    std::uint32_t owner;  // into owners_; kNoOwner when none is kept
  };
  static constexpr std::uint32_t kNoOwner = ~std::uint32_t{0};
  // One source request of a batch: where it starts and where its bytes lie in the batch.
  struct Request {
    std::uint64_t from;
    std::uint64_t bytes;
    std::uint64_t at;
  };
  // A piece as a batch holds it.
  struct Held {
    std::uint64_t to;
    std::uint64_t bytes;
    std::uint64_t at;
    std::uint32_t owner;
  };
  std::uint32_t Copy(clCustomFileSystemDriveProcess& process, clStep* step);
  bool Flush(clCustomFileSystemDriveProcess& process, clStep* step, std::uint8_t* batch);
  // Tells the run of the sectors a request lost, each under the pieces whose bytes it held:
  // the gaps read along belong to no one here.
  void NameLosses(clCustomFileSystemDriveProcess& process, const Request& request, std::uint64_t sectorBytes);

  std::vector<Piece> pieces_;
  std::vector<Request> requests_;
  std::vector<Held> held_;
  clOwnerPaths owners_;
  std::vector<std::uint64_t> lost_;  // data-area sectors the current request could not read
  std::uint32_t owner_ = kNoOwner;
};
