// A movie opened in the built program under a script: its sound comes in on
// a track and the Movie window comes up showing its first frame, read back
// from the window's picture. The movie is made here by ffmpeg: a gray
// picture with a tone.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/app/window_picture.h"
#include "tests/audiofiles/audio_tool_runs.h"
#include "tests/support/program_runs.h"
#include "tests/support/test_env.h"
#include "tests/support/text_lines.h"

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

// The Movie window is made only when a movie opens, after the start placed
// every other window: it still comes back where the user left it at the
// last quit, and a run that opened no movie keeps that place too.
TEST(MovieWindowRun, TheMovieWindowComesBackWhereTheLastRunLeftIt) {
  const std::string folder = MakeTestFolder("movie_window_place");
  const std::string movie = MakeGrayMovie(folder);
  const std::string placed = folder + "/placed.txt", back = folder + "/back.txt";
  const ProgramHome home = FreshProgramHome("movie_window_place_home");
  const auto run = [&home](const std::string& script) {
    std::string err;
    EXPECT_EQ(RunProgramToEnd({"--headless", "--script", script}, home.environment, &err), 0) << err;
  };
  const std::string opened = "open \"" + movie + "\"\nwait passes 5\n";
  run(WriteScript(folder, "move.ks",
                  opened + "dump-place Movie " + placed + "\nmove Movie 30 50 240 180\nwait passes 2\n"
                  "dump-place Movie " + placed + "\nanswer dialog 3\nquit\n"));
  run(WriteScript(folder, "without.ks", "wait passes 3\nquit\n"));
  run(WriteScript(folder, "again.ks", opened + "dump-place Movie " + back + "\nanswer dialog 3\nquit\n"));
  const std::vector<std::string> before = LinesWith(ReadFileBytes(placed), "\"Movie\"");
  const std::vector<std::string> after = LinesWith(ReadFileBytes(back), "\"Movie\"");
  ASSERT_EQ(before.size(), 2u);
  ASSERT_NE(before[1], before[0]) << "the move placed the window elsewhere";
  // The move's size: the screen rectangle's last two numbers less its first two.
  int left = 0, top = 0, right = 0, bottom = 0;
  ASSERT_EQ(std::sscanf(before[1].c_str(), "\"Movie\" %*s %*s %d %d %d %d", &left, &top, &right, &bottom), 4)
      << before[1];
  EXPECT_EQ(right - left, 240);
  EXPECT_EQ(bottom - top, 180);
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(after[0], before[1]);
}

}  // namespace
