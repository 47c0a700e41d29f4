// What the program's own texts say: no text names a platform component
// that this program does not run on.
#include <gtest/gtest.h>

#include <string>

#include "platform/memory.h"
#include "platform/resources.h"
#include "tests/ui/dialog_fixture.h"

namespace {

std::string TypeName(ResType type) {
  return {char(type >> 24), char(type >> 16), char(type >> 8), char(type)};
}

// Every resource that holds texts a user reads: dialogs, strings and string
// lists, menus, the error list, window titles and styles.
constexpr ResType kTextTypes[] = {FourCC("KDLG"), FourCC("KSTR"), FourCC("STR#"), FourCC("KMNU"),
                                  FourCC("SERR"), FourCC("WIND"), FourCC("KSTL")};

// Components of other systems: the texts name what stands in their place
// here (the 1 ms timer thread, FFmpeg, ALSA and JACK ports, the machine's
// own architecture).
constexpr const char* kForeignComponents[] = {
    "Multimedia Timer", "Time Manager",  "QuickTime", "Quicktime", "Media Foundation", "Microsoft",
    "GS Wavetable",     "Sound Manager", "get info",  "OMS ",      "x86",              "for Windows",
    "Alias Manager"};

class DialogTexts : public DialogFixture {};

TEST_F(DialogTexts, NoTextNamesAComponentOfAnotherSystem) {
  TbResourceFileUse(program_);
  int32_t scanned = 0;
  for (ResType type : kTextTypes) {
    const int16_t count = TbResourceCountInCurrent(type);
    for (int16_t index = 1; index <= count; ++index) {
      const Handle resource = TbResourceGetIndexedInCurrent(type, index);
      ASSERT_NE(resource, 0u);
      int32_t size = 0;
      const auto* bytes = static_cast<const char*>(TbHandleDerefSized(resource, &size));
      const std::string text(bytes, size_t(size));
      int16_t id = 0;
      TbResourceInfoGet(resource, &id, nullptr, nullptr);
      for (const char* name : kForeignComponents)
        EXPECT_EQ(text.find(name), std::string::npos)
            << "resource '" << TypeName(type) << "' " << id << " names \"" << name << "\"";
      TbResourceRelease(resource);
      ++scanned;
    }
  }
  EXPECT_GT(scanned, 50);  // the program's texts were there to read
}

}  // namespace
