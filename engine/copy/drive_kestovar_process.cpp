#include "engine/copy/drive_kestovar_process.h"

#include <algorithm>
#include <limits>
#include <new>

#include "base/arith.h"
#include "base/multi_string.h"
#include "base/utf8_text.h"
#include "base/wide_text.h"
#include "engine/copy/clone_result.h"

namespace {

constexpr std::uint64_t kMax64 = std::numeric_limits<std::uint64_t>::max();

// Entries of a volume's root that a copy leaves out, whoever's volume it is.
constexpr const char16_t* kRootExclusions[] = {u"PAGEFILE.SYS", u"HIBERFIL.SYS", u"RECYCLER\\", u"RECYCLED\\",
                                               u"$RECYCLE.BIN\\"};

}  // namespace

VolumeGeometry* clDriveKestovarProcess::SourceGeometry() { return source ? &source->geometry : nullptr; }

VolumeGeometry* clDriveKestovarProcess::DestinationGeometry() {
  return destination ? &destination->geometry : nullptr;
}

bool clDriveKestovarProcess::ReadSource(std::uint64_t sector, std::span<std::uint8_t> data, std::uint32_t count) {
  return source && source->ReadData(sector, data, count);
}

bool clDriveKestovarProcess::ReadSourceNoting(std::uint64_t sector, std::span<std::uint8_t> data, std::uint32_t count,
                                              std::vector<std::uint64_t>& lost) {
  if (!source) return false;
  source->lossCapture = &lost;
  const bool ok = source->ReadData(sector, data, count);
  source->lossCapture = nullptr;
  // The capture holds partition sectors; the caller counts from the data area.
  const std::uint64_t dataSector = source->geometry.dataSector;
  std::erase_if(lost, [&](std::uint64_t s) { return s < dataSector; });
  for (std::uint64_t& s : lost) s -= dataSector;
  return ok;
}

void clDriveKestovarProcess::NoteLoss(std::uint64_t sector, std::uint32_t count, const clReadOwner& owner,
                                      std::u16string_view path) {
  if (!source || sector > UINT64_MAX - source->geometry.dataSector) return;
  source->ReportLoss(sector + source->geometry.dataSector, count, owner, path);
}

bool clDriveKestovarProcess::ReadSourceExtents(const ExtentList& extents, std::span<std::uint8_t> data,
                                               std::uint64_t offset, std::uint32_t count) {
  return source && ReadExtentSectors(*source, extents, data, offset, count);
}

bool clDriveKestovarProcess::WriteDestinationData(std::uint64_t sector, std::span<const std::uint8_t> data,
                                                  std::uint32_t count) {
  if (clCustomFileSystemDriveProcess::WriteDestinationData(sector, data, count)) return true;
  // The channel writes at once: what is held goes first.
  if (!destination || !FlushWrites()) return false;
  const VolumeGeometry& g = destination->geometry;
  const std::uint32_t perCluster = g.bytesPerSector == 0 ? 0 : g.clusterBytes / g.bytesPerSector;
  // The channel addresses whole clusters: a sector inside one has no cluster number, and
  // rounding it down would put the data in the wrong place.
  if (perCluster == 0 || sector % perCluster != 0) return false;
  const std::uint64_t cluster = sector / perCluster;
  if (cluster > kMax64 - g.firstCluster) return false;
  return destination->WriteClusters(cluster + g.firstCluster, data, count);
}

bool clDriveKestovarProcess::WriteDestinationFats(std::span<const std::uint8_t> data) {
  if (clCustomFileSystemDriveProcess::WriteDestinationFats(data)) return true;
  return destination && FlushWrites() && destination->WriteFats(data);
}

std::uint64_t clDriveKestovarProcess::BufferSize() {
  const std::uint64_t fromSource = source ? source->geometry.MinWorkingBuffer() : 0;
  const std::uint64_t fromDestination = destination ? destination->geometry.MinWorkingBuffer() : 0;
  return std::max({fromSource, std::uint64_t{kCopyChunkBytes}, fromDestination});
}

bool clDriveKestovarProcess::PrepareBuffer() { return EnsureBuffer(BufferSize()); }

void clDriveKestovarProcess::ReleaseBuffer() { FreeBuffers(); }

bool clDriveKestovarProcess::WriteBoot(std::span<const std::uint8_t> data, std::uint32_t count) {
  // Everything else reaches the disk before the boot sector that makes the volume whole.
  if (!FlushWrites()) return false;
  if (WriteDestinationRaw(0, data, count)) return true;
  return destination && destination->WriteReserved(data, count);
}

bool clDriveKestovarProcess::IsIncluded(const char16_t* path) {
  if (path == nullptr) return false;
  const std::size_t length = TextLengthW(path);
  // Drop "X:\" or the lone "\" of a volume without a letter.
  const std::size_t prefix = path[0] == u'\\' ? 1 : std::min<std::size_t>(3, length);
  for (const char16_t* name : kRootExclusions) {
    if (EqualNoCaseW(path + prefix, name)) return false;
  }
  return FindInMultiString(exclusions.get(), path, nullptr) < 0;
}

bool clDriveKestovarProcess::ReadSourceMeta(std::uint64_t sector, std::span<std::uint8_t> data, std::uint32_t count) {
  return source && source->ReadData(sector, data, count);
}

bool clDriveKestovarProcess::PeekSourceMeta(std::uint64_t sector, std::span<std::uint8_t> data, std::uint32_t count) {
  return source && source->ReadQuiet(sector, data, count);
}

void clDriveKestovarProcess::AddExclusion(const char16_t* path) {
  exclusions = AppendToMultiString(std::move(exclusions), path);
}

void clDriveKestovarProcess::NoteFault(const std::string& text) {
  if (!structureFault.empty() || text.empty()) return;
  try {
    structureFault = text;
  } catch (const std::bad_alloc&) {
    structureFault.clear();
  }
}

std::string clDriveKestovarProcess::PathText() const {
  if (!source || source->pathBuffer.empty()) return "the volume";
  try {
    return Utf16ToUtf8(source->pathBuffer);
  } catch (const std::bad_alloc&) {
    return {};
  }
}

std::uint32_t clDriveKestovarProcess::MovementResult(bool ok) {
  const bool readFailed = sourceReadFailed;
  sourceReadFailed = false;
  if (ok) return CLONE_OK;
  if (IsCancelled(step)) return CLONE_CANCELLED;
  return readFailed ? CLONE_READ_ERROR : CLONE_WRITE_ERROR;
}

std::uint32_t clDriveKestovarProcess::CopyRange(std::uint64_t sourceSector, std::uint64_t destinationSector,
                                                std::uint64_t byteCount) {
  sourceReadFailed = false;
  const VolumeGeometry* s = SourceGeometry();
  const VolumeGeometry* d = DestinationGeometry();
  if (s == nullptr || d == nullptr || s->bytesPerSector == 0) return MovementResult(false);
  if (!CanCopyDirect()) return MovementResult(CopySectors(sourceSector, destinationSector, byteCount, step));
  if (sourceSector > kMax64 - s->dataSector || destinationSector > kMax64 - d->dataSector) {
    return MovementResult(false);
  }
  return MovementResult(CopyDirect(sourceSector + s->dataSector, destinationSector + d->dataSector,
                                   byteCount / s->bytesPerSector, step));
}

CopyFileOutcome clDriveKestovarProcess::CopyFileData(const ExtentList& extents, std::uint64_t destinationCluster) {
  sourceReadFailed = false;
  CopyFileOutcome out;
  const VolumeGeometry* s = SourceGeometry();
  const VolumeGeometry* d = DestinationGeometry();
  const std::uint64_t perDestination = d != nullptr && d->bytesPerSector != 0 ? d->clusterBytes / d->bytesPerSector : 0;
  const std::uint64_t perSource = s != nullptr && s->bytesPerSector != 0 ? s->clusterBytes / s->bytesPerSector : 0;
  if (perDestination == 0 || perSource == 0 || destinationCluster < d->firstCluster ||
      destinationCluster - d->firstCluster > kMax64 / perDestination) {
    out.result = MovementResult(false);
    return out;
  }
  std::uint64_t sector = (destinationCluster - d->firstCluster) * perDestination;
  bool ok = true;
  if (!CanCopyDirect()) {
    ok = CopyExtentsTo(extents, sector, 0, extents.byteLength, step);
  } else {
    for (const Extent& e : extents.extents()) {
      // The dock only copies sectors that exist; and a cluster number before the data
      // area, or a run too long to count, is no place on the source.
      if (e.sparse() || e.start < s->firstCluster || e.length > kMax64 / perSource ||
          e.start - s->firstCluster > (kMax64 - s->dataSector) / perSource) {
        ok = false;
        break;
      }
      const std::uint64_t count = e.length * perSource;
      const std::uint64_t from = (e.start - s->firstCluster) * perSource + s->dataSector;
      if (!CopyDirect(from, sector + d->dataSector, count, step)) {
        ok = false;
        break;
      }
      sector += count;
    }
  }
  out.result = MovementResult(ok);
  out.clustersUsed = CeilDiv64(extents.byteLength, d->clusterBytes);
  return out;
}

std::uint32_t clDriveKestovarProcess::CopyByExtents(const ExtentList& from, const ExtentList& to) {
  sourceReadFailed = false;
  return MovementResult(CanCopyDirect() ? CopyExtentsDirect(from, to, step) : CopyExtentsToExtents(from, to, step));
}
