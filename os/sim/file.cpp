// The simulated machine's files: host files under the machine's root, with the Windows
// rules the host does not have (read-only attributes, sharing, protected folders).
#include <fstream>
#include <map>
#include <memory>
#include <system_error>

#include "os/device_io.h"
#include "os/device_side.h"
#include "os/file.h"
#include "os/sim/devices/image_file.h"
#include "os/sim/sim_detail.h"

namespace os::sim::detail {
namespace {
// Maps the Windows file calls onto host files and keeps the state the host does not hold. Resolve
// turns a path into a SimPath, whose key indexes the attribute and sharing checks and whose host
// path reaches the disk. CreateFileA enters an OpenFile, with its own position and stream, in the
// handle table; reads, writes, seeks and flushes find it there until CloseHandle drops it.
// Refusals are worked out before the host is touched, because a file already truncated or removed
// could not be brought back.
struct OpenFile {
  SimPath path;
  std::uint32_t access = 0;
  std::uint32_t share = 0;
  std::uint64_t position = 0;
  // Unbuffered positioned I/O, as ReadFile and WriteFile are; none for a volume.
  std::unique_ptr<clImageFile> stream;
};

std::map<os::Handle, OpenFile>& Files() {
  static std::map<os::Handle, OpenFile> files;
  return files;
}
// Holds only the bits StoreAttributes keeps. A key without an entry is not the same as an entry of
// 0; StoredAttributes tells them apart.
std::map<std::string, std::uint32_t>& Attributes() {
  static std::map<std::string, std::uint32_t> attributes;
  return attributes;
}

// Whether a new opening with access and share can coexist with the ones already open.
bool SharingAllows(const std::string& key, std::uint32_t access, std::uint32_t share) {
  // Sharing is tested both ways: the new access against what each open handle shares, and each
  // handle's access against what the new one shares. If a reader is open that shares only reading,
  // a new writer is refused even if it shares everything itself.
  for (const auto& [handle, file] : Files()) {
    if (file.path.key != key) continue;
    if ((access & os::kGenericRead) && !(file.share & os::kFileShareRead)) return false;
    if ((access & os::kGenericWrite) && !(file.share & os::kFileShareWrite)) return false;
    if ((file.access & os::kGenericRead) && !(share & os::kFileShareRead)) return false;
    if ((file.access & os::kGenericWrite) && !(share & os::kFileShareWrite)) return false;
  }
  return true;
}

// A file can be deleted only while every handle open on it shares deletion; one that does not is
// enough to block it.
bool OpenWithoutDeleteShare(const std::string& key) {
  for (const auto& [handle, file] : Files())
    if (file.path.key == key && !(file.share & os::kFileShareDelete)) return true;
  return false;
}

bool ReadOnly(const SimPath& path) {
  return (StoredAttributes(path.key, IsFolder(path)) & os::kFileAttributeReadOnly) != 0;
}

// A volume handle made by OpenVolume has no stream, so reading, seeking, flushing or asking its
// size fails with kErrorInvalidHandle, just as for an unknown handle. The pointer stays valid
// until the handle is closed or ResetFiles runs.
OpenFile* FindFile(os::Handle handle) {
  auto it = Files().find(handle);
  if (it == Files().end() || !it->second.stream) {
    os::SetLastError(os::kErrorInvalidHandle);
    return nullptr;
  }
  return &it->second;
}

os::Handle OpenVolume(const SimPath& path, std::uint32_t access, std::uint32_t share) {
  std::error_code ec;
  // A volume exists when the root has a folder named after its letter. This is tested before the
  // rights, so a missing volume reports kErrorFileNotFound even to a caller who is no
  // administrator.
  if (!std::filesystem::is_directory(Root() / std::string(1, path.volumeLetter), ec)) {
    os::SetLastError(os::kErrorFileNotFound);
    return os::kInvalidHandle;
  }
  if (!TheMachine().administrator) {
    os::SetLastError(os::kErrorAccessDenied);
    return os::kInvalidHandle;
  }
  const os::Handle handle = NewHandle();
  Files()[handle] = OpenFile{path, access, share, 0, nullptr};
  return handle;
}
}  // namespace

std::uint32_t StoredAttributes(const std::string& key, bool folder) {
  auto it = Attributes().find(key);
  // A host file that never had attributes stored reads as archive, while one stored with 0 reads
  // as normal. A folder without an entry has only the directory bit.
  const std::uint32_t own = it != Attributes().end() ? it->second : (folder ? 0 : os::kFileAttributeArchive);
  if (folder) return own | os::kFileAttributeDirectory;
  return own ? own : os::kFileAttributeNormal;
}

void StoreAttributes(const std::string& key, std::uint32_t attributes) {
  // The directory, normal and reparse bits are dropped here because they are worked out on each
  // query; stored, they could contradict what is on the host.
  constexpr std::uint32_t kKept = os::kFileAttributeReadOnly | os::kFileAttributeHidden | os::kFileAttributeSystem |
                                  os::kFileAttributeArchive;
  Attributes()[key] = attributes & kKept;
}

void ForgetTree(const std::string& key) {
  auto& attributes = Attributes();
  for (auto it = attributes.begin(); it != attributes.end();) {
    // The added backslash limits the match to real children: forgetting "C:\A" also drops "C:\A\B"
    // but leaves "C:\AB" alone.
    if (it->first == key || it->first.rfind(key + "\\", 0) == 0)
      it = attributes.erase(it);
    else
      ++it;
  }
  ForgetDacls(key);
}

void ResetFiles() {
  Files().clear();
  Attributes().clear();
}
}  // namespace os::sim::detail

namespace os {
using namespace os::sim::detail;

std::uint32_t GetFileAttributesA(const char* path) {
  SimPath p;
  if (!Resolve(path, p)) return kInvalidFileAttributes;
  if (p.isVolume || !Exists(p)) {
    SetLastError(p.isVolume ? kErrorInvalidParameter : MissingError(p));
    return kInvalidFileAttributes;
  }
  std::uint32_t attributes = StoredAttributes(p.key, IsFolder(p));
  if (IsReparsePoint(p)) {
    // "Normal" means no other attribute at all.
    if (attributes == kFileAttributeNormal) attributes = 0;
    attributes |= kFileAttributeReparsePoint;
  }
  return attributes;
}

bool SetFileAttributesA(const char* path, std::uint32_t attributes) {
  SimPath p;
  if (!Resolve(path, p)) return false;
  if (p.isVolume || !Exists(p)) return Fail(p.isVolume ? kErrorInvalidParameter : MissingError(p));
  // Returns without Fail, so the last error is whatever MayChange left.
  if (!MayChange(p)) return false;
  StoreAttributes(p.key, attributes);
  return true;
}

bool CreateDirectoryA(const char* path) {
  SimPath p;
  if (!Resolve(path, p)) return false;
  if (p.isVolume) return Fail(kErrorAccessDenied);
  if (Exists(p)) return Fail(kErrorAlreadyExists);
  std::error_code ec;
  // create_directory makes a single level, so a missing parent is found first and reported as a
  // missing path rather than as denied access.
  if (!std::filesystem::is_directory(p.hostParent, ec)) return Fail(kErrorPathNotFound);
  if (!MayChange(p)) return false;
  if (!std::filesystem::create_directory(p.host, ec)) return Fail(kErrorAccessDenied);
  return true;
}

bool RemoveDirectoryA(const char* path) {
  SimPath p;
  if (!Resolve(path, p)) return false;
  if (p.isVolume || !Exists(p)) return Fail(p.isVolume ? kErrorInvalidParameter : MissingError(p));
  if (!IsFolder(p)) return Fail(kErrorDirectory);
  if (ReadOnly(p) || !MayChange(p)) return Fail(kErrorAccessDenied);
  std::error_code ec;
  // is_empty also returns false when the host cannot read the folder, so that case is reported as
  // not empty and nothing is removed.
  if (!std::filesystem::is_empty(p.host, ec)) return Fail(kErrorDirNotEmpty);
  if (!std::filesystem::remove(p.host, ec)) return Fail(kErrorAccessDenied);
  // Without this, a new file or folder of the same name would inherit the old one's attributes.
  ForgetTree(p.key);
  return true;
}

bool DeleteFileA(const char* path) {
  SimPath p;
  if (!Resolve(path, p)) return false;
  if (p.isVolume || !Exists(p)) return Fail(p.isVolume ? kErrorAccessDenied : MissingError(p));
  if (IsFolder(p) || ReadOnly(p) || !MayChange(p)) return Fail(kErrorAccessDenied);
  if (OpenWithoutDeleteShare(p.key)) return Fail(kErrorSharingViolation);
  std::error_code ec;
  if (!std::filesystem::remove(p.host, ec)) return Fail(kErrorAccessDenied);
  ForgetTree(p.key);
  return true;
}

bool CopyFileA(const char* source, const char* target, bool failIfExists) {
  SimPath from, to;
  if (!Resolve(source, from) || !Resolve(target, to)) return false;
  if (from.isVolume || to.isVolume) return Fail(kErrorAccessDenied);
  if (!Exists(from)) return Fail(MissingError(from));
  if (IsFolder(from)) return Fail(kErrorAccessDenied);
  // The copy counts as a reader that shares reading, so a source someone holds open for writing is
  // refused.
  if (!SharingAllows(from.key, kGenericRead, kFileShareRead)) return Fail(kErrorSharingViolation);
  std::error_code ec;
  if (!std::filesystem::is_directory(to.hostParent, ec)) return Fail(kErrorPathNotFound);
  if (Exists(to)) {
    if (failIfExists) return Fail(kErrorFileExists);
    if (IsFolder(to) || ReadOnly(to)) return Fail(kErrorAccessDenied);
    // The target counts as a writer that shares nothing, so any handle with read or write access
    // to it blocks the copy.
    if (!SharingAllows(to.key, kGenericWrite, 0)) return Fail(kErrorSharingViolation);
  }
  if (!MayChange(to)) return false;
  // Streams rather than filesystem::copy_file, whose overwrite fails on MinGW's library.
  {
    std::ifstream in(from.host, std::ios::binary);
    std::ofstream out(to.host, std::ios::binary | std::ios::trunc);
    if (!in || !out) return Fail(kErrorAccessDenied);
    // Inserting an empty buffer sets the stream's fail bit, which would make the copy of an empty
    // file look like a failed write; such a source is therefore skipped.
    if (in.peek() != std::ifstream::traits_type::eof()) out << in.rdbuf();
    // Flushed by hand so that a late write error is seen before the attributes are stored; the
    // destructor would swallow it.
    if (!out.flush()) return Fail(kErrorAccessDenied);
  }
  // A read-only source gives a target that is read-only and archive. The target's earlier
  // attributes are replaced, not merged.
  StoreAttributes(to.key, StoredAttributes(from.key, false) | kFileAttributeArchive);
  return true;
}

Handle CreateFileA(const char* path, std::uint32_t access, std::uint32_t share, std::uint32_t disposition,
                   std::uint32_t attributes) {
  // Device names are tried first; when OpenDevice takes the name, its handle is the answer and the
  // file rules below do not apply.
  if (Handle device; device_side::OpenDevice(path, access, share, attributes, device)) return device;
  SimPath p;
  if (!Resolve(path, p)) return kInvalidHandle;
  if (p.isVolume) return OpenVolume(p, access, share);
  const auto failed = [](std::uint32_t error) {
    SetLastError(error);
    return kInvalidHandle;
  };
  // The switch below has no default, so an unknown disposition must be stopped here or it would
  // pass as a plain open.
  if (disposition < kCreateNew || disposition > kTruncateExisting) return failed(kErrorInvalidParameter);
  const bool exists = Exists(p);
  if (exists && IsFolder(p)) return failed(kErrorAccessDenied);
  const bool writes = (access & kGenericWrite) != 0;
  bool create = false, truncate = false;
  switch (disposition) {
    case kCreateNew:
      if (exists) return failed(kErrorFileExists);
      create = true;
      break;
    case kCreateAlways: create = !exists; truncate = exists; break;
    case kOpenExisting:
      if (!exists) return failed(MissingError(p));
      break;
    case kOpenAlways: create = !exists; break;
    case kTruncateExisting:
      if (!exists) return failed(MissingError(p));
      // Only this disposition insists on write access; kCreateAlways empties an existing file
      // without it.
      if (!writes) return failed(kErrorInvalidParameter);
      truncate = true;
      break;
  }
  std::error_code ec;
  if (create && !std::filesystem::is_directory(p.hostParent, ec)) return failed(kErrorPathNotFound);
  // Uses the state from before the open, so a new file may be created with the read-only attribute
  // and still be written through this first handle.
  if ((writes || create || truncate) && exists && ReadOnly(p)) return failed(kErrorAccessDenied);
  if ((writes || create || truncate) && !MayChange(p)) return kInvalidHandle;
  // Must come before the truncation below, or a refused open would already have emptied a file
  // others are using.
  if (!SharingAllows(p.key, access, share)) return failed(kErrorSharingViolation);
  if (create || truncate) {
    std::ofstream made(p.host, std::ios::binary | std::ios::trunc);
    if (!made) return failed(kErrorAccessDenied);
    // Reached only when the file was made or emptied; opening an existing file with kOpenExisting
    // or kOpenAlways leaves its attributes as they were.
    StoreAttributes(p.key, attributes == kFileAttributeNormal ? 0 : attributes);
  }
  auto stream = std::make_unique<clImageFile>();
  if (!stream->Open(p.host, !writes)) return failed(kErrorAccessDenied);
  const Handle handle = NewHandle();
  Files()[handle] = OpenFile{p, access, share, 0, std::move(stream)};
  // Like Windows: success, yet the thread learns that the file was already there.
  SetLastError(exists && (disposition == kCreateAlways || disposition == kOpenAlways) ? kErrorAlreadyExists
                                                                                      : kErrorSuccess);
  return handle;
}

bool GetFileSize(Handle file, std::uint64_t& size) {
  OpenFile* f = FindFile(file);
  if (!f) return false;
  std::error_code ec;
  // On failure file_size returns the largest value, so size means something only when the call
  // returns true.
  size = std::filesystem::file_size(f->path.host, ec);
  return !ec || Fail(kErrorInvalidHandle);
}

bool GetFileInformationByHandle(Handle file, FileInformation& info) {
  OpenFile* f = FindFile(file);
  if (!f) return false;
  std::error_code ec;
  const bool link = std::filesystem::is_symlink(std::filesystem::symlink_status(f->path.host, ec));
  // A link counts as the one name it is; hard_link_count would look through it.
  const std::uintmax_t links = link ? 1 : std::filesystem::hard_link_count(f->path.host, ec);
  if (ec) return Fail(kErrorInvalidHandle);
  info.attributes = StoredAttributes(f->path.key, IsFolder(f->path));
  if (IsReparsePoint(f->path)) {
    if (info.attributes == kFileAttributeNormal) info.attributes = 0;
    info.attributes |= kFileAttributeReparsePoint;
  }
  info.linkCount = static_cast<std::uint32_t>(links);
  return true;
}

bool SetFilePointer(Handle file, std::int64_t distance, std::uint32_t method, std::uint64_t* position) {
  OpenFile* f = FindFile(file);
  if (!f) return false;
  std::int64_t base = 0;
  if (method == kFileCurrent) {
    base = static_cast<std::int64_t>(f->position);
  } else if (method == kFileEnd) {
    std::error_code ec;
    base = static_cast<std::int64_t>(std::filesystem::file_size(f->path.host, ec));
  } else if (method != kFileBegin) {
    return Fail(kErrorInvalidParameter);
  }
  // With the position at 100, a distance of -30 from kFileCurrent gives 70, while -101 is refused
  // and leaves the position alone. Moving past the end is allowed.
  if (distance < 0 && -distance > base) return Fail(131);  // ERROR_NEGATIVE_SEEK
  f->position = static_cast<std::uint64_t>(base + distance);
  if (position) *position = f->position;
  return true;
}

bool ReadFile(Handle file, void* buffer, std::uint32_t count, std::uint32_t& done) {
  done = 0;
  OpenFile* f = FindFile(file);
  if (!f) return false;
  if (!(f->access & kGenericRead)) return Fail(kErrorAccessDenied);
  std::uint64_t got = 0;
  if (!f->stream->ReadUpTo(f->position, buffer, count, got)) return Fail(kErrorAccessDenied);
  done = static_cast<std::uint32_t>(got);
  // Moves by the bytes that came, not by count, so after a short read the next one goes on right
  // behind the last byte delivered.
  f->position += done;
  return true;
}

bool WriteFile(Handle file, const void* buffer, std::uint32_t count, std::uint32_t& done) {
  done = 0;
  OpenFile* f = FindFile(file);
  if (!f) return false;
  if (!(f->access & kGenericWrite)) return Fail(kErrorAccessDenied);
  // All or nothing for the caller: on failure done stays 0 and the position does not move.
  if (!f->stream->WriteAt(f->position, buffer, count)) return Fail(112);  // ERROR_DISK_FULL: the host refused the bytes
  done = count;
  f->position += count;
  return true;
}

// FlushFileBuffers ends here for handles that belong to no device. The handle needs write access.
bool FlushSystemFile(Handle file) {
  OpenFile* f = FindFile(file);
  if (!f) return false;
  if (!(f->access & kGenericWrite)) return Fail(kErrorAccessDenied);
  return f->stream->Flush() || Fail(kErrorIoDevice);
}

bool CloseHandle(Handle handle) {
  // Files, devices and tokens are asked in turn, and the first owner ends the search. Erasing the
  // entry also destroys its stream and lifts its sharing limits.
  if (Files().erase(handle)) return true;
  if (device_side::CloseDevice(handle)) return true;
  if (CloseToken(handle)) return true;
  return Fail(kErrorInvalidHandle);
}

bool GetModuleFileNameA(std::string& path) {
  path = sim::TheMachine().modulePath;
  // The path is filled in even when the result is false, which happens when it is empty or has
  // kMaxPath or more characters.
  return !path.empty() && path.size() < kMaxPath;
}

bool GetTempPathA(std::string& path) {
  path = sim::TheMachine().tempFolder;
  return !path.empty();
}
}  // namespace os
