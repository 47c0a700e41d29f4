// The file layer: status mapping, opens with share modes, short reads,
// positioning, renames that never replace, and the injected write fault.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "docs/file_layer.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "tests/support/test_env.h"

namespace {

// Exercises the file layer on a fresh ten-byte file, "0123456789", made for each test. Open checks
// that an open succeeds and remembers the handle, which keeps the file and its sharing mode in
// force until TearDown closes it. Byte counts go in as the size asked for and come back as the
// size done, so tests set them again before each call. The write fault is global state and is
// cleared in TearDown, so that a failed test cannot pass it on.
class FileLayer : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = MakeTestFolder("file_layer");
    path_ = folder_ + "/data.bin";
    WriteFileBytes(path_, "0123456789");
  }
  void TearDown() override {
    InjectFileWriteFault(0, noErr);
    for (NativeFile file : open_) CloseFile(file);
  }
  NativeFile Open(const std::string& path, int16_t mode) {
    FileSpec spec = SpecOfPath(path);
    // A value that is no real result, so a handle left unset by the call would not pass for
    // kNoNativeFile.
    NativeFile file = 12345;
    OSErr status = OpenFileSpec(&spec, mode, &file);
    EXPECT_EQ(status, noErr) << path;
    if (status == noErr) open_.push_back(file);
    return file;
  }
  std::string folder_;
  std::string path_;
  std::vector<NativeFile> open_;
};

TEST(FileLayerStatus, SystemErrorsMapToClassicCodes) {
  struct Case {
    int error;
    OSErr status;
  };
  // Errors without a classic code come back as the error plus 500: 617 gives 1117.
  const Case cases[] = {{ENOENT, -43}, {ENOTDIR, -43}, {EACCES, -61}, {EPERM, -61}, {EWOULDBLOCK, -61},
                        {ENOSPC, -34}, {EDQUOT, -34},  {EEXIST, -48}, {EIO, EIO + 500}, {617, 1117}};
  for (const Case& c : cases) {
    // Set right before the call, since other library calls in between could change errno.
    errno = c.error;
    EXPECT_EQ(MapLastWin32Error(), c.status) << "errno " << c.error;
  }
}

TEST_F(FileLayer, OpenFailuresLeaveNoHandle) {
  FileSpec missing = SpecOfPath(folder_ + "/missing.bin");
  NativeFile file = 7;
  EXPECT_EQ(OpenFileSpec(&missing, kOpenRead, &file), kErrFileNotFound);
  EXPECT_EQ(file, kNoNativeFile);

  FileSpec empty{};
  // Set to a nonsense value again, so the check below proves that this call stored kNoNativeFile
  // itself.
  file = 7;
  EXPECT_EQ(OpenFileSpec(&empty, kOpenReadWrite, &file), kErrFileNotFound);
  EXPECT_EQ(file, kNoNativeFile);

  // A file held for writing without sharing refuses every other open.
  Open(path_, kOpenWrite);
  FileSpec spec = SpecOfPath(path_);
  EXPECT_EQ(OpenFileSpec(&spec, kOpenRead, &file), kErrPermission);
  EXPECT_EQ(file, kNoNativeFile);
  EXPECT_EQ(OpenFileSpec(&spec, kOpenReadWrite, &file), kErrPermission);
}

TEST_F(FileLayer, ReadersShareAFileOpenForReadingAndWriting) {
  Open(path_, kOpenReadWrite);
  NativeFile reader = Open(path_, kOpenRead);
  char bytes[4];
  int32_t count = 4;
  EXPECT_EQ(ReadFileBytes(reader, &count, bytes), noErr);
  EXPECT_EQ(std::string(bytes, 4), "0123");
  // ...but a writer that wants the file to itself is refused.
  FileSpec spec = SpecOfPath(path_);
  NativeFile writer;
  EXPECT_EQ(OpenFileSpec(&spec, kOpenWrite, &writer), kErrPermission);
}

TEST_F(FileLayer, ShortReadsAreEndOfFileWithAZeroTail) {
  NativeFile file = Open(path_, kOpenRead);
  char bytes[8];
  int32_t count = 8;
  ASSERT_EQ(ReadFileBytes(file, &count, bytes), noErr);
  EXPECT_EQ(std::string(bytes, 8), "01234567");

  // The buffer is filled with 'x' so that the zeros checked below can only come from the read. Of
  // 8 bytes asked for, 2 are left in the file: "89" and six zeros.
  std::memset(bytes, 'x', sizeof bytes);
  count = 8;
  EXPECT_EQ(ReadFileBytes(file, &count, bytes), kErrEndOfFile);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(std::string(bytes, 8), std::string("89") + std::string(6, '\0'));

  count = 4;
  EXPECT_EQ(ReadFileBytes(file, &count, bytes), kErrEndOfFile);
  EXPECT_EQ(count, 0);
  // Asking for nothing succeeds even at the end of the file, where asking for 4 bytes has just
  // failed.
  count = 0;
  EXPECT_EQ(ReadFileBytes(file, &count, bytes), noErr);
  EXPECT_EQ(count, 0);
}

TEST_F(FileLayer, SeekModesPositionAsDocumented) {
  NativeFile file = Open(path_, kOpenRead);
  struct Case {
    int16_t mode;
    int64_t offset;
    uint64_t expected;
  };
  // Each case starts where the previous one left the position.
  const Case cases[] = {
      {kSeekFromStart, 4, 4}, {kSeekFromCurrent, 0, 4}, {kSeekFromCurrent, 2, 6}, {kSeekSkip, -3, 3},
      {kSeekFromEnd, -1, 9},  {5, 2, 2},                 // only the low three bits count: 5 is "from the start"
      {9, 7, 7},              {10, -2, 8},               // 10 is 2: from the end
  };
  // With ten bytes in the file, -1 from the end is 9 and -2 is 8. The order of the cases matters:
  // the skip of -3 reaches 3 only because the case before it ended at 6.
  for (const Case& c : cases) {
    EXPECT_EQ(SeekFile(file, c.mode, c.offset), noErr) << "mode " << c.mode;
    uint64_t position = 0;
    EXPECT_EQ(GetFilePosition64(file, &position), noErr);
    EXPECT_EQ(position, c.expected) << "mode " << c.mode;
  }
  EXPECT_NE(SeekFile(file, kSeekFromStart, -1), noErr);
}

TEST_F(FileLayer, SizesPositionsAndLength) {
  NativeFile file = Open(path_, kOpenReadWrite);
  uint64_t size64 = 0;
  uint32_t size32 = 0;
  EXPECT_EQ(GetFileSize64(file, &size64), noErr);
  EXPECT_EQ(GetFileSize32(file, &size32), noErr);
  EXPECT_EQ(size64, 10u);
  EXPECT_EQ(size32, 10u);

  // Setting the length also moves the position to the new end, which the next check relies on.
  // Growing the file to 6 fills the new bytes with zeros.
  EXPECT_EQ(SetFileLength(file, 4), noErr);
  uint32_t position = 0;
  EXPECT_EQ(GetFilePosition(file, &position), noErr);
  EXPECT_EQ(position, 4u);
  EXPECT_EQ(ReadFileBytes(path_), "0123");

  EXPECT_EQ(SetFileLength(file, 6), noErr);
  EXPECT_EQ(ReadFileBytes(path_), std::string("0123") + std::string(2, '\0'));

  // Past 4 GB the 32-bit forms keep the low word.
  EXPECT_EQ(SetFileLength(file, (int64_t(1) << 32) + 5), noErr);
  EXPECT_EQ(GetFileSize32(file, &size32), noErr);
  EXPECT_EQ(size32, 5u);
  EXPECT_EQ(GetFilePosition(file, &position), noErr);
  EXPECT_EQ(position, 5u);
  // Shrinks the file again so that no file of over 4 GB is left in the test folder.
  EXPECT_EQ(SetFileLength(file, 0), noErr);
}

TEST_F(FileLayer, RenameNeverReplaces) {
  std::string other = folder_ + "/other.bin";
  WriteFileBytes(other, "other");
  FileSpec spec = SpecOfPath(path_);
  Str255 target;
  // The target is a Pascal string with a one-byte length, so the test folder's path must keep it
  // within 255 bytes.
  target[0] = uint8_t(other.size());
  std::memcpy(target + 1, other.data(), other.size());
  EXPECT_EQ(RenameFileSpec(&spec, target), kErrDuplicateFile);
  EXPECT_EQ(ReadFileBytes(path_), "0123456789");
  EXPECT_EQ(ReadFileBytes(other), "other");

  std::string moved = folder_ + "/moved.bin";
  target[0] = uint8_t(moved.size());
  std::memcpy(target + 1, moved.data(), moved.size());
  // The same spec is used again: the refused rename left both the file and the spec usable.
  EXPECT_EQ(RenameFileSpec(&spec, target), noErr);
  EXPECT_EQ(ReadFileBytes(moved), "0123456789");
  EXPECT_EQ(NativeFileExists(path_.c_str()), kErrFileNotFound);
}

TEST_F(FileLayer, InjectedWriteFaultStrikesTheNthWriteAndStays) {
  NativeFile file = Open(path_, kOpenReadWrite);
  ASSERT_EQ(SetFileLength(file, 0), noErr);
  // Counted from this call: the first write passes, the second and those after it fail until the
  // fault is cleared.
  InjectFileWriteFault(2, kErrDiskFull);
  int32_t count = 3;
  EXPECT_EQ(WriteFileBytes(file, &count, "abc"), noErr);
  EXPECT_EQ(count, 3);
  count = 3;
  EXPECT_EQ(WriteFileBytes(file, &count, "def"), kErrDiskFull);
  EXPECT_EQ(count, 0);
  count = 3;
  EXPECT_EQ(WriteFileBytes(file, &count, "ghi"), kErrDiskFull);
  InjectFileWriteFault(0, noErr);
  count = 3;
  EXPECT_EQ(WriteFileBytes(file, &count, "jkl"), noErr);
  // "jkl" follows "abc" directly, so the failed writes stored nothing and did not move the
  // position.
  EXPECT_EQ(ReadFileBytes(path_), "abcjkl");
}

TEST_F(FileLayer, LockedReadsFromManyThreadsNeverInterleave) {
  std::string bytes;
  // i * 7 alone repeats every 256 bytes; adding i >> 8 shifts each run by one, so byte 0 is 0 and
  // byte 256 is 1. A read from a wrong offset is thus noticed.
  for (int i = 0; i < 4096; ++i) bytes.push_back(char(i * 7 + (i >> 8)));
  WriteFileBytes(path_, bytes);
  NativeFile file = Open(path_, kOpenRead);
  std::vector<std::thread> readers;
  std::vector<int> failures(4, 0);
  for (int t = 0; t < 4; ++t) {
    // t is captured by value because the loop changes it while the threads run.
    readers.emplace_back([&, t] {
      for (int round = 0; round < 500; ++round) {
        // Offsets stay below 4000, so the last byte read is at most 4062 of 4096 and each read
        // must be complete. Thread 3 in round 499 reads at 33430 % 4000 = 1430.
        int64_t offset = (t * 997 + round * 61) % 4000;
        char buffer[64];
        int32_t count = 64;
        if (ReadFileAtLocked(file, offset, &count, buffer) != noErr || count != 64 ||
            std::memcmp(buffer, bytes.data() + offset, 64) != 0) {
          // Each thread counts in its own element, so no lock is needed; the counts are read only
          // after the joins.
          ++failures[t];
        }
      }
    });
  }
  for (std::thread& reader : readers) reader.join();
  for (int t = 0; t < 4; ++t) EXPECT_EQ(failures[t], 0) << "thread " << t;
}

TEST_F(FileLayer, LockedReadsLeaveTheFilePositionAlone) {
  WriteFileBytes(path_, "0123456789abcdef");
  NativeFile file = Open(path_, kOpenRead);
  ASSERT_EQ(SeekFile(file, kSeekFromStart, 10), noErr);
  char buffer[8] = {};
  int32_t count = 4;
  EXPECT_EQ(ReadFileAtLocked(file, 2, &count, buffer), noErr);
  EXPECT_EQ(std::string(buffer, 4), "2345");
  // A read past the end delivers what there is and zeroes the rest.
  count = 8;
  // The file has 16 bytes, so 4 of the 8 asked for exist from offset 12.
  EXPECT_EQ(ReadFileAtLocked(file, 12, &count, buffer), kErrEndOfFile);
  EXPECT_EQ(count, 4);
  EXPECT_EQ(std::string(buffer, 8), std::string("cdef\0\0\0\0", 8));
  uint64_t position = 0;
  EXPECT_EQ(GetFilePosition64(file, &position), noErr);
  EXPECT_EQ(position, 10u);
  count = 2;
  // An ordinary read still starts at 10 and gets "ab", which shows that the locked reads did not
  // move the real position.
  EXPECT_EQ(ReadFileBytes(file, &count, buffer), noErr);
  EXPECT_EQ(std::string(buffer, 2), "ab");
  count = 4;
  EXPECT_EQ(ReadFileAtLocked(file, -1, &count, buffer), kErrPosition);
  EXPECT_EQ(count, 0);
}

TEST(FileLayerHandles, InsertedBytesAreZeroAndLongLockedBlocksStayLocked) {
  Handle block = 0;
  ASSERT_EQ(TbHandleFromBytes("abcd", &block, 4), noErr);
  // Three bytes go in at offset 2, between "ab" and "cd", and the size grows from 4 to 7. Offset 8
  // lies past the end, so the next insertion is refused and the size stays 7.
  EXPECT_EQ(InsertZeroedBytes(block, 2, 3), noErr);
  ASSERT_EQ(TbHandleSize(block), 7);
  EXPECT_EQ(std::string(static_cast<const char*>(TbHandleDeref(block)), 7), std::string("ab\0\0\0cd", 7));
  EXPECT_EQ(InsertZeroedBytes(block, 8, 1), kErrParam);
  EXPECT_EQ(TbHandleSize(block), 7);
  LockHandleHigh(block);
  EXPECT_NE(TbHandleStateGet(block) & kHandleLocked, 0);
  TbHandleUnlock(block);
  TbHandleDispose(block);
}

}  // namespace
