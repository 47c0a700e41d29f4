// Forks on disk. The program's own resources are appended to its executable;
// every other resource file is a sidecar. Writes never touch the file in
// place: a reader (or a crash) sees the old fork or the new one, never half.
#include "platform/resource_fork_io.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/files.h"
#include "platform/resource_file_format.h"

namespace {

// The folder that holds the path's last component: "/a/b" gives "/a", "/x" gives "/" because
// cutting at slash 0 would leave an empty string, and a bare "x" gives ".".
std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Resolves symbolic links so the location names the real file. When realpath fails the path is
// handed back unchanged, so callers get a usable string either way.
std::string Canonical(const std::string& path) {
  char resolved[PATH_MAX];
  return realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : path;
}

// Whole reads at an offset; a file that ends early answers kErrEndOfFile.
// Forks stay below kMaxForkSize, so a count fits the native read.
OSErr ReadAt(int fd, uint8_t* buffer, uint64_t count, uint64_t offset) {
  return NativeFileReadAt(fd, int64_t(offset), buffer, int32_t(count), nullptr);
}

// write may accept fewer bytes than asked, so the loop advances by what was taken until nothing is
// left. An interrupted call is retried from the same place.
OSErr WriteAll(int fd, const uint8_t* buffer, size_t count) {
  while (count > 0) {
    ssize_t put = write(fd, buffer, count);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return StatusFromErrno(errno);
    buffer += put;
    count -= size_t(put);
  }
  return noErr;
}

// True with the fork's place when the file ends in the appended-fork trailer.
bool FindAppendedFork(const std::string& path, uint64_t* start, uint64_t* length) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info;
  uint8_t trailer[kAppendedForkTrailerSize];
  // The checks run in order and stop at the first failure. The size test must precede the read: on
  // a file shorter than the trailer the unsigned subtraction would wrap to a huge offset.
  bool found =
      fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
      uint64_t(info.st_size) >= kAppendedForkTrailerSize &&
      ReadAt(fd, trailer, sizeof trailer, uint64_t(info.st_size) - sizeof trailer) == noErr &&
      AppendedForkTrailerParse(trailer, uint64_t(info.st_size), start, length);
  close(fd);
  return found;
}

OSErr SyncFolder(const std::string& folder) {
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return StatusFromErrno(errno);
  OSErr status = fsync(fd) == 0 ? noErr : StatusFromErrno(errno);
  close(fd);
  return status;
}

}  // namespace

// An appended fork wins over a sidecar, which is looked for only when the file cannot be opened or
// does not end in a valid trailer.
OSErr ResourceForkLocate(const std::string& path, ResourceForkLocation* out) {
  uint64_t start = 0;
  uint64_t length = 0;
  if (FindAppendedFork(path, &start, &length)) {
    *out = {Canonical(path), start, length, true};
    return noErr;
  }
  char sidecar[kMaxNativePath];
  SidecarForkPath(path.c_str(), sidecar, sizeof sidecar);
  if (sidecar[0] == '\0') return kErrPathTooLong;
  struct stat info;
  if (stat(sidecar, &info) != 0) return StatusFromErrno(errno);
  // A folder or device that happens to bear the sidecar's name counts as no fork.
  if (!S_ISREG(info.st_mode)) return kErrFileNotFound;
  *out = {Canonical(sidecar), 0, uint64_t(info.st_size), false};
  return noErr;
}

OSErr ResourceForkRead(const ResourceForkLocation& where, std::vector<uint8_t>* out) {
  // Checked before the buffer is sized, so an oversized length neither allocates nor reaches the
  // narrowing cast in ReadAt.
  if (where.length > kMaxForkSize) return kErrMapRead;
  int fd = open(where.path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return StatusFromErrno(errno);
  std::vector<uint8_t> bytes(where.length);
  OSErr status = ReadAt(fd, bytes.data(), bytes.size(), where.start);
  close(fd);
  if (status == noErr) *out = std::move(bytes);
  return status;
}

// The folder matters as much as the file, because rename changes the folder's entries. A path that
// does not exist yet answers false.
bool ResourceForkReplaceable(const std::string& path) {
  return access(path.c_str(), W_OK) == 0 && access(FolderOf(path).c_str(), W_OK | X_OK) == 0;
}

OSErr ResourceForkWriteAtomic(const std::string& path, const std::vector<uint8_t>& bytes,
                              bool mustBeNew) {
  static std::atomic<unsigned> serial{0};
  std::string temporary;
  int fd = -1;
  do {
    // Process id and serial keep names apart between processes and threads: path "a" in process 41
    // may give "a.tmp41-0". A leftover of the same name fails with EEXIST and the next serial is
    // tried. Staying beside the target keeps the rename within one folder.
    temporary = path + ".tmp" + std::to_string(getpid()) + "-" + std::to_string(serial++);
    fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EEXIST);
  if (fd < 0) return StatusFromErrno(errno);

  OSErr status = WriteAll(fd, bytes.data(), bytes.size());
  struct stat old;
  // The rename puts a new file in the old one's place, so the old permission bits are carried over
  // first. With no old file the mode stays as open made it.
  if (status == noErr && !mustBeNew && stat(path.c_str(), &old) == 0 &&
      fchmod(fd, old.st_mode & 07777) != 0)
    status = StatusFromErrno(errno);
  // Data must reach the disk before the rename; otherwise a crash could leave the new name on a
  // file whose contents were never written.
  if (status == noErr && fsync(fd) != 0) status = StatusFromErrno(errno);
  if (close(fd) != 0 && status == noErr) status = StatusFromErrno(errno);
  if (status == noErr) {
    int renamed =
        mustBeNew ? renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE)
                  : rename(temporary.c_str(), path.c_str());
    if (renamed != 0) status = StatusFromErrno(errno);
  }
  if (status != noErr) {
    unlink(temporary.c_str());
    return status;
  }
  return SyncFolder(FolderOf(path));
}

// Only the last component of the path is kept, so "/opt/app/Game" maps to "Game.rsrc" in the
// program resources folder.
OSErr ResourceOverlayPath(const std::string& path, std::string* out) {
  char folder[kMaxNativePath];
  if (OSErr status = PlatformFolderPath(FolderKind::ProgramResources, folder, sizeof folder);
      status != noErr)
    return status;
  size_t slash = path.rfind('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  *out = std::string(folder) + "/" + name + ".rsrc";
  return noErr;
}
