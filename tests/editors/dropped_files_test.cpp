// Several files dropped on the graphic editor are opened one after the
// other, the first replacing the song and the others adding to it, and the
// batch stops at the file whose open the user cancelled. The program's
// opener is replaced by a recorder that answers from a script.
#include "editors/dropped_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ui_hooks.h"
#include "tests/model/track_song_fixture.h"
#include "ui/window_records.h"

namespace {

std::vector<FileOpenResult> gAnswers;  // the opener's answer to each file in turn
std::vector<int32_t> gModes;           // the mode each file was opened with

FileOpenResult OpenRecorder(const FileSpec*, int32_t mode, int32_t) {
  const FileOpenResult answer = gModes.size() < gAnswers.size() ? gAnswers[gModes.size()] : FileOpenResult::kNotOpened;
  gModes.push_back(mode);
  return answer;
}

class DroppedFilesTest : public TrackSong {
 protected:
  void SetUp() override {
    MakeSong(1);
    saved_ = gProgram.OpenOrDeferFile;
    gProgram.OpenOrDeferFile = OpenRecorder;
    gModes.clear();
  }
  void TearDown() override {
    gProgram.OpenOrDeferFile = saved_;
    TrackSong::TearDown();
  }
  decltype(ProgramHooks::OpenOrDeferFile) saved_ = nullptr;
};

TEST_F(DroppedFilesTest, ABatchStopsWhereTheUserCancelled) {
  using R = FileOpenResult;
  constexpr int32_t kReplacing = 1, kAdding = 0;
  struct Case {
    const char* what;
    std::vector<R> answers;
    std::vector<int32_t> modes;
  };
  const Case cases[] = {
      {"cancelled at once", {R::kCancelled, R::kNotOpened, R::kNotOpened}, {kReplacing}},
      {"cancelled second", {R::kNotOpened, R::kCancelled, R::kNotOpened}, {kReplacing, kAdding}},
      {"none cancelled", {R::kNotOpened, R::kNotOpened, R::kNotOpened}, {kReplacing, kAdding, kAdding}},
      {"all waiting for the frame", {R::kDeferred, R::kDeferred, R::kDeferred}, {kReplacing, kAdding, kAdding}},
  };
  const FileSpec file{};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gAnswers = c.answers;
    gModes.clear();
    for (size_t i = 0; i < c.answers.size(); ++i) ASSERT_EQ(QueueDroppedFile(kKindGraphicEditor, 0, &file), noErr);
    OpenQueuedDocuments();
    EXPECT_EQ(gModes, c.modes);
    // The list is empty afterwards: nothing is opened twice.
    gModes.clear();
    OpenQueuedDocuments();
    EXPECT_TRUE(gModes.empty());
  }
}

}  // namespace
