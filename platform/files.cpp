// Files by file spec and native file calls over POSIX. What matters most:
// every failure comes back as a classic status (never success for a short
// read, never a silent replace on rename), and a file's resource fork, kept
// as the sidecar "<path>.rsrc", follows the file on rename and delete.
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/bytes.h"
#include "platform/layer.h"
#include "platform/status.h"

namespace {

constexpr const char* kTypeAttribute = "user.kestel.type";
constexpr const char* kCreatorAttribute = "user.kestel.creator";
constexpr const char* kSidecarSuffix = ".rsrc";
// Folders the program creates are never world-writable, whatever the umask.
constexpr mode_t kFolderMode = 0775;

// Whether a native path can be handed to the system at all.
OSErr CheckPath(const char* path) {
  if (path == nullptr) return kErrParam;
  return strnlen(path, kMaxNativePath) < size_t(kMaxNativePath) ? noErr : kErrPathTooLong;
}

OSErr LastStatus() { return StatusFromErrno(errno); }

// The process's umask as the kernel reports it: setting it to read it back
// would leave other threads' new files unprotected meanwhile. Without the
// report the strictest mask stands in.
mode_t CurrentUmask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.compare(0, 6, "Umask:") == 0) return mode_t(std::strtoul(line.c_str() + 6, nullptr, 8));
  }
  return 077;
}

// Copies `text` into a caller's buffer of `size` bytes, NUL included.
OSErr CopyOut(const std::string& text, char* out, int32_t size) {
  if (out == nullptr || size <= 0) return kErrParam;
  if (text.size() >= size_t(size)) return kErrPathTooLong;
  std::memcpy(out, text.c_str(), text.size() + 1);
  return noErr;
}

bool IsFolder(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The folder holding `path`, without a trailing '/' (the root stays "/").
std::string ParentFolder(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// A relative path is taken against the current directory, so every
// file spec the program holds names its file on its own.
OSErr AbsolutePath(const char* path, std::string* out) {
  if (path[0] == '/') {
    *out = path;
    return noErr;
  }
  char here[kMaxNativePath];
  if (getcwd(here, sizeof here) == nullptr) return LastStatus();
  *out = std::string(here) + (here[1] != '\0' ? "/" : "") + path;
  return noErr;
}

OSErr SpecFromPath(const char* path, FileSpec* out) {
  if (out == nullptr) return kErrParam;
  if (OSErr status = CheckPath(path); status != noErr) return status;
  if (path[0] == '\0') return kErrParam;  // an empty path names no file
  std::string full;
  if (OSErr status = AbsolutePath(path, &full); status != noErr) return status;
  if (full.size() > 255) return kErrPathTooLong;
  std::memset(out, 0, sizeof *out);
  out->name[0] = uint8_t(full.size());
  std::memcpy(out->name + 1, full.data(), full.size());
  return noErr;
}

OSType ReadCode(const char* path, const char* attribute) {
  uint8_t value[4];
  if (getxattr(path, attribute, value, sizeof value) != sizeof value) return 0;
  return ReadBE32(value);
}

// A file system without user attributes keeps no type: that is no error.
bool AttributesUnsupported(int error) { return error == ENOTSUP || error == EOPNOTSUPP; }

OSErr WriteCode(const char* path, const char* attribute, OSType code) {
  uint8_t value[4];
  WriteBE32(value, code);
  if (setxattr(path, attribute, value, sizeof value, 0) == 0) return noErr;
  return AttributesUnsupported(errno) ? noErr : LastStatus();
}

bool Exists(const char* path) {
  struct stat info;
  return lstat(path, &info) == 0;
}

// rename that fails with EEXIST instead of replacing. File systems without
// RENAME_NOREPLACE get link + unlink (atomic refusal too); folders there,
// which cannot be linked, fall back on a check before a plain rename.
int RenameNoReplace(const char* from, const char* to) {
  if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return -1;
  if (link(from, to) == 0) return unlink(from);
  if (errno != EPERM) return -1;
  if (Exists(to)) {
    errno = EEXIST;
    return -1;
  }
  return rename(from, to);
}

// Everything left of `from` goes to `to`.
OSErr CopyRest(int from, int to) {
  std::vector<uint8_t> buffer(64 * 1024);
  for (;;) {
    ssize_t got = read(from, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return LastStatus();
    if (got == 0) return noErr;
    for (ssize_t done = 0; done < got;) {
      ssize_t put = write(to, buffer.data() + done, size_t(got - done));
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) return put < 0 ? LastStatus() : kErrDiskFull;
      done += put;
    }
  }
}

// Errors of link() that only say this file or file system takes no more
// names, so a copy can stand in.
bool LinkUnsupported(int error) {
  return error == EPERM || error == EMLINK || error == ENOSYS || AttributesUnsupported(error);
}

std::string Sidecar(const char* path) { return std::string(path) + kSidecarSuffix; }

std::string HomeFolder() {
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') return home;
  const passwd* user = getpwuid(getuid());
  return user != nullptr && user->pw_dir != nullptr ? user->pw_dir : "/tmp";
}

std::string EnvOr(const char* name, const std::string& fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] != '\0' ? std::string(value) : fallback;
}

// XDG_DOCUMENTS_DIR from the environment or from user-dirs.dirs, where it
// reads XDG_DOCUMENTS_DIR="$HOME/Documents".
std::string UserDocumentsFolder() {
  std::string home = HomeFolder();
  if (const char* value = std::getenv("XDG_DOCUMENTS_DIR"); value != nullptr && value[0] != '\0') return value;
  std::ifstream dirs(EnvOr("XDG_CONFIG_HOME", home + "/.config") + "/user-dirs.dirs");
  const std::string key = "XDG_DOCUMENTS_DIR=";
  for (std::string line; std::getline(dirs, line);) {
    if (line.compare(0, key.size(), key) != 0) continue;
    std::string value = line.substr(key.size());
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    if (value.compare(0, 5, "$HOME") == 0) value = home + value.substr(5);
    if (!value.empty() && value[0] == '/') return value;
  }
  return home + "/Documents";
}

std::string FolderFor(FolderKind kind) {
  const char* kestelHome = std::getenv("KESTEL_HOME");
  bool haveHome = kestelHome != nullptr && kestelHome[0] != '\0';
  std::string home = HomeFolder();
  switch (kind) {
    case FolderKind::AllUsersDocuments:
    case FolderKind::AllUsersAppData:
      return haveHome ? kestelHome : EnvOr("XDG_DATA_HOME", home + "/.local/share");
    case FolderKind::UserDocuments:
      return haveHome ? std::string(kestelHome) + "/Documents" : UserDocumentsFolder();
    case FolderKind::Cache:
      return EnvOr("XDG_CACHE_HOME", home + "/.cache");
    case FolderKind::Temporary:
      return EnvOr("TMPDIR", "/tmp");
    case FolderKind::CommonProgramFiles:
      return haveHome ? std::string(kestelHome) + "/CommonFiles" : "/usr/local/lib";
    case FolderKind::ProgramResources:
      return (haveHome ? std::string(kestelHome) : EnvOr("XDG_DATA_HOME", home + "/.local/share")) + "/Resources";
  }
  return "/tmp";
}

}  // namespace

OSErr StatusFromErrno(int error) {
  switch (error) {
    case 0:
      return noErr;
    case ENOENT:
    case ENOTDIR:
      return kErrFileNotFound;
    case EACCES:
    case EPERM:
    case EBUSY:
    case ETXTBSY:
    case EWOULDBLOCK:
      return kErrPermission;
    case ENOSPC:
    case EDQUOT:
      return kErrDiskFull;
    case EEXIST:
      return kErrDuplicateFile;
    case ENAMETOOLONG:
      return kErrPathTooLong;
    default:
      return OSErr(error + kErrnoBase);
  }
}

// --- File specs -------------------------------------------------------

OSErr TbFileSpecMake(int16_t /*volume*/, int32_t /*folder*/, ConstStringPtr name, FileSpec* out) {
  if (!TbLayerStarted()) return kErrLayerNotStarted;
  if (name == nullptr) return kErrParam;
  char path[256];
  std::memcpy(path, name + 1, name[0]);
  path[name[0]] = '\0';
  return SpecFromPath(path, out);
}

OSErr TbPathToFileSpec(const char* path, FileSpec* out) {
  if (!TbLayerStarted()) return kErrLayerNotStarted;
  return SpecFromPath(path, out);
}

OSErr TbFileSpecToPath(const FileSpec* spec, char* buffer, int32_t size, int16_t flags) {
  if (!TbLayerStarted()) return kErrLayerNotStarted;
  if (spec == nullptr || buffer == nullptr || size <= 0) return kErrParam;
  if (spec->name[0] == 0) return kErrFileNotFound;
  std::string path = SpecPath(spec);
  // The folder of a folder file spec is that folder itself.
  if ((flags & 2) != 0 && !IsFolder(path)) path = ParentFolder(path);
  while ((flags & 2) != 0 && path.size() > 1 && path.back() == '/') path.pop_back();
  return CopyOut(path, buffer, size);
}

OSErr TbFileCreate(const FileSpec* spec, OSType creator, OSType type) {
  if (!TbLayerStarted()) return kErrLayerNotStarted;
  if (spec == nullptr) return kErrParam;
  if (spec->name[0] == 0) return kErrFileNotFound;
  std::string path = SpecPath(spec);
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return LastStatus();
  close(fd);
  return FileSetTypeCreator(path.c_str(), type, creator);
}

OSErr TbFileDelete(const FileSpec* spec) {
  if (!TbLayerStarted()) return kErrLayerNotStarted;
  if (spec == nullptr) return kErrParam;
  if (spec->name[0] == 0) return kErrFileNotFound;
  return NativeFileDelete(SpecPath(spec).c_str());
}

OSErr TbFileInfoGet(const FileSpec* spec, FileInfo* out) {
  if (!TbLayerStarted()) return kErrLayerNotStarted;
  if (spec == nullptr || out == nullptr) return kErrParam;
  if (spec->name[0] == 0) return kErrFileNotFound;
  std::string path = SpecPath(spec);
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return LastStatus();
  out->type = ReadCode(path.c_str(), kTypeAttribute);
  out->creator = ReadCode(path.c_str(), kCreatorAttribute);
  out->size = int64_t(info.st_size);
  out->modified = int64_t(info.st_mtim.tv_sec);
  struct statx birth;
  const bool born = statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME, &birth) == 0 && (birth.stx_mask & STATX_BTIME) != 0;
  out->created = born ? int64_t(birth.stx_btime.tv_sec) : 0;
  out->folder = S_ISDIR(info.st_mode);
  out->permissions = uint32_t(info.st_mode & 0777);
  out->group = uint32_t(info.st_gid);
  return noErr;
}

OSErr FileSetTypeCreator(const char* path, OSType type, OSType creator) {
  if (path == nullptr) return kErrParam;
  if (OSErr status = WriteCode(path, kTypeAttribute, type); status != noErr) return status;
  return WriteCode(path, kCreatorAttribute, creator);
}

// --- Native files ---------------------------------------------------------

namespace {

// A new file gets `mode` less the umask.
OSErr OpenWithMode(const char* path, FileAccess access, FileShare share, FileDisposition disposition, mode_t mode,
                   NativeFile* out) {
  if (out == nullptr) return kErrParam;
  *out = kNoNativeFile;
  if (OSErr status = CheckPath(path); status != noErr) return status;
  int flags = O_CLOEXEC;
  switch (access) {
    case FileAccess::Read: flags |= O_RDONLY; break;
    case FileAccess::Write: flags |= O_WRONLY; break;
    case FileAccess::ReadWrite: flags |= O_RDWR; break;
  }
  switch (disposition) {
    case FileDisposition::OpenExisting: break;
    case FileDisposition::CreateNew: flags |= O_CREAT | O_EXCL; break;
    // Truncation waits until the share lock is held, so a file that another
    // open holds without sharing keeps its contents.
    case FileDisposition::CreateAlways:
    case FileDisposition::OpenAlways: flags |= O_CREAT; break;
  }
  // Opening a pipe waits for its other end, and reading a pipe or a device
  // never ends: the open does not wait, and what it found is looked at
  // before anything is read.
  int fd = open(path, flags | O_NONBLOCK, mode);
  if (fd < 0) {
    const int error = errno;
    struct stat named;
    if (error == ENXIO && stat(path, &named) == 0 && !S_ISREG(named.st_mode)) return kErrNotRegularFile;
    return StatusFromErrno(error);
  }
  struct stat info;
  if (fstat(fd, &info) != 0) {
    OSErr status = LastStatus();
    close(fd);
    return status;
  }
  // Folders are no files: reading one would only fail later.
  if (S_ISDIR(info.st_mode)) {
    close(fd);
    return StatusFromErrno(EISDIR);
  }
  // Only regular files are read; a device stays writable (a disk-full
  // device, say), a pipe or socket never is.
  const bool device = S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode);
  if (!S_ISREG(info.st_mode) && (access != FileAccess::Write || !device)) {
    close(fd);
    return kErrNotRegularFile;
  }
  if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    OSErr status = LastStatus();
    close(fd);
    return status;
  }
  int lock = (share == FileShare::None ? LOCK_EX : LOCK_SH) | LOCK_NB;
  if (flock(fd, lock) != 0 ||
      (disposition == FileDisposition::CreateAlways && S_ISREG(info.st_mode) && ftruncate(fd, 0) != 0)) {
    OSErr status = LastStatus();
    close(fd);
    return status;
  }
  *out = fd;
  return noErr;
}

// Gives the file to the group where the user may (a member of it, or the
// superuser); otherwise it stays in the user's group, as a copy made by
// hand would, and that is no failure.
void GiveGroup(int fd, gid_t group) {
  if (fchown(fd, uid_t(-1), group) != 0) errno = 0;
}

}  // namespace

OSErr NativeFileOpen(const char* path, FileAccess access, FileShare share, FileDisposition disposition,
                     NativeFile* out) {
  return OpenWithMode(path, access, share, disposition, 0666, out);
}

OSErr NativeFileCreateWithPermissions(const char* path, uint32_t permissions, NativeFile* out, int64_t group) {
  const mode_t mode = mode_t(permissions & 0777);
  OSErr status = OpenWithMode(path, FileAccess::ReadWrite, FileShare::Read, FileDisposition::CreateNew, mode, out);
  if (status != noErr) return status;
  // Still empty, the file may change hands.
  if (group >= 0) GiveGroup(*out, gid_t(group));
  // The umask may have taken bits away, never added any. A file system
  // without permission bits has none to keep.
  if (fchmod(*out, mode) != 0 && errno != EPERM && !AttributesUnsupported(errno)) {
    status = LastStatus();
    close(*out);
    unlink(path);
    *out = kNoNativeFile;
  }
  return status;
}

namespace {
// Reads until `count` bytes arrived, the file ended or an error came: at the
// file's position, or at `offset` (0 or more) without moving the position.
OSErr ReadWhole(NativeFile file, int64_t offset, void* buffer, int32_t count, int32_t* got) {
  if (got != nullptr) *got = 0;
  if (buffer == nullptr || count < 0) return kErrParam;
  auto* bytes = static_cast<uint8_t*>(buffer);
  int32_t done = 0;
  OSErr status = noErr;
  while (done < count) {
    ssize_t n = offset < 0 ? read(file, bytes + done, size_t(count - done))
                           : pread(file, bytes + done, size_t(count - done), off_t(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      status = LastStatus();
      break;
    }
    if (n == 0) {
      status = kErrEndOfFile;
      break;
    }
    done += int32_t(n);
  }
  // No caller may see stale bytes past what the file delivered.
  std::memset(bytes + done, 0, size_t(count - done));
  if (got != nullptr) *got = done;
  return status;
}
}  // namespace

OSErr NativeFileRead(NativeFile file, void* buffer, int32_t count, int32_t* got) {
  return ReadWhole(file, -1, buffer, count, got);
}

OSErr NativeFileReadAt(NativeFile file, int64_t offset, void* buffer, int32_t count, int32_t* got) {
  // Reading nothing succeeds even into no buffer: an empty block read whole
  // hands over the null address of an empty vector.
  if (offset < 0 || count == 0) {
    if (got != nullptr) *got = 0;
    return offset < 0 ? kErrPosition : noErr;
  }
  return ReadWhole(file, offset, buffer, count, got);
}

namespace {

// Writes the whole buffer, at the file's position or (offset 0 or more) at
// `offset` without moving the position.
OSErr WriteWhole(NativeFile file, int64_t offset, const void* buffer, int32_t count, int32_t* written) {
  if (written != nullptr) *written = 0;
  if (buffer == nullptr || count < 0) return kErrParam;
  const auto* bytes = static_cast<const uint8_t*>(buffer);
  int32_t done = 0;
  OSErr status = noErr;
  while (done < count) {
    ssize_t n = offset < 0 ? write(file, bytes + done, size_t(count - done))
                           : pwrite(file, bytes + done, size_t(count - done), off_t(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      status = n < 0 ? LastStatus() : kErrDiskFull;
      break;
    }
    done += int32_t(n);
  }
  if (written != nullptr) *written = done;
  return status;
}

}  // namespace

OSErr NativeFileWrite(NativeFile file, const void* buffer, int32_t count, int32_t* written) {
  return WriteWhole(file, -1, buffer, count, written);
}

OSErr NativeFileWriteAll(NativeFile file, const void* buffer, int64_t count) {
  if (buffer == nullptr || count < 0) return kErrParam;
  const auto* bytes = static_cast<const uint8_t*>(buffer);
  while (count > 0) {
    const int32_t part = count > INT32_MAX ? INT32_MAX : int32_t(count);
    if (const OSErr status = WriteWhole(file, -1, bytes, part, nullptr); status != noErr) return status;
    bytes += part;
    count -= part;
  }
  return noErr;
}

OSErr NativeFileWriteAt(NativeFile file, int64_t offset, const void* buffer, int32_t count, int32_t* written) {
  if (offset < 0) {
    if (written != nullptr) *written = 0;
    return kErrPosition;
  }
  return WriteWhole(file, offset, buffer, count, written);
}

OSErr NativeFilePreallocate(NativeFile file, int64_t size) {
  if (size < 0) return kErrParam;
  if (size == 0) return noErr;
  const int error = posix_fallocate(file, 0, off_t(size));
  return error == 0 ? noErr : StatusFromErrno(error);
}

OSErr NativeFileSeek(NativeFile file, int64_t offset, int whence, int64_t* position) {
  off_t at = lseek(file, off_t(offset), whence);
  if (at < 0) return LastStatus();
  if (position != nullptr) *position = int64_t(at);
  return noErr;
}

OSErr NativeFileSize(NativeFile file, int64_t* size) {
  if (size == nullptr) return kErrParam;
  struct stat info;
  if (fstat(file, &info) != 0) return LastStatus();
  *size = int64_t(info.st_size);
  return noErr;
}

OSErr NativeFileSetSize(NativeFile file, int64_t size) {
  if (size < 0) return kErrParam;
  return ftruncate(file, off_t(size)) == 0 ? noErr : LastStatus();
}

OSErr NativeFileFlush(NativeFile file) {
  if (fsync(file) != 0 && errno != EINVAL) return LastStatus();
  // The folder entry must reach the disk too, or a new file may vanish.
  char link[64];
  char path[kMaxNativePath];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", int(file));
  ssize_t n = readlink(link, path, sizeof path - 1);
  if (n <= 0 || path[0] != '/') return noErr;  // not a file in a folder
  path[n] = '\0';
  int folder = open(ParentFolder(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return noErr;  // the file was deleted meanwhile
  OSErr status = fsync(folder) == 0 || errno == EINVAL ? noErr : LastStatus();
  close(folder);
  return status;
}

OSErr NativeFileClose(NativeFile file) { return close(file) == 0 ? noErr : LastStatus(); }

OSErr NativeFileRename(const char* from, const char* to) {
  if (OSErr status = CheckPath(from); status != noErr) return status;
  if (OSErr status = CheckPath(to); status != noErr) return status;
  std::string fromFork = Sidecar(from);
  std::string toFork = Sidecar(to);
  bool hasFork = Exists(fromFork.c_str());
  // Refuse before moving anything, so the file never parts from its fork.
  if (hasFork && Exists(toFork.c_str())) return kErrDuplicateFile;
  if (RenameNoReplace(from, to) != 0) return LastStatus();
  if (hasFork && RenameNoReplace(fromFork.c_str(), toFork.c_str()) != 0) {
    OSErr status = LastStatus();
    RenameNoReplace(to, from);
    return status;
  }
  return noErr;
}

OSErr NativeFileReplace(const char* from, const char* to) {
  if (OSErr status = CheckPath(from); status != noErr) return status;
  if (OSErr status = CheckPath(to); status != noErr) return status;
  if (rename(from, to) != 0) return LastStatus();
  return noErr;
}

OSErr NativeFileLinkOrCopy(const char* from, const char* to) {
  if (OSErr status = CheckPath(from); status != noErr) return status;
  if (OSErr status = CheckPath(to); status != noErr) return status;
  if (link(from, to) == 0) return noErr;
  if (!LinkUnsupported(errno)) return LastStatus();
  return NativeFileCopy(from, to);
}

OSErr NativeFileCopy(const char* from, const char* to) {
  if (OSErr status = CheckPath(from); status != noErr) return status;
  if (OSErr status = CheckPath(to); status != noErr) return status;
  int source = open(from, O_RDONLY | O_CLOEXEC);
  if (source < 0) return LastStatus();
  struct stat info;
  OSErr status = fstat(source, &info) == 0 ? noErr : LastStatus();
  if (status == noErr && !S_ISREG(info.st_mode)) status = StatusFromErrno(S_ISDIR(info.st_mode) ? EISDIR : EINVAL);
  if (status != noErr) {
    close(source);
    return status;
  }
  // Owner-only until complete: a copy of a private file is never readable
  // by others, not even for a moment.
  int copy = open(to, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (copy < 0) {
    status = LastStatus();
    close(source);
    return status;
  }
  status = CopyRest(source, copy);
  // The copy keeps the group where the user may give it, as it keeps the bits.
  if (status == noErr) GiveGroup(copy, info.st_gid);
  if (status == noErr && fchmod(copy, info.st_mode & 0777) != 0) status = LastStatus();
  if (status == noErr && fsync(copy) != 0) status = LastStatus();
  if (close(copy) != 0 && status == noErr) status = LastStatus();
  close(source);
  if (status == noErr) {
    OSType type = ReadCode(from, kTypeAttribute);
    OSType creator = ReadCode(from, kCreatorAttribute);
    if (type != 0 || creator != 0) status = FileSetTypeCreator(to, type, creator);
  }
  if (status != noErr) unlink(to);
  return status;
}

OSErr NativeFileDelete(const char* path) {
  if (OSErr status = CheckPath(path); status != noErr) return status;
  if (unlink(path) != 0) {
    if (errno != EISDIR || rmdir(path) != 0) return LastStatus();
  }
  std::string fork = Sidecar(path);
  if (unlink(fork.c_str()) != 0 && errno != ENOENT) return LastStatus();
  return noErr;
}

OSErr NativeFileDeleteUnused(const char* path) {
  if (OSErr status = CheckPath(path); status != noErr) return status;
  int fd = open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return LastStatus();
  struct stat held;
  struct stat named;
  OSErr status = fstat(fd, &held) == 0 ? noErr : LastStatus();
  if (status == noErr && !S_ISREG(held.st_mode)) status = StatusFromErrno(EINVAL);
  if (status == noErr && flock(fd, LOCK_EX | LOCK_NB) != 0) status = LastStatus();
  // Only the file that was found unused goes, never one that took its name since.
  if (status == noErr && lstat(path, &named) != 0) status = LastStatus();
  if (status == noErr && (named.st_dev != held.st_dev || named.st_ino != held.st_ino)) status = kErrFileNotFound;
  if (status == noErr && unlink(path) != 0) status = LastStatus();
  close(fd);
  return status;
}

OSErr NativeFileExists(const char* path) {
  if (OSErr status = CheckPath(path); status != noErr) return status;
  struct stat info;
  return stat(path, &info) == 0 ? noErr : LastStatus();
}

OSErr NativeFolderCreate(const char* path) {
  if (OSErr status = CheckPath(path); status != noErr) return status;
  if (path[0] == '\0') return kErrParam;
  std::string folder = path;
  for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    std::string step = folder.substr(0, slash);
    if (mkdir(step.c_str(), kFolderMode) != 0 && errno != EEXIST) return LastStatus();
    if (slash == std::string::npos) break;
  }
  return IsFolder(folder) ? noErr : kErrDuplicateFile;
}

OSErr NativeFolderSetDefaultMode(const char* path) {
  if (OSErr status = CheckPath(path); status != noErr) return status;
  if (!IsFolder(path)) return kErrFileNotFound;  // no folder of that name
  return chmod(path, kFolderMode & ~CurrentUmask()) == 0 ? noErr : LastStatus();
}

OSErr NativeFollowLinks(const char* path, std::string* out) {
  if (out == nullptr) return kErrParam;
  if (OSErr status = CheckPath(path); status != noErr) return status;
  constexpr int kMaxLinks = 40;  // the system's own limit
  std::string current = path;
  for (int links = 0; links <= kMaxLinks; ++links) {
    struct stat info;
    bool missing = lstat(current.c_str(), &info) != 0;
    if (missing && errno != ENOENT) return LastStatus();
    if (missing || !S_ISLNK(info.st_mode)) {
      *out = current;
      return noErr;
    }
    char content[kMaxNativePath];
    ssize_t length = readlink(current.c_str(), content, sizeof content);
    if (length <= 0) return length < 0 ? LastStatus() : kErrFileNotFound;
    if (size_t(length) >= sizeof content) return kErrPathTooLong;
    std::string next(content, size_t(length));
    if (next[0] != '/') {
      std::string folder = ParentFolder(current);
      next = (folder == "/" ? folder : folder + "/") + next;
    }
    if (OSErr status = CheckPath(next.c_str()); status != noErr) return status;
    current = next;
  }
  return StatusFromErrno(ELOOP);
}

OSErr NativeFolderList(const char* path, std::vector<std::string>* names) {
  if (names == nullptr) return kErrParam;
  names->clear();
  if (OSErr status = CheckPath(path); status != noErr) return status;
  DIR* folder = opendir(path);
  if (folder == nullptr) return LastStatus();
  OSErr status = noErr;
  for (;;) {
    errno = 0;
    const dirent* entry = readdir(folder);
    if (entry == nullptr) {
      if (errno != 0) status = LastStatus();
      break;
    }
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) names->push_back(entry->d_name);
  }
  closedir(folder);
  return status;
}

void SidecarForkPath(const char* path, char* out, int32_t size) {
  if (out == nullptr || size <= 0) return;
  out[0] = '\0';
  if (path == nullptr) return;
  if (CopyOut(Sidecar(path), out, size) != noErr) out[0] = '\0';
}

// --- Folders --------------------------------------------------------------

std::string PlatformFolderLocation(FolderKind kind) {
  std::string folder = FolderFor(kind);
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

OSErr PlatformFolderPath(FolderKind kind, char* out, int32_t size) {
  if (out == nullptr || size <= 0) return kErrParam;
  out[0] = '\0';
  const std::string folder = PlatformFolderLocation(kind);
  if (OSErr status = NativeFolderCreate(folder.c_str()); status != noErr) return status;
  return CopyOut(folder, out, size);
}

OSErr SettingsFolderPath(char* out, int32_t size) {
  char folder[kMaxNativePath];
  if (OSErr status = PlatformFolderPath(FolderKind::AllUsersAppData, folder, sizeof folder); status != noErr) {
    return status;
  }
  const std::string settings = std::string(folder) + "/DevuvaRuzirudeda";
  if (OSErr status = NativeFolderCreate(settings.c_str()); status != noErr) return status;
  return CopyOut(settings, out, size);
}
