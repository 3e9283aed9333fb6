// The NTFS folders clone over an untrusted source volume: whatever the boot sector, MFT
// records, attribute lists, run lists and indexes say, the strategy ends with a result
// code, never writes the source, and never writes outside the destination partition.
// The input is a partition length, an unreadable sector, and the sectors of the volume
// that are given (the others read as all ones, as an erased log and a full bitmap read);
// the seeds come from tests/fixtures/make_ntfs_clone_seeds.sh.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "engine/copy/clone_result.h"
#include "engine/ntfs/rebuild/ntfs_folders_clone.h"
#include "engine/volume/volume_kind.h"
#include "fuzz/engine/clone_fuzz_rig.h"

namespace {

// A few MiB: room for the seeds' volumes, small enough to stay quick.
constexpr std::uint64_t kMaxSectors = 16384;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kvfuzz::CloneFuzzRig rig(data, size, kMaxSectors, 0xFF);
  if (!rig.opened || rig.process.source->fsKind != FS_NTFS) return 0;
  clNtfsDriveFoldersClone clone(&rig.process);
  std::uint32_t result = clone.Prepare();
  if (result == CLONE_OK) result = clone.Run();
  if (std::getenv("KV_FUZZ_SHOW") != nullptr) std::fprintf(stderr, "clone result %u\n", result);
  return 0;
}
