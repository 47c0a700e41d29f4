// Files by file spec over POSIX, and the native file calls the file layer
// is built on. Every call answers a classic status: errno maps through
// StatusFromErrno. Share modes are flock locks; rename never replaces;
// flushing a file also flushes its folder.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/types.h"

constexpr int kMaxNativePath = 4096;

OSErr StatusFromErrno(int error);  // ENOENT → -43, EACCES → -61, ENOSPC → -34, ...

// --- File specs -------------------------------------------------------
// A spec holds its whole path as a length-prefixed string.
inline std::string SpecPath(const FileSpec* spec) {
  return std::string(reinterpret_cast<const char*>(spec->name + 1), spec->name[0]);
}
// The file's own name: the path's last component.
inline std::string SpecFileName(const FileSpec* spec) {
  const std::string path = SpecPath(spec);
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}
OSErr TbFileSpecMake(int16_t volume, int32_t folder, ConstStringPtr name, FileSpec* out);
OSErr TbPathToFileSpec(const char* path, FileSpec* out);  // -2110 past 255 bytes
// flags 0: the full path; 2: the folder holding the file (ends without '/').
OSErr TbFileSpecToPath(const FileSpec* spec, char* buffer, int32_t size, int16_t flags);
OSErr TbFileCreate(const FileSpec* spec, OSType creator, OSType type);  // -48 when it exists
OSErr TbFileDelete(const FileSpec* spec);  // also deletes the sidecar resource fork

struct FileInfo {
  OSType type;
  OSType creator;
  int64_t size;
  int64_t modified;  // seconds since 1970
  int64_t created;   // seconds since 1970; 0 where the file system keeps no birth time
  bool folder;
  uint32_t permissions;  // the owner's, group's and others' bits, of 0777
  uint32_t group;        // the id of the group the file belongs to
};
OSErr TbFileInfoGet(const FileSpec* spec, FileInfo* out);  // symbolic links followed
OSErr FileSetTypeCreator(const char* path, OSType type, OSType creator);

// --- Native files ---------------------------------------------------------
using NativeFile = int32_t;  // -1 is none
constexpr NativeFile kNoNativeFile = -1;

enum class FileAccess : uint8_t { Read, Write, ReadWrite };
enum class FileShare : uint8_t { None, Read, ReadWrite };  // what others may do
enum class FileDisposition : uint8_t { OpenExisting, CreateNew, CreateAlways, OpenAlways };

OSErr NativeFileOpen(const char* path, FileAccess access, FileShare share,
                     FileDisposition disposition, NativeFile* out);
// Creates the new file `path` (-48 when it exists) for reading and writing,
// others may read, with the permission bits `permissions` (of 0777) from
// its first moment, whatever the umask: it is never more open than asked,
// not even while empty. It belongs to `group` where the user may give it
// that group (a member of it), else (and for -1) to the user's.
OSErr NativeFileCreateWithPermissions(const char* path, uint32_t permissions, NativeFile* out,
                                      int64_t group = -1);
// A read that delivers fewer bytes than asked answers kErrEndOfFile and
// zero-fills the rest of the buffer.
OSErr NativeFileRead(NativeFile file, void* buffer, int32_t count, int32_t* got);
// Reads at an offset from the start without using or moving the file's
// position, so readers on other threads never disturb each other.
OSErr NativeFileReadAt(NativeFile file, int64_t offset, void* buffer, int32_t count, int32_t* got);
OSErr NativeFileWrite(NativeFile file, const void* buffer, int32_t count, int32_t* written);
// The whole buffer, of any size, at the file's position: noErr only when
// every byte was written (a full disk answers kErrDiskFull).
OSErr NativeFileWriteAll(NativeFile file, const void* buffer, int64_t count);
// The whole buffer at `offset`, leaving the file's position alone (pwrite):
// a writer on another thread never moves a reader's position.
OSErr NativeFileWriteAt(NativeFile file, int64_t offset, const void* buffer, int32_t count, int32_t* written);
// Reserves the file's blocks up to `size` bytes (posix_fallocate), so that
// later writes inside it never grow the file; a file system that cannot
// reserve answers its status and the file keeps its size.
OSErr NativeFilePreallocate(NativeFile file, int64_t size);
OSErr NativeFileSeek(NativeFile file, int64_t offset, int whence, int64_t* position);
OSErr NativeFileSize(NativeFile file, int64_t* size);
OSErr NativeFileSetSize(NativeFile file, int64_t size);
OSErr NativeFileFlush(NativeFile file);  // fsync of the file and of its folder
OSErr NativeFileClose(NativeFile file);
OSErr NativeFileRename(const char* from, const char* to);  // -48 when `to` exists
// Puts `from` in place of `to` in one step (a reader sees the old file or the
// new one, never neither): the last move of a write-to-temporary save.
OSErr NativeFileReplace(const char* from, const char* to);
// Gives the regular file `from` the second name `to` (a hard link), or, on a
// file system or file that takes no more links, makes `to` a complete,
// flushed copy with the same permission bits and type. Never replaces `to`
// (-48); on failure nothing is left under `to`.
OSErr NativeFileLinkOrCopy(const char* from, const char* to);
// The copy that NativeFileLinkOrCopy falls back on.
OSErr NativeFileCopy(const char* from, const char* to);
OSErr NativeFileDelete(const char* path);
// Deletes the regular file `path` only while no open file holds a share lock
// on it: -61 and nothing deleted when one does (its owner is still at
// work), -43 when it is gone, another status for anything but a file.
OSErr NativeFileDeleteUnused(const char* path);
OSErr NativeFileExists(const char* path);  // 0 when it exists, else -43 or a status
OSErr NativeFolderCreate(const char* path);  // parents too; 0 when it exists
// Gives the existing folder `path` the permissions a folder made now gets:
// 0775 less the umask, never writable by others.
OSErr NativeFolderSetDefaultMode(const char* path);
// The path of what `path` finally names: while it names a symbolic link the
// link's content takes its place (a relative one taken from the link's
// folder). A path to nothing, a dangling link's content too, answers
// itself; a chain of more than 40 links answers the status of ELOOP.
OSErr NativeFollowLinks(const char* path, std::string* out);
// The names in a folder, "." and ".." left out, in no particular order.
OSErr NativeFolderList(const char* path, std::vector<std::string>* names);

// The path of the resource fork of `path`: "<path>.rsrc".
void SidecarForkPath(const char* path, char* out, int32_t size);

// --- Folders --------------------------------------------------------------
enum class FolderKind : uint8_t {
  AllUsersDocuments,   // $KESTEL_HOME, else $XDG_DATA_HOME or ~/.local/share
  AllUsersAppData,     // the same
  UserDocuments,       // $KESTEL_HOME/Documents, else XDG_DOCUMENTS_DIR
  Cache,               // $XDG_CACHE_HOME or ~/.cache
  Temporary,           // $TMPDIR or /tmp
  CommonProgramFiles,  // $KESTEL_HOME/CommonFiles, else /usr/local/lib
  ProgramResources,    // $KESTEL_HOME/Resources: the writable overlay folder
};
// The folder's path without a trailing '/'; created when missing (default umask).
OSErr PlatformFolderPath(FolderKind kind, char* out, int32_t size);
// The folder's path without a trailing '/', for looking in: never created.
std::string PlatformFolderLocation(FolderKind kind);
// The program's settings folder "DevuvaRuzirudeda" of the all-users
// app-data folder, where the registry store, the preferences and the device
// names live; created when missing.
OSErr SettingsFolderPath(char* out, int32_t size);
