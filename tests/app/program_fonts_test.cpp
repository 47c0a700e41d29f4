// Setup ▸ Font... in the built program under a script: the size chosen in
// the font chooser, plus 2, is the list size the saved song carries; a
// chooser that is not answered is cancelled and the song keeps its size.
// A menu command runs on the pass after its step, so each one is waited for.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/support/program_runs.h"
#include "tests/support/test_env.h"

namespace {

constexpr size_t kListSizeOffset = 100;  // big-endian u16 of the song's header

uint16_t SavedListSize(const std::string& path) {
  const std::string bytes = ReadFileBytes(path);
  if (bytes.size() < kListSizeOffset + 2) return 0xFFFF;
  return uint16_t(uint8_t(bytes[kListSizeOffset]) << 8 | uint8_t(bytes[kListSizeOffset + 1]));
}

TEST(ProgramFonts, TheChosenListFontSizeIsSavedWithTheSongAndACancelKeepsIt) {
  const ProgramHome home = FreshProgramHome("program_fonts");
  std::string err;
  const std::string plain = home.path + "/plain.bysq";
  const std::string cancelled = home.path + "/cancelled.bysq";
  const std::string chosen = home.path + "/chosen.bysq";
  const std::string script = WriteScript(home.path, "font.ks",
                                         "save " + plain + "\n"
                                         "menu Setup \"Font...\"\nwait passes 2\n"
                                         "save " + cancelled + "\n"
                                         "answer font \"DejaVu Serif\" 12\n"
                                         "menu Setup \"Font...\"\nwait passes 2\n"
                                         "save " + chosen + "\n"
                                         "quit\n");
  ASSERT_EQ(RunProgramToEnd({"--headless", "--script", script}, home.environment, &err), 0) << err;
  EXPECT_EQ(SavedListSize(cancelled), SavedListSize(plain));
  EXPECT_EQ(SavedListSize(chosen), 12 + 2);
}

}  // namespace
