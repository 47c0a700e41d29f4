// A movie opened in the built program under a script: its sound comes in on
// a track and the Movie window comes up showing its first frame, read back
// from the window's picture. The movie is made here by ffmpeg: a gray
// picture with a tone.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/app/window_picture.h"
#include "tests/audiofiles/audio_tool_runs.h"
#include "tests/support/program_runs.h"
#include "tests/support/test_env.h"

namespace {

constexpr uint32_t kGray = 0x80;

// A gray picture with a tone, in the folder.
std::string MakeGrayMovie(const std::string& folder) {
  const std::string movie = folder + "/gray.mkv";
  const std::string command =
      "ffmpeg -v error -y -f lavfi -i 'color=c=0x808080:s=64x48:r=10:d=2' -f lavfi -i 'sine=f=440:d=2' "
      "-c:v ffv1 -c:a flac '" + movie + "'";
  EXPECT_EQ(RunTool(command).status, 0) << command;
  return movie;
}

bool IsGray(uint32_t pixel) {
  for (int shift : {16, 8, 0}) {
    if (std::abs(int((pixel >> shift) & 0xFF) - int(kGray)) > 2) return false;
  }
  return true;
}

// The steps that open the movie and take the Movie window's picture; the
// answer is for the question a changed song asks next.
std::string OpenMovieSteps(const std::string& movie, const std::string& picture) {
  return "open \"" + movie + "\"\nwait passes 5\npicture Movie \"" + picture + "\"\nanswer dialog 3\n";
}

TEST(MovieWindowRun, OpeningAMovieShowsItsPictureInTheMovieWindow) {
  const std::string folder = MakeTestFolder("movie_window_run");
  const std::string movie = MakeGrayMovie(folder);
  const std::string picture = folder + "/movie.png";
  const std::string script = WriteScript(folder, "movie.ks", OpenMovieSteps(movie, picture) + "quit\n");
  const ProgramHome home = FreshProgramHome("movie_window_home");
  std::string err;
  ASSERT_EQ(RunProgramToEnd({"--headless", "--script", script}, home.environment, &err), 0) << err;
  const Picture shown(picture);
  ASSERT_TRUE(shown.Read()) << err;
  // The picture as large as fits, centred: its middle, and the middle of
  // each side of the area it fills, are the movie's gray.
  const int width = shown.ClientWidth();
  const int height = shown.ClientHeight();
  ASSERT_GT(width, 0);
  ASSERT_GT(height, 0);
  int shownWidth = width, shownHeight = width * 3 / 4;
  if (shownHeight > height) {
    shownHeight = height;
    shownWidth = height * 4 / 3;
  }
  const int left = (width - shownWidth) / 2, top = (height - shownHeight) / 2;
  for (const auto& [x, y] : {std::pair{width / 2, height / 2}, {left + 1, height / 2}, {left + shownWidth - 2, height / 2},
                             {width / 2, top + 1}, {width / 2, top + shownHeight - 2}}) {
    const uint32_t pixel = shown.At(x, y);
    for (int shift : {16, 8, 0}) {
      EXPECT_NEAR(double((pixel >> shift) & 0xFF), double(kGray), 2.0) << std::hex << pixel << " at " << std::dec << x
                                                                         << "," << y;
    }
  }
}

// The movie belongs to the song it was opened with: a new document lets go
// of it, and the Movie window shows its backdrop where the picture was.
TEST(MovieWindowRun, ANewDocumentLetsGoOfTheLastOnesMovie) {
  const std::string folder = MakeTestFolder("movie_window_new");
  const std::string movie = MakeGrayMovie(folder);
  const std::string before = folder + "/before.png";
  const std::string after = folder + "/after.png";
  const std::string script = WriteScript(folder, "movie.ks",
                                         OpenMovieSteps(movie, before) +
                                         "menu File New\n"
                                         "wait passes 5\n"
                                         "picture Movie \"" + after + "\"\n"
                                         "quit\n");
  const ProgramHome home = FreshProgramHome("movie_window_new_home");
  std::string err;
  ASSERT_EQ(RunProgramToEnd({"--headless", "--script", script}, home.environment, &err), 0) << err;
  const Picture shown(before);
  ASSERT_TRUE(shown.Read()) << err;
  ASSERT_TRUE(IsGray(shown.At(shown.ClientWidth() / 2, shown.ClientHeight() / 2))) << "the movie was shown";
  const Picture left(after);
  ASSERT_TRUE(left.Read()) << err;
  const uint32_t middle = left.At(left.ClientWidth() / 2, left.ClientHeight() / 2);
  EXPECT_FALSE(IsGray(middle)) << std::hex << middle << ": the last document's picture is still shown";
}

}  // namespace
