// Saving a block through a callback: the file gets the bytes and its type;
// a write that fails on a full disk leaves the file it would have replaced
// as it was, and shows the error once.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/ui_hooks.h"
#include "core/user_feedback.h"
#include "docs/callback_files.h"
#include "docs/file_layer.h"
#include "docs/file_stream.h"
#include "docs/companion_files.h"
#include "model/audiofiles_hooks.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "tests/support/save_chooser.h"
#include "tests/support/test_env.h"

namespace {

std::vector<OSErr> gShown;
void RecordReport(const ErrorReport& report) { gShown.push_back(report.status); }

void WriteTwoSteps(void* data) {
  const std::string& text = *static_cast<const std::string*>(data);
  WriteCurrentFile(text.data(), int32_t(text.size()));
  WriteCurrentFile("!", 1);
}

class CallbackFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = gUserFeedback.Report;
    gUserFeedback.Report = RecordReport;
    gShown.clear();
    path_ = MakeTestFolder("callback_files") + "/drums.kdrm";
    spec_ = SpecOfPath(path_);
  }
  void TearDown() override {
    InjectFileWriteFault(0, noErr);
    gUserFeedback.Report = saved_;
  }
  void (*saved_)(const ErrorReport&) = nullptr;
  std::string path_;
  FileSpec spec_{};
};

TEST_F(CallbackFiles, TheCallbackWritesTheFileWithItsType) {
  WriteFileBytes(path_, "an older and longer drum set");
  std::string text = "kick snare";
  ASSERT_EQ(WriteFileWithCallback(&spec_, FourCC("KDRM"), WriteTwoSteps, &text), noErr);
  EXPECT_EQ(ReadFileBytes(path_), "kick snare!");
  FileInfo info{};
  ASSERT_EQ(TbFileInfoGet(&spec_, &info), noErr);
  EXPECT_EQ(info.type, FourCC("KDRM"));
  EXPECT_EQ(info.creator, FourCC("KSle"));
  EXPECT_TRUE(gShown.empty());
}

TEST_F(CallbackFiles, AFailedWriteKeepsThePreviousFileAndReportsOnce) {
  WriteFileBytes(path_, "the user's drum set");
  std::string text = "kick snare";
  InjectFileWriteFault(2, kErrDiskFull);  // the second step finds the disk full
  EXPECT_EQ(WriteFileWithCallback(&spec_, FourCC("KDRM"), WriteTwoSteps, &text), kErrDiskFull);
  EXPECT_EQ(ReadFileBytes(path_), "the user's drum set");
  EXPECT_EQ(gShown, (std::vector<OSErr>{kErrDiskFull}));
  EXPECT_EQ(gFileFullError, noErr) << "the latch is cleared by the report";
}

// An exported drum set is the whole block behind its byte count, its first
// word big-endian; the block in memory stays as it was, saved or not.
TEST_F(CallbackFiles, ADrumSetIsExportedWholeWithItsFirstWordInFileOrder) {
  const auto savedChooser = InstallSaveChooser();
  const Handle drums = TbHandleNewZeroed(4);
  auto* bytes = static_cast<uint8_t*>(TbHandleDeref(drums));
  const uint16_t first = 0x0102;
  std::memcpy(bytes, &first, 2);
  bytes[2] = 0xAA;
  bytes[3] = 0xBB;
  const std::vector<uint8_t> before(bytes, bytes + 4);
  const uint8_t name[] = "\x05" "Drums";

  gSaveChooser.target = path_;
  ASSERT_EQ(ExportDrumSet(drums, name), noErr);
  EXPECT_EQ(gSaveChooser.proposed, std::vector<std::string>{"Drums"});
  EXPECT_EQ(gSaveChooser.slots, std::vector<int16_t>{19});
  EXPECT_EQ(ReadFileBytes(path_), std::string("\0\0\0\4\x01\x02\xAA\xBB", 8));
  FileInfo info{};
  ASSERT_EQ(TbFileInfoGet(&spec_, &info), noErr);
  EXPECT_EQ(info.type, kDrumSetFileType);
  bytes = static_cast<uint8_t*>(TbHandleDeref(drums));
  EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 4), before);

  gSaveChooser.target.clear();
  EXPECT_EQ(ExportDrumSet(drums, name), kErrUserCanceled);
  bytes = static_cast<uint8_t*>(TbHandleDeref(drums));
  EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 4), before);
  TbHandleDispose(drums);
  gUserInterface.ChooseFileToSave = savedChooser;
}

bool MapToWorkCopy(ConstStringPtr, Str255 out) {
  out[0] = 9;
  std::memcpy(out + 1, "work.copy", 9);
  return true;
}

// A temporary file is named in the temporary folder, under the jukebox's
// name for it when it has one, and in the program's folder of the cache
// when there is no temporary folder.
TEST(TempFiles, TemporaryFilesAreNamedInTheTemporaryFolder) {
  const std::string folder = MakeTestFolder("temp_files");
  const char* savedTemp = std::getenv("TMPDIR");
  const std::string restoreTemp = savedTemp != nullptr ? savedTemp : "";
  setenv("TMPDIR", (folder + "/tmp").c_str(), 1);
  setenv("XDG_CACHE_HOME", (folder + "/cache").c_str(), 1);
  const uint8_t name[] = "\x08" "clip.wav";
  FileSpec spec = {};
  ASSERT_EQ(MakeTempFileSpec(&spec, name), noErr);
  EXPECT_EQ(SpecPath(&spec), folder + "/tmp/clip.wav");

  const auto savedMap = gAudioFilesHooks.MapJukeboxTempName;
  gAudioFilesHooks.MapJukeboxTempName = MapToWorkCopy;
  ASSERT_EQ(MakeTempFileSpec(&spec, name), noErr);
  EXPECT_EQ(SpecPath(&spec), folder + "/tmp/work.copy");
  gAudioFilesHooks.MapJukeboxTempName = savedMap;

  WriteFileBytes(folder + "/plain", "x");
  setenv("TMPDIR", (folder + "/plain/tmp").c_str(), 1);  // cannot be made: a file stands in the way
  ASSERT_EQ(MakeTempFileSpec(&spec, name), noErr);
  EXPECT_EQ(SpecPath(&spec), folder + "/cache/DevuvaRuzirudeda/clip.wav");

  if (savedTemp != nullptr) {
    setenv("TMPDIR", restoreTemp.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
  unsetenv("XDG_CACHE_HOME");
}

}  // namespace
