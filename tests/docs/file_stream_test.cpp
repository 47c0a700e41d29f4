// The stream over the current file: the pending-error rule, the latched
// disk-full error and its report, short reads, and block framing.
#include "docs/file_stream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/memory_helpers.h"
#include "core/message_journal.h"
#include "core/ui_hooks.h"
#include "docs/file_layer.h"
#include "model/current_state.h"
#include "platform/memory.h"
#include "platform/resources.h"
#include "tests/support/dialog_answers.h"
#include "tests/support/feedback_answers.h"
#include "tests/support/pascal_text.h"
#include "tests/support/test_env.h"

namespace {

// These tests drive the stream against a real file and judge it mainly by the globals it leaves
// behind. The fixture makes and opens one file as the current file before each test, and the tests
// then write, rewind and read through it. gFileError holds the outcome of the last step, while
// gFileFullError keeps a disk-full error until a report, or the creation of a file, clears it.
// Since that state outlives a test, it is reset on both sides of each one. What the user would
// have been told is read back from the message journal.
std::vector<std::string> JournalMessages() {
  std::vector<std::string> texts;
  for (const JournalEntry& entry : MessageJournalEntries()) {
    if (entry.kind == JournalEntryKind::kMessage) texts.push_back(entry.text);
  }
  return texts;
}

// The caller owns the block and must dispose of it. The check is an EXPECT because an ASSERT can
// only be used in a function returning void.
Handle HandleOf(const std::string& bytes) {
  Handle block = 0;
  EXPECT_EQ(TbHandleFromBytes(bytes.data(), &block, int32_t(bytes.size())), noErr);
  return block;
}

std::string BytesOf(Handle block) {
  // The size is passed explicitly, so zero bytes inside the block survive, and the copy stays
  // usable after the block is disposed of.
  return std::string(static_cast<const char*>(TbHandleDeref(block)), size_t(TbHandleSize(block)));
}

void ResetStreamState() {
  gFileError = noErr;
  gFileFullError = noErr;
  gFileBytesRead = 0;
  gWalkAbort = 0;
  gMemoryErrorPending = 0;
  gAllocStatus = noErr;
}

class Stream : public ::testing::Test {
 protected:
  // The program's messages come from its compiled resources.
  static void SetUpTestSuite() {
    resources_ = OpenProgramResourcesCopy("file_stream_resources");
  }
  static void TearDownTestSuite() { CloseProgramResources(&resources_); }
  void SetUp() override {
    ResetStreamState();
    MessageJournalClear();
    RecordReports();
    AnswerDialogsWith(kItemOk);
    gModalActive = 0;
    folder_ = MakeTestFolder("file_stream");
    path_ = folder_ + "/stream.bin";
    ASSERT_EQ(TbPathToFileSpec(path_.c_str(), &spec_), noErr);
    ASSERT_EQ(CreateTypedFile(0, 0, spec_.name, FourCC("BYSQ")), noErr);
    ASSERT_EQ(OpenSpecAsCurrentFile(&spec_), noErr);
  }
  void TearDown() override {
    StopAnsweringDialogs();
    StopRecordingReports();
    // A test left early by a failed ASSERT never reaches its own disarming call, so the fault is
    // taken off here before it can hit the next test's writes.
    InjectFileWriteFault(0, noErr);
    // A test may end with no current file, as after a failed open, and then there is nothing to
    // close.
    if (gCurrentFile != kNoNativeFile) CloseFile(gCurrentFile);
    gCurrentFile = kNoNativeFile;
    ResetStreamState();
  }
  // Rewinds the current file for reading what was written.
  void Rewind() { ASSERT_EQ(SeekFile(gCurrentFile, kSeekFromStart, 0), noErr); }
  // The contents are changed by path while the stream keeps its file open, so this relies on
  // WriteFileBytes rewriting the same file. The rewind puts the next read at byte 0.
  void ReplaceContents(const std::string& bytes) {
    WriteFileBytes(path_, bytes);
    Rewind();
  }

  static int16_t resources_;
  std::string folder_;
  std::string path_;
  FileSpec spec_;
};
int16_t Stream::resources_ = -1;

TEST_F(Stream, CreatingAnExistingFileCountsAsSuccessAndClearsTheDiskFullLatch) {
  gFileFullError = kErrDiskFull;
  // SetUp has already created this file, so the call meets an existing one.
  EXPECT_EQ(CreateTypedFile(0, 0, spec_.name, FourCC("BYSQ")), noErr);
  EXPECT_EQ(gFileError, noErr);
  EXPECT_EQ(gFileFullError, noErr);

  auto missingFolder = P(folder_ + "/no/such/file");
  EXPECT_EQ(CreateTypedFile(0, 0, missingFolder.data(), FourCC("BYSQ")), kErrFileNotFound);
  EXPECT_EQ(gFileError, kErrFileNotFound);
}

TEST_F(Stream, OpeningReportsTheLatchedDiskFullOrTheOpenFailure) {
  CloseFile(gCurrentFile);
  gFileFullError = kErrDiskFull;
  // The open itself succeeds, which is why gFileError stays clear, but the answer still carries
  // the older disk-full error.
  EXPECT_EQ(OpenSpecAsCurrentFile(&spec_), kErrDiskFull);
  EXPECT_EQ(gFileError, noErr);
  CloseFile(gCurrentFile);

  FileSpec missing;
  ASSERT_EQ(TbPathToFileSpec((folder_ + "/missing").c_str(), &missing), noErr);
  EXPECT_EQ(OpenSpecAsCurrentFile(&missing), kErrFileNotFound);
  EXPECT_EQ(gFileError, kErrFileNotFound);
  EXPECT_EQ(gCurrentFile, kNoNativeFile);
}

TEST_F(Stream, DiskFullStaysVisibleAfterLaterWritesSucceed) {
  EXPECT_EQ(WriteCurrentFile("abcd", 4), noErr);
  // The first argument says which coming write fails, counted from 1, and 0 disarms the fault.
  InjectFileWriteFault(1, kErrDiskFull);
  EXPECT_EQ(WriteCurrentFile("efgh", 4), kErrDiskFull);
  EXPECT_EQ(gFileFullError, kErrDiskFull);
  InjectFileWriteFault(0, noErr);
  EXPECT_EQ(WriteCurrentFile("ijkl", 4), noErr);
  EXPECT_EQ(gFileError, noErr);
  // The last write went through, so only the latch can make this test fail.
  EXPECT_FALSE(IsFileIoOk());

  // With the step error cleared, the report is the disk-full message.
  ASSERT_NE(resources_, -1) << "build kestel_resources";
  EXPECT_EQ(ReportFileIoError(), kMsgDiskFull);
  EXPECT_EQ(gFileFullError, noErr);
  EXPECT_TRUE(IsFileIoOk());
  EXPECT_EQ(JournalMessages(), std::vector<std::string>{"Insufficient space to Save file!"});
  // The first report cleared the latch, so a second one finds nothing pending and adds no message.
  EXPECT_EQ(ReportFileIoError(), noErr);
  EXPECT_EQ(JournalMessages().size(), 1u);
}

TEST_F(Stream, AStepErrorIsReportedBeforeTheLatchAndClearsThePendingMemoryError) {
  gFileError = kErrEndOfFile;
  gFileFullError = kErrDiskFull;
  gMemoryErrorPending = 1;
  // With both errors set only the step error is shown. The latch is cleared along with it, so the
  // disk-full error does not come up in a later report.
  EXPECT_EQ(ReportFileIoError(), kErrEndOfFile);
  EXPECT_EQ(gFileFullError, noErr);
  EXPECT_EQ(gMemoryErrorPending, 0);
  EXPECT_EQ(JournalMessages().size(), 1u);
}

// Each state is set alone and cleared before the next, so every failing check has exactly one
// cause.
TEST_F(Stream, GoOnTestCoversEveryPendingState) {
  EXPECT_TRUE(IsFileIoOk());
  gWalkAbort = 1;
  EXPECT_FALSE(IsFileIoOk());
  gWalkAbort = 0;
  gMemoryErrorPending = 1;
  EXPECT_FALSE(IsFileIoOk());
  gMemoryErrorPending = 0;
  gFileError = kErrEndOfFile;
  EXPECT_FALSE(IsFileIoOk());
}

TEST_F(Stream, PendingMemoryErrorIsShownOnce) {
  gMemoryErrorPending = kErrMemFull;
  ReportPendingMemoryError();
  EXPECT_EQ(gMemoryErrorPending, 0);
  EXPECT_EQ(JournalMessages().size(), 1u);
  ReportPendingMemoryError();
  EXPECT_EQ(JournalMessages().size(), 1u);
}

TEST_F(Stream, ReadsCountDeliveredBytesAndShortReadsFail) {
  ReplaceContents("0123456");
  char bytes[4];
  ReadCurrentFile(bytes, 4);
  EXPECT_EQ(gFileError, noErr);
  EXPECT_EQ(gFileBytesRead, 4u);
  // The buffer is filled with x so that the zero expected after the short read must have been put
  // there by the read itself.
  std::memset(bytes, 'x', 4);
  ReadCurrentFile(bytes, 4);
  EXPECT_EQ(gFileError, kErrEndOfFile);
  // The count adds up over reads and takes in only what arrived: 4 bytes, then the 3 left of the
  // 7, with the fourth byte of the buffer zeroed.
  EXPECT_EQ(gFileBytesRead, 7u);
  EXPECT_EQ(std::string(bytes, 4), std::string("456") + '\0');
  EXPECT_FALSE(IsFileIoOk());
}

// Reading into an existing block fills its start and never runs past its
// end, whatever count a damaged file asks for.
TEST_F(Stream, ReadingIntoABlockStaysInsideIt) {
  ReplaceContents("0123456");
  const Handle block = TbHandleNew(4);
  ASSERT_NE(block, 0u);
  std::memset(TbHandleDeref(block), 'x', 4);
  // Five bytes do not fit a block of four, so the request is refused before the file moves. That
  // is why the next read still starts at 0.
  EXPECT_EQ(ReadIntoHandle(block, 5), kErrParam);
  EXPECT_EQ(gFileBytesRead, 0u) << "nothing read";
  EXPECT_EQ(ReadIntoHandle(block, 3), noErr);
  // Three bytes replace the start of the block and its last x stays. The following read of four
  // begins at the block's start again, not after those three.
  EXPECT_EQ(std::string(static_cast<const char*>(TbHandleDeref(block)), 4), "012x");
  EXPECT_EQ(ReadIntoHandle(block, 4), noErr);
  EXPECT_EQ(std::string(static_cast<const char*>(TbHandleDeref(block)), 4), "3456");
  EXPECT_EQ(ReadIntoHandle(block, 1), kErrEndOfFile);
  TbHandleDispose(block);
}

TEST_F(Stream, BlockFraming) {
  Handle empty = HandleOf("");
  Handle three = HandleOf("abc");
  // Handle 0 writes nothing at all, whereas an empty block still writes its count of zero, so the
  // two stay distinct in the file.
  EXPECT_EQ(WriteHandleBlock(0), noErr);
  EXPECT_EQ(ReadFileBytes(path_), "");
  EXPECT_EQ(WriteHandleBlock(empty), noErr);
  EXPECT_EQ(ReadFileBytes(path_), std::string(4, '\0'));
  EXPECT_EQ(WriteHandleBlock(three), noErr);
  // A block is a four-byte big-endian count followed by its bytes. The length 7 is spelled out
  // because the literal would otherwise end at its first zero.
  EXPECT_EQ(ReadFileBytes(path_), std::string(4, '\0') + std::string("\0\0\0\3abc", 7));

  Rewind();
  // Before a read the slot's values are only flags: a nonzero presence says that a block follows.
  // The read then replaces it with the new handle, which the caller must dispose of.
  DocumentBlockSlot first{1, 0};
  DocumentBlockSlot second{0, 9};
  EXPECT_EQ(ReadHandleBlock(&first, false), noErr);
  // With true, a nonzero alternate stands in for a zero presence. The block still lands in
  // presence, and alternate is cleared.
  EXPECT_EQ(ReadHandleBlock(&second, true), noErr);
  ASSERT_TRUE(TbHandleIsValid(first.presence));
  ASSERT_TRUE(TbHandleIsValid(second.presence));
  EXPECT_EQ(TbHandleSize(first.presence), 0);
  EXPECT_EQ(BytesOf(second.presence), "abc");
  EXPECT_EQ(second.alternate, 0u);
  // Two counts of 4 bytes plus the 3 letters make 11.
  EXPECT_EQ(gFileBytesRead, 11u);
  TbHandleDispose(first.presence);
  TbHandleDispose(second.presence);
  TbHandleDispose(empty);
  TbHandleDispose(three);
}

TEST_F(Stream, AbsentBlocksReadNothing) {
  // A valid block waits in the file, so a read made by mistake would show in gFileBytesRead.
  ReplaceContents(std::string("\0\0\0\1z", 5));
  DocumentBlockSlot noFallback{0, 5};
  EXPECT_EQ(ReadHandleBlock(&noFallback, false), noErr);
  EXPECT_EQ(noFallback.presence, 0u);
  EXPECT_EQ(noFallback.alternate, 5u);
  DocumentBlockSlot none{0, 0};
  EXPECT_EQ(ReadHandleBlock(&none, true), noErr);
  EXPECT_EQ(gFileBytesRead, 0u);
}

TEST_F(Stream, AFailedBlockWriteReportsTheLatchedDiskFull) {
  Handle block = HandleOf("payload");
  InjectFileWriteFault(2, kErrDiskFull);  // the count goes out, the bytes do not
  EXPECT_EQ(WriteHandleBlock(block), kErrDiskFull);
  InjectFileWriteFault(0, noErr);
  gFileError = noErr;
  // Handle 0 writes nothing and gFileError was just cleared, so this error can only come from the
  // latch.
  EXPECT_EQ(WriteHandleBlock(0), kErrDiskFull);
  TbHandleDispose(block);
}

// Damaged or cut files stop the read with -39 and leave no block behind.
TEST_F(Stream, DamagedBlocksLeaveEmptySlots) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  // The second count is 0x100, or 256, with 3 bytes behind it. The third is 4294967280 unsigned
  // but -16 signed, so it must not slip through as a small number.
  const Case cases[] = {
      {"count cut short", std::string("\0\0", 2)},
      {"count beyond the file", std::string("\0\0\1\0abc", 7)},
      {"huge count", std::string("\xff\xff\xff\xf0", 4)},
  };
  for (const Case& c : cases) {
    ReplaceContents(c.bytes);
    gFileError = noErr;
    // The slot starts nonzero, both to ask for a block and to show that the failed read clears it.
    DocumentBlockSlot slot{7, 0};
    EXPECT_EQ(ReadHandleBlock(&slot, false), kErrEndOfFile) << c.what;
    EXPECT_EQ(slot.presence, 0u) << c.what;
    EXPECT_EQ(gMemoryErrorPending, 0) << c.what;
  }
}

TEST_F(Stream, ABlockMemoryCannotHoldStopsTheWalk) {
  // A sparse file larger than 2 GB can promise a block no handle can hold.
  ASSERT_EQ(SetFileLength(gCurrentFile, int64_t(0x90000010)), noErr);
  Rewind();
  // The count 0x90000000 is 2415919104, above the 2147483647 a signed 32-bit size can hold. The
  // file is 0x90000010 bytes long, so the count passes as far as the file goes and the failure is
  // one of memory.
  ASSERT_EQ(WriteCurrentFile("\x90\0\0\0", 4), noErr);
  Rewind();
  DocumentBlockSlot slot{1, 0};
  EXPECT_NE(ReadHandleBlock(&slot, false), noErr);
  EXPECT_EQ(slot.presence, 0u);
  EXPECT_NE(gMemoryErrorPending, 0);
  // Unlike a damaged count, this failure leaves a memory error pending and raises the abort flag.
  EXPECT_EQ(gWalkAbort, 1);
  EXPECT_FALSE(IsFileIoOk());
}

TEST_F(Stream, PreferencesFileIsCreatedWhenMissing) {
  // The fixture's file is closed first because gCurrentFile is about to name the preferences file,
  // which TearDown then closes.
  CloseFile(gCurrentFile);
  FileSpec prefs;
  ASSERT_EQ(TbPathToFileSpec((folder_ + "/prefs").c_str(), &prefs), noErr);
  EXPECT_EQ(OpenOrCreatePreferencesFile(&prefs), noErr);
  EXPECT_NE(gCurrentFile, kNoNativeFile);
  EXPECT_EQ(NativeFileExists((folder_ + "/prefs").c_str()), noErr);
}

}  // namespace
