// Files by file spec and native file calls: statuses from errno, share
// locks, short reads, no-replace renames with their sidecar forks, second
// names and copies, permission bits, symbolic links, type and creator
// attributes, folders.
#include "platform/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>

#include "platform/layer.h"
#include "platform/status.h"
#include "tests/support/test_env.h"

namespace {

// Opening for output empties a file that already exists, in place, so its inode, mode and
// attributes stay. The stream is a temporary that closes at the end of the statement, so the bytes
// can be read back on the next line.
void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// A file that cannot be opened gives an empty string, just as an empty file does, so tests that
// mean absence ask Exists instead.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// access follows symbolic links, so a link whose target is gone counts as absent. F_OK asks only
// for presence, whatever the permission bits say.
bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// The path need not exist: specs of missing files are made here too. The check is an EXPECT
// because a gtest ASSERT returns void and cannot stand in a function that returns a value.
FileSpec SpecOf(const std::string& path) {
  FileSpec spec;
  EXPECT_EQ(TbPathToFileSpec(path.c_str(), &spec), noErr);
  return spec;
}

// Several errors share one status, so a caller cannot get the errno back from it. The positive
// statuses are 500 plus the Linux errno: EIO is 5 and gives 505, EISDIR 21 gives 521, EINVAL 22
// gives 522.
TEST(StatusFromErrno, MapsTheTable) {
  struct Case {
    int error;
    OSErr status;
  } cases[] = {
      {ENOENT, -43}, {ENOTDIR, -43}, {EACCES, -61}, {EPERM, -61},   {EBUSY, -61},      {ETXTBSY, -61},
      {EWOULDBLOCK, -61}, {ENOSPC, -34}, {EDQUOT, -34}, {EEXIST, -48}, {ENAMETOOLONG, -2110}, {EIO, 505},
      {EISDIR, 521}, {EINVAL, 522}, {0, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(StatusFromErrno(c.error), c.status) << "errno " << c.error;
}

TEST(NativeFile, WritesReadsSeeksAndSizes) {
  std::string path = MakeTestFolder("rw") + "/data.bin";
  NativeFile file;
  ASSERT_EQ(NativeFileOpen(path.c_str(), FileAccess::ReadWrite, FileShare::Read, FileDisposition::CreateNew, &file),
            noErr);
  int32_t written = 0;
  ASSERT_EQ(NativeFileWrite(file, "abcdefgh", 8, &written), noErr);
  EXPECT_EQ(written, 8);
  int64_t size = 0;
  EXPECT_EQ(NativeFileSize(file, &size), noErr);
  EXPECT_EQ(size, 8);
  int64_t position = -1;
  // The write left the position at 8, the end of the file, where a read would deliver nothing.
  // From 2, four bytes of abcdefgh are cdef.
  EXPECT_EQ(NativeFileSeek(file, 2, SEEK_SET, &position), noErr);
  EXPECT_EQ(position, 2);
  char buffer[4];
  int32_t got = 0;
  EXPECT_EQ(NativeFileRead(file, buffer, 4, &got), noErr);
  EXPECT_EQ(got, 4);
  EXPECT_EQ(std::string(buffer, 4), "cdef");
  // Cutting to 3 bytes keeps the front of the file, so abc is what the separate stream reads after
  // the close.
  EXPECT_EQ(NativeFileSetSize(file, 3), noErr);
  EXPECT_EQ(NativeFileSize(file, &size), noErr);
  EXPECT_EQ(size, 3);
  EXPECT_EQ(NativeFileFlush(file), noErr);
  EXPECT_EQ(NativeFileClose(file), noErr);
  EXPECT_EQ(ReadText(path), "abc");
  // CreateNew never opens what exists.
  EXPECT_EQ(NativeFileOpen(path.c_str(), FileAccess::Write, FileShare::Read, FileDisposition::CreateNew, &file), -48);
  // A refused open stores kNoNativeFile over the old handle, which was closed above but still
  // stood in the variable. Callers can therefore test the handle as well as the status.
  EXPECT_EQ(file, kNoNativeFile);
}

// Writes at an offset leave the position where it was; a reservation
// makes the file that long, and later writes inside it keep that size.
TEST(NativeFile, WritesAtOffsetsAndReservations) {
  std::string path = MakeTestFolder("at") + "/data.bin";
  NativeFile file;
  ASSERT_EQ(NativeFileOpen(path.c_str(), FileAccess::ReadWrite, FileShare::Read, FileDisposition::CreateNew, &file),
            noErr);
  ASSERT_EQ(NativeFilePreallocate(file, 4096), noErr);
  int64_t size = 0;
  EXPECT_EQ(NativeFileSize(file, &size), noErr);
  EXPECT_EQ(size, 4096);
  int32_t written = 0;
  // The reservation changed the size but not the position, so this plain write still lands at byte
  // 0, as the bytes read back at the end show.
  ASSERT_EQ(NativeFileWrite(file, "ab", 2, &written), noErr);
  ASSERT_EQ(NativeFileWriteAt(file, 100, "xyz", 3, &written), noErr);
  EXPECT_EQ(written, 3);
  int64_t position = -1;
  // Seeking by 0 from the current position reports it without moving it. It is 2 because the plain
  // write advanced by two bytes and the write at 100 did not count.
  EXPECT_EQ(NativeFileSeek(file, 0, SEEK_CUR, &position), noErr);
  EXPECT_EQ(position, 2);
  EXPECT_EQ(NativeFileSize(file, &size), noErr);
  EXPECT_EQ(size, 4096);
  // A negative offset and a negative reservation are refused with different statuses: the first is
  // a position error, the second a parameter error.
  EXPECT_EQ(NativeFileWriteAt(file, -1, "x", 1, &written), kErrPosition);
  EXPECT_EQ(NativeFilePreallocate(file, -1), kErrParam);
  EXPECT_EQ(NativeFileClose(file), noErr);
  const std::string bytes = ReadText(path);
  EXPECT_EQ(bytes.substr(0, 2), "ab");
  EXPECT_EQ(bytes.substr(100, 3), "xyz");
}

TEST(NativeFile, ShortReadIsEndOfFileWithZeroFilledTail) {
  std::string path = MakeTestFolder("short") + "/three.bin";
  WriteText(path, "xyz");
  NativeFile file;
  ASSERT_EQ(NativeFileOpen(path.c_str(), FileAccess::Read, FileShare::Read, FileDisposition::OpenExisting, &file),
            noErr);
  uint8_t buffer[8];
  // The fill is a nonzero pattern so that zeros found later must have been put there by the read
  // and cannot be left over.
  std::memset(buffer, 0xAA, sizeof buffer);
  int32_t got = -1;
  // Eight bytes are asked for and three exist, so the call delivers 3, clears the other 5 and
  // answers end of file. The count is valid although the status is an error, so a caller must look
  // at both.
  EXPECT_EQ(NativeFileRead(file, buffer, 8, &got), kErrEndOfFile);
  EXPECT_EQ(got, 3);
  EXPECT_EQ(std::memcmp(buffer, "xyz", 3), 0);
  for (int i = 3; i < 8; ++i) EXPECT_EQ(buffer[i], 0) << "byte " << i;
  // At the end: nothing delivered is -39 too; asking for nothing is fine.
  EXPECT_EQ(NativeFileRead(file, buffer, 4, &got), kErrEndOfFile);
  EXPECT_EQ(got, 0);
  EXPECT_EQ(NativeFileRead(file, buffer, 0, &got), noErr);
  NativeFileClose(file);
}

TEST(NativeFile, ReadsAtAnOffsetLeaveThePositionAlone) {
  std::string path = MakeTestFolder("read_at") + "/digits.bin";
  WriteText(path, "0123456789");
  NativeFile file;
  ASSERT_EQ(NativeFileOpen(path.c_str(), FileAccess::Read, FileShare::Read, FileDisposition::OpenExisting, &file),
            noErr);
  int64_t position = 0;
  ASSERT_EQ(NativeFileSeek(file, 2, SEEK_SET, &position), noErr);
  uint8_t buffer[6];
  int32_t got = -1;
  // Offset 6 of 0123456789 with a count of 3 covers bytes 6 to 8, which are 678. The seek to 2
  // plays no part here.
  EXPECT_EQ(NativeFileReadAt(file, 6, buffer, 3, &got), noErr);
  EXPECT_EQ(got, 3);
  EXPECT_EQ(std::memcmp(buffer, "678", 3), 0);
  // Past the end: what is there, the rest zero-filled, -39.
  std::memset(buffer, 0xAA, sizeof buffer);
  // Ten bytes less an offset of 8 leaves two, 8 and 9, and the other four of the six asked for
  // come back as zeros.
  EXPECT_EQ(NativeFileReadAt(file, 8, buffer, 6, &got), kErrEndOfFile);
  EXPECT_EQ(got, 2);
  EXPECT_EQ(std::memcmp(buffer, "89\0\0\0\0", 6), 0);
  EXPECT_EQ(NativeFileReadAt(file, -1, buffer, 1, &got), kErrPosition);
  // A null buffer is accepted when the count is 0.
  EXPECT_EQ(NativeFileReadAt(file, 0, nullptr, 0, &got), noErr);
  // The position is where the seek left it.
  EXPECT_EQ(NativeFileRead(file, buffer, 2, &got), noErr);
  EXPECT_EQ(std::memcmp(buffer, "23", 2), 0);
  NativeFileClose(file);
}

TEST(NativeFile, MissingFileIsNotFound) {
  std::string path = MakeTestFolder("missing") + "/nothing";
  NativeFile file;
  EXPECT_EQ(NativeFileOpen(path.c_str(), FileAccess::Read, FileShare::Read, FileDisposition::OpenExisting, &file),
            kErrFileNotFound);
  // Here the parent is missing as well, and the caller gets the same status as for a missing last
  // name.
  EXPECT_EQ(NativeFileOpen((path + "/below").c_str(), FileAccess::Read, FileShare::Read,
                           FileDisposition::OpenExisting, &file),
            kErrFileNotFound);
  EXPECT_EQ(NativeFileExists(path.c_str()), kErrFileNotFound);
  EXPECT_EQ(NativeFileDelete(path.c_str()), kErrFileNotFound);
  // Making a spec does not look for the file. Only the calls that use the spec afterwards report
  // that nothing is there.
  FileSpec spec = SpecOf(path);
  FileInfo info;
  EXPECT_EQ(TbFileInfoGet(&spec, &info), kErrFileNotFound);
  EXPECT_EQ(TbFileDelete(&spec), kErrFileNotFound);
}

// A file made now reads as made and changed now: the birth time where the
// file system keeps one (0 where it does not), never after the last change.
TEST(NativeFile, InfoGivesTheTimesAFileWasMadeAndChanged) {
  const std::string path = MakeTestFolder("times") + "/made.bin";
  // A file left by an earlier run would only be emptied by WriteText and would keep its old birth
  // time, which would then fall before the lower bound.
  std::remove(path.c_str());
  const int64_t before = int64_t(time(nullptr));
  WriteText(path, "made");
  const int64_t after = int64_t(time(nullptr));
  FileSpec spec = SpecOf(path);
  FileInfo info{};
  ASSERT_EQ(TbFileInfoGet(&spec, &info), noErr);
  // The bounds allow a second either way, because the file system's clock and time() need not tick
  // over at the same moment.
  EXPECT_GE(info.modified, before - 1);
  EXPECT_LE(info.modified, after + 1);
  if (info.created != 0) {
    EXPECT_GE(info.created, before - 1);
    EXPECT_LE(info.created, info.modified);
  }
}

// FileShare::None conflicts with another holder in either order, while two sharing opens live
// together. The first handle is open for writing in every row, so FileShare::Read does not keep a
// reader away from a file that someone may write.
TEST(NativeFile, ShareModesAreLocks) {
  std::string path = MakeTestFolder("share") + "/held.bin";
  WriteText(path, "kept");
  struct Case {
    FileShare first;
    FileShare second;
    OSErr status;
  } cases[] = {
      {FileShare::None, FileShare::Read, kErrPermission},
      {FileShare::None, FileShare::None, kErrPermission},
      {FileShare::Read, FileShare::None, kErrPermission},
      {FileShare::Read, FileShare::Read, noErr},
      {FileShare::ReadWrite, FileShare::ReadWrite, noErr},
  };
  for (const Case& c : cases) {
    NativeFile first;
    NativeFile second;
    ASSERT_EQ(NativeFileOpen(path.c_str(), FileAccess::ReadWrite, c.first, FileDisposition::OpenExisting, &first),
              noErr);
    EXPECT_EQ(NativeFileOpen(path.c_str(), FileAccess::Read, c.second, FileDisposition::OpenExisting, &second),
              c.status);
    // The variable starts uninitialised, so this test relies on a refused open having stored
    // kNoNativeFile. Both handles must be closed before the next row, or their locks would decide
    // its result.
    if (second != kNoNativeFile) NativeFileClose(second);
    NativeFileClose(first);
  }
  // A refused CreateAlways leaves the held file's contents alone.
  NativeFile holder;
  NativeFile other;
  ASSERT_EQ(NativeFileOpen(path.c_str(), FileAccess::Read, FileShare::None, FileDisposition::OpenExisting, &holder),
            noErr);
  // CreateAlways empties the file, so the emptying has to wait until the lock is granted. If the
  // open itself truncated, the holder's contents would be gone even though the caller was refused.
  EXPECT_EQ(NativeFileOpen(path.c_str(), FileAccess::Write, FileShare::None, FileDisposition::CreateAlways, &other),
            kErrPermission);
  NativeFileClose(holder);
  EXPECT_EQ(ReadText(path), "kept");
  // Once the holder has closed, the file opens again.
  ASSERT_EQ(NativeFileOpen(path.c_str(), FileAccess::Write, FileShare::None, FileDisposition::CreateAlways, &other),
            noErr);
  NativeFileClose(other);
  EXPECT_EQ(ReadText(path), "");
}

TEST(NativeFile, RenameNeverReplacesAndMovesTheSidecar) {
  std::string folder = MakeTestFolder("rename");
  std::string from = folder + "/song.ksd";
  std::string to = folder + "/renamed.ksd";
  WriteText(from, "song");
  // The sidecar fork is a separate file named by adding .rsrc to the whole name, so song.ksd has
  // song.ksd.rsrc beside it.
  WriteText(from + ".rsrc", "fork");
  WriteText(to, "other");
  EXPECT_EQ(NativeFileRename(from.c_str(), to.c_str()), kErrDuplicateFile);
  EXPECT_EQ(ReadText(to), "other");
  EXPECT_EQ(ReadText(from), "song");

  // A target whose sidecar alone exists refuses too, and nothing moves.
  std::remove(to.c_str());
  WriteText(to + ".rsrc", "stale");
  EXPECT_EQ(NativeFileRename(from.c_str(), to.c_str()), kErrDuplicateFile);
  EXPECT_TRUE(Exists(from));
  EXPECT_FALSE(Exists(to));
  EXPECT_EQ(ReadText(to + ".rsrc"), "stale");

  // With both the target name and its sidecar name free, the rename goes through and the two files
  // move together.
  std::remove((to + ".rsrc").c_str());
  EXPECT_EQ(NativeFileRename(from.c_str(), to.c_str()), noErr);
  EXPECT_FALSE(Exists(from));
  EXPECT_FALSE(Exists(from + ".rsrc"));
  EXPECT_EQ(ReadText(to), "song");
  EXPECT_EQ(ReadText(to + ".rsrc"), "fork");
}

TEST(NativeFile, ReplacePutsTheNewFileInPlaceOfTheOld) {
  std::string folder = MakeTestFolder("replace");
  std::string target = folder + "/names";
  std::string temporary = target + ".new";
  WriteText(target, "old");
  WriteText(temporary, "new");
  // Unlike NativeFileRename, this call expects the target to exist and takes its place, which
  // suits writing a new version beside the old one and then swapping it in.
  EXPECT_EQ(NativeFileReplace(temporary.c_str(), target.c_str()), noErr);
  EXPECT_EQ(ReadText(target), "new");
  EXPECT_FALSE(Exists(temporary));
  // The temporary was used up by the first call. A missing source must fail without touching the
  // target, so the second call leaves the new contents whole.
  EXPECT_EQ(NativeFileReplace(temporary.c_str(), target.c_str()), kErrFileNotFound);
  EXPECT_EQ(ReadText(target), "new");
}

TEST(NativeFile, CreateWithPermissionsIgnoresTheUmask) {
  std::string folder = MakeTestFolder("create_with_permissions");
  // This mask would strip all group and other bits from an ordinary create, turning 0640 into
  // 0600, so the exact modes below show that the mask was overcome. The mask belongs to the whole
  // process and is put back at the end.
  mode_t mask = umask(077);
  for (uint32_t permissions : {0640u, 0600u, 0755u, 0444u}) {
    std::string path = folder + "/file" + std::to_string(permissions);
    NativeFile file = kNoNativeFile;
    // The extra 04000 is the set-user-ID bit, which must be dropped: the check below compares all
    // of 07777 with the plain permissions. With 0444 the handle still takes the write, since the
    // mode governs later opens and not this one.
    ASSERT_EQ(NativeFileCreateWithPermissions(path.c_str(), permissions | 04000, &file), noErr);
    int32_t written = 0;
    EXPECT_EQ(NativeFileWrite(file, "bytes", 5, &written), noErr);
    NativeFileClose(file);
    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, permissions) << std::oct << permissions;
    EXPECT_EQ(NativeFileCreateWithPermissions(path.c_str(), permissions, &file), kErrDuplicateFile);
    EXPECT_EQ(file, kNoNativeFile);
  }
  umask(mask);
}

TEST(NativeFile, FollowLinksEndsAtWhatTheChainNames) {
  std::string folder = MakeTestFolder("follow_links");
  ASSERT_EQ(mkdir((folder + "/sub").c_str(), 0755), 0);
  WriteText(folder + "/sub/file", "x");
  ASSERT_EQ(symlink((folder + "/sub/file").c_str(), (folder + "/absolute").c_str()), 0);
  ASSERT_EQ(symlink("sub/file", (folder + "/relative").c_str()), 0);
  // A relative target counts from the folder that holds the link, not from the current directory,
  // so this one climbs out of sub to reach the link named relative.
  ASSERT_EQ(symlink("../relative", (folder + "/sub/back").c_str()), 0);
  ASSERT_EQ(symlink("sub/none", (folder + "/dangling").c_str()), 0);
  ASSERT_EQ(symlink("loop", (folder + "/loop").c_str()), 0);
  struct Case {
    std::string path;
    OSErr status;
    std::string end;
  };
  // From sub/back the chain goes to sub/../relative and then to sub/../sub/file. The dots stay in
  // the answer, because removing them as text could name another file when a folder is itself a
  // link. An end that does not exist is still an answer, so dangling and missing succeed, and only
  // the loop fails.
  const Case cases[] = {
      {folder + "/sub/file", noErr, folder + "/sub/file"},
      {folder + "/absolute", noErr, folder + "/sub/file"},
      {folder + "/relative", noErr, folder + "/sub/file"},
      {folder + "/sub/back", noErr, folder + "/sub/../sub/file"},
      {folder + "/dangling", noErr, folder + "/sub/none"},
      {folder + "/missing", noErr, folder + "/missing"},
      {folder + "/loop", StatusFromErrno(ELOOP), ""},
  };
  for (const Case& c : cases) {
    std::string end;
    EXPECT_EQ(NativeFollowLinks(c.path.c_str(), &end), c.status) << c.path;
    if (c.status == noErr) {
      EXPECT_EQ(end, c.end) << c.path;
    }
  }
}

TEST(NativeFile, LinkOrCopyGivesASecondNameAndNeverReplaces) {
  std::string folder = MakeTestFolder("link_or_copy");
  std::string original = folder + "/song";
  WriteText(original, "song bytes");
  // The mode is set explicitly so that a second name made with default permissions would show up
  // as different.
  ASSERT_EQ(chmod(original.c_str(), 0640), 0);
  ASSERT_EQ(FileSetTypeCreator(original.c_str(), FourCC("BYSQ"), FourCC("KSle")), noErr);
  struct Case {
    const char* what;
    OSErr (*make)(const char*, const char*);
  };
  // Both functions have the same signature and must keep the same promises, so each runs through
  // the same checks.
  const Case cases[] = {{"link or copy", NativeFileLinkOrCopy}, {"copy", NativeFileCopy}};
  for (const Case& c : cases) {
    std::string second = folder + "/second";
    ASSERT_EQ(c.make(original.c_str(), second.c_str()), noErr) << c.what;
    EXPECT_EQ(ReadText(second), "song bytes") << c.what;
    struct stat info;
    ASSERT_EQ(stat(second.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u) << c.what;
    FileSpec spec = SpecOf(second);
    FileInfo codes;
    ASSERT_EQ(TbFileInfoGet(&spec, &codes), noErr);
    // A type of 0 means the attributes were not kept, as on a file system without user attributes,
    // so the code is compared only when there is one.
    if (codes.type != 0) {
      EXPECT_EQ(codes.type, FourCC("BYSQ")) << c.what;
    }

    WriteText(folder + "/taken", "kept");
    EXPECT_EQ(c.make(original.c_str(), (folder + "/taken").c_str()), kErrDuplicateFile) << c.what;
    EXPECT_EQ(ReadText(folder + "/taken"), "kept") << c.what;
    EXPECT_EQ(c.make((folder + "/missing").c_str(), (folder + "/none").c_str()), kErrFileNotFound) << c.what;
    EXPECT_FALSE(Exists(folder + "/none")) << c.what;
    // The name has to be free again for the next function, since neither of them replaces a file.
    std::remove(second.c_str());
  }
  // The copy is a file of its own: a later change of one leaves the other.
  ASSERT_EQ(NativeFileCopy(original.c_str(), (folder + "/copy").c_str()), noErr);
  // WriteText rewrites the same inode, so a hard link would show the change too. That is why only
  // NativeFileCopy is held to this promise and NativeFileLinkOrCopy is not.
  WriteText(original, "changed");
  EXPECT_EQ(ReadText(folder + "/copy"), "song bytes");
  ASSERT_EQ(mkdir((folder + "/box").c_str(), 0755), 0);
  // A folder is refused as a source with the status for EISDIR, and no empty target is left
  // behind.
  EXPECT_EQ(NativeFileCopy((folder + "/box").c_str(), (folder + "/box copy").c_str()), StatusFromErrno(EISDIR));
  EXPECT_FALSE(Exists(folder + "/box copy"));
}

TEST(NativeFile, DeleteRemovesTheSidecar) {
  std::string folder = MakeTestFolder("delete");
  std::string path = folder + "/prefs";
  WriteText(path, "p");
  WriteText(path + ".rsrc", "r");
  FileSpec spec = SpecOf(path);
  EXPECT_EQ(TbFileDelete(&spec), noErr);
  EXPECT_FALSE(Exists(path));
  EXPECT_FALSE(Exists(path + ".rsrc"));
  // A file without a fork deletes just the same.
  WriteText(path, "p");
  EXPECT_EQ(NativeFileDelete(path.c_str()), noErr);
  EXPECT_FALSE(Exists(path));
  char fork[64];
  // The result is nine characters and a terminator, so it needs 10 bytes. The call below offers 8
  // and gets an empty string.
  SidecarForkPath("/a/b", fork, sizeof fork);
  EXPECT_STREQ(fork, "/a/b.rsrc");
  SidecarForkPath("/a/b", fork, 8);  // does not fit: no half path
  EXPECT_STREQ(fork, "");
}

TEST(NativeFile, PathsTooLong) {
  std::string folder = MakeTestFolder("long");
  std::string huge = folder + "/" + std::string(kMaxNativePath, 'a');
  // This name breaks the limit on a single component, while the one above exceeds the limit on the
  // whole path. Both must come out as the same status.
  std::string longName = folder + "/" + std::string(300, 'b');  // one component past the system's limit
  NativeFile file;
  EXPECT_EQ(NativeFileOpen(huge.c_str(), FileAccess::Read, FileShare::Read, FileDisposition::OpenExisting, &file),
            kErrPathTooLong);
  EXPECT_EQ(NativeFileOpen(longName.c_str(), FileAccess::Write, FileShare::Read, FileDisposition::CreateNew, &file),
            kErrPathTooLong);
  EXPECT_EQ(NativeFileExists(huge.c_str()), kErrPathTooLong);
  FileSpec spec;
  EXPECT_EQ(TbPathToFileSpec(longName.c_str(), &spec), kErrPathTooLong);  // past 255 bytes
  EXPECT_EQ(TbPathToFileSpec(huge.c_str(), &spec), kErrPathTooLong);
}

TEST(NativeFile, FullDiskIsDiskFull) {
  NativeFile file;
  // On Linux /dev/full accepts an open and fails each write with ENOSPC, which gives a full disk
  // without filling one. It is shared as ReadWrite so that the open asks for no exclusive hold on
  // the device.
  if (NativeFileOpen("/dev/full", FileAccess::Write, FileShare::ReadWrite, FileDisposition::OpenExisting, &file) !=
      noErr) {
    GTEST_SKIP() << "/dev/full cannot be opened here";
  }
  // Starting at -1 shows that the failed write itself stored the 0.
  int32_t written = -1;
  EXPECT_EQ(NativeFileWrite(file, "data", 4, &written), kErrDiskFull);
  EXPECT_EQ(written, 0);
  NativeFileClose(file);
}

// A pipe, a device or a socket named like a file is never read as one: the
// open neither waits for a pipe's writer nor hands over anything a read
// would wait on forever. A device is still written (the disk-full device
// above), a pipe never.
TEST(NativeFile, OnlyRegularFilesAreRead) {
  const std::string folder = MakeTestFolder("not_regular");
  const std::string pipe = folder + "/x.wav";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  // Access matters as well as the kind of file: the pipe is refused in all three modes, the device
  // only when reading is asked for. A plain blocking open of a pipe with nobody at the other end
  // would hang the test here instead of failing it.
  const struct {
    const char* path;
    FileAccess access;
    OSErr status;
  } cases[] = {
      {pipe.c_str(), FileAccess::Read, kErrNotRegularFile},
      {pipe.c_str(), FileAccess::ReadWrite, kErrNotRegularFile},
      {pipe.c_str(), FileAccess::Write, kErrNotRegularFile},
      {"/dev/null", FileAccess::Read, kErrNotRegularFile},
      {"/dev/null", FileAccess::ReadWrite, kErrNotRegularFile},
      {"/dev/null", FileAccess::Write, noErr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.path << " access " << int(c.access));
    NativeFile file = kNoNativeFile;
    EXPECT_EQ(NativeFileOpen(c.path, c.access, FileShare::ReadWrite, FileDisposition::OpenExisting, &file), c.status);
    if (file != kNoNativeFile) NativeFileClose(file);
  }
  // A regular file read after the open that did not wait reads as always:
  // the open's own non-blocking mode is gone.
  const std::string path = folder + "/plain";
  WriteFileBytes(path, "data");
  NativeFile file = kNoNativeFile;
  ASSERT_EQ(NativeFileOpen(path.c_str(), FileAccess::Read, FileShare::Read, FileDisposition::OpenExisting, &file),
            noErr);
  EXPECT_EQ(fcntl(file, F_GETFL) & O_NONBLOCK, 0);
  NativeFileClose(file);
}

TEST(FileSpecs, PathsAndFolders) {
  std::string folder = MakeTestFolder("specs");
  std::string path = folder + "/take.wav";
  FileSpec spec = SpecOf(path);
  int32_t volume = spec.volume;  // packed fields: no references to them
  int32_t folderId = spec.folder;
  EXPECT_EQ(volume, 0);
  EXPECT_EQ(folderId, 0);
  // The name is a length byte followed by that many bytes, and it holds the full path, which is
  // why volume and folder are both 0. One byte of length also caps a path in a spec at 255 bytes.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(spec.name + 1), spec.name[0]), path);
  char buffer[260];
  EXPECT_EQ(TbFileSpecToPath(&spec, buffer, sizeof buffer, 0), noErr);
  EXPECT_EQ(std::string(buffer), path);
  // The last argument picks the answer: 0 gives the whole path and 2 the folder that holds it,
  // without a trailing slash.
  EXPECT_EQ(TbFileSpecToPath(&spec, buffer, sizeof buffer, 2), noErr);
  EXPECT_EQ(std::string(buffer), folder);
  // The folder of a folder file spec is the folder itself.
  FileSpec folderSpec = SpecOf(folder + "/");
  EXPECT_EQ(TbFileSpecToPath(&folderSpec, buffer, sizeof buffer, 2), noErr);
  EXPECT_EQ(std::string(buffer), folder);
  EXPECT_EQ(TbFileSpecToPath(&spec, buffer, 8, 0), kErrPathTooLong);
  FileSpec empty{};
  EXPECT_EQ(TbFileSpecToPath(&empty, buffer, sizeof buffer, 0), kErrFileNotFound);
  EXPECT_EQ(TbPathToFileSpec("", &empty), kErrParam);

  // A relative name is taken against the current directory.
  char here[kMaxNativePath];
  ASSERT_NE(getcwd(here, sizeof here), nullptr);
  ASSERT_EQ(chdir(folder.c_str()), 0);
  // The length byte 8 covers the eight characters of take.wav. The hex escape ends before the t
  // because t is not a hex digit.
  const uint8_t relative[] = "\x08take.wav";
  FileSpec made;
  EXPECT_EQ(TbFileSpecMake(0, 0, relative, &made), noErr);
  // The current directory belongs to the whole process, so it is put back before the comparison
  // can fail.
  ASSERT_EQ(chdir(here), 0);
  // The comparison covers the entire struct, including the name bytes past its length. Both ways
  // of making a spec must therefore fill the unused tail alike, though made starts uninitialised.
  EXPECT_EQ(std::memcmp(&made, &spec, sizeof spec), 0);
}

TEST(FileSpecs, CreateKeepsTypeAndCreator) {
  std::string path = MakeTestFolder("create") + "/prefs";
  FileSpec spec = SpecOf(path);
  // TbFileCreate takes the creator first and then the type, as the checks below confirm, while
  // FileSetTypeCreator takes the type first. Both are plain four-character codes, so a swap would
  // compile.
  ASSERT_EQ(TbFileCreate(&spec, FourCC("KSle"), FourCC("KPRF")), noErr);
  EXPECT_EQ(TbFileCreate(&spec, FourCC("KSle"), FourCC("KPRF")), kErrDuplicateFile);
  WriteText(path, "12345");
  FileInfo info;
  ASSERT_EQ(TbFileInfoGet(&spec, &info), noErr);
  EXPECT_EQ(info.size, 5);
  EXPECT_GT(info.modified, 0);
  char probe;
  // A size of 0 asks only how long the attribute is, so nothing is written to probe. The create
  // has already succeeded by now, which shows that missing attribute support does not make it
  // fail.
  if (getxattr(path.c_str(), "user.kestel.type", &probe, 0) < 0 && (errno == ENOTSUP || errno == EOPNOTSUPP)) {
    EXPECT_EQ(info.type, 0u);
    GTEST_SKIP() << "this file system keeps no user attributes";
  }
  EXPECT_EQ(info.type, FourCC("KPRF"));
  EXPECT_EQ(info.creator, FourCC("KSle"));
  // A file without the attributes has no type: classification is the caller's.
  std::string plain = path + ".mid";
  WriteText(plain, "");
  FileSpec plainSpec = SpecOf(plain);
  ASSERT_EQ(TbFileInfoGet(&plainSpec, &info), noErr);
  EXPECT_EQ(info.type, 0u);
  EXPECT_EQ(info.creator, 0u);
}

TEST(Folders, LiveUnderKestelHomeAndAreNotWorldWritable) {
  const std::string& home = TestHome();
  struct Case {
    FolderKind kind;
    std::string path;
  } cases[] = {
      {FolderKind::AllUsersDocuments, home},
      {FolderKind::AllUsersAppData, home},
      {FolderKind::UserDocuments, home + "/Documents"},
      {FolderKind::CommonProgramFiles, home + "/CommonFiles"},
      {FolderKind::ProgramResources, home + "/Resources"},
  };
  // With a mask of 0 nothing is stripped from a folder's mode, so a folder created world-writable
  // would be seen as such below. The home folder itself is checked only for being a folder.
  mode_t saved = umask(0);
  for (const Case& c : cases) {
    char out[kMaxNativePath];
    ASSERT_EQ(PlatformFolderPath(c.kind, out, sizeof out), noErr);
    EXPECT_EQ(std::string(out), c.path);
    struct stat info;
    ASSERT_EQ(stat(out, &info), 0) << out;
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    if (c.path != home) {
      EXPECT_EQ(info.st_mode & S_IWOTH, 0u) << out;
    }
  }
  umask(saved);
  // The trailing slash is there on purpose: the path given back must not have it. The variable is
  // removed at the end so that later code in this process does not pick it up.
  setenv("TMPDIR", (home + "/tmp/").c_str(), 1);
  char out[kMaxNativePath];
  EXPECT_EQ(PlatformFolderPath(FolderKind::Temporary, out, sizeof out), noErr);
  EXPECT_EQ(std::string(out), home + "/tmp");
  EXPECT_EQ(PlatformFolderPath(FolderKind::Temporary, out, 4), kErrPathTooLong);
  unsetenv("TMPDIR");
}

TEST(FileSpecs, AnswerNotStartedBeforeTheLayer) {
  std::string path = MakeTestFolder("notstarted") + "/f";
  // The spec has to be made while the layer still runs, since making one is among the calls
  // refused after TbLayerTerm.
  FileSpec spec = SpecOf(path);
  TbLayerTerm();
  FileSpec out;
  FileInfo info;
  char buffer[260];
  const uint8_t name[] = "\x02/x";
  EXPECT_EQ(TbPathToFileSpec(path.c_str(), &out), kErrLayerNotStarted);
  EXPECT_EQ(TbFileSpecMake(0, 0, name, &out), kErrLayerNotStarted);
  EXPECT_EQ(TbFileSpecToPath(&spec, buffer, sizeof buffer, 0), kErrLayerNotStarted);
  EXPECT_EQ(TbFileCreate(&spec, FourCC("KSle"), FourCC("TEXT")), kErrLayerNotStarted);
  EXPECT_EQ(TbFileDelete(&spec), kErrLayerNotStarted);
  EXPECT_EQ(TbFileInfoGet(&spec, &info), kErrLayerNotStarted);
  // The layer is started again for whatever runs after this test in the same process. The last
  // check then shows that the refused create did not touch the disk.
  TbLayerInit(0x47);
  EXPECT_FALSE(Exists(path));
}

}  // namespace
