// Saving a block through a callback: the file gets the bytes and its type;
// a write that fails on a full disk leaves the file it would have replaced
// as it was, and shows the error once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ui_hooks.h"
#include "docs/callback_files.h"
#include "docs/file_layer.h"
#include "docs/file_stream.h"
#include "platform/files.h"
#include "tests/support/test_env.h"

namespace {

std::vector<OSErr> gShown;
void RecordAlert(OSErr code) { gShown.push_back(code); }

void WriteTwoSteps(void* data) {
  const std::string& text = *static_cast<const std::string*>(data);
  WriteCurrentFile(text.data(), int32_t(text.size()));
  WriteCurrentFile("!", 1);
}

class CallbackFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = gUserInterface.ShowErrorAlert;
    gUserInterface.ShowErrorAlert = RecordAlert;
    gShown.clear();
    path_ = MakeTestFolder("callback_files") + "/drums.kdrm";
    spec_ = SpecOfPath(path_);
  }
  void TearDown() override {
    InjectFileWriteFault(0, noErr);
    gUserInterface.ShowErrorAlert = saved_;
  }
  void (*saved_)(OSErr) = nullptr;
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

}  // namespace
