// The About text: the program's name, the architecture and the version as
// its version word and build number give it.
#include "app/about_window.h"

#include <gtest/gtest.h>

#include "app/program_shell.h"
#include "model/document_header.h"

namespace {

TEST(AboutText, VersionFromTheWordAndTheBuild) {
  const struct Case {
    uint16_t word;
    uint32_t build;
    bool full;
    const char* text;
  } cases[] = {
      {0x760, 0, true, "Kestel Sequencer x86 7.6 "},
      {0x760, 12, true, "Kestel Sequencer x86 7.6.0.12 "},
      {0x751, 0, true, "Kestel Sequencer x86 7.5.1 "},
      {0x760, 12, false, "7.6 "},
      {0x751, 3, false, "7.5.1.3 "},
  };
  std::snprintf(gAppName, sizeof gAppName, "%s", "Kestel Sequencer");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    gProgramVersionWord = c.word;
    gProgramBuildNumber = c.build;
    EXPECT_EQ(BuildAboutText(c.full), c.text);
  }
}

}  // namespace
