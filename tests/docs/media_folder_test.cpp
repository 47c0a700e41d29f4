// The media folder and the names of derived files: the writability test
// that chooses the folder, the free name found by counting, the default
// document name stamped with the time, and the small name routines.
#include "docs/media_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <regex>
#include <string>

#include "core/ui_hooks.h"
#include "docs/document_save_state.h"
#include "docs/file_layer.h"
#include "model/track_names.h"
#include "platform/files.h"
#include "tests/support/pascal_text.h"
#include "tests/support/test_env.h"

namespace {

std::string Text(ConstStringPtr text) { return std::string(reinterpret_cast<const char*>(text + 1), text[0]); }

class MediaFolder : public ::testing::Test {
 protected:
  static void TearDownTestSuite() { CloseProgramResources(&resources_); }
  void SetUp() override {
    OpenProgramResources(&resources_, "media_folder_resources");
    folder_ = MakeTestFolder("media");
    ForgetDerivedSpecs();
  }
  void TearDown() override {
    ForgetDerivedSpecs();
    gUserInterface.ChooseFolderDialog = savedChooser_;
  }
  const decltype(gUserInterface.ChooseFolderDialog) savedChooser_ = gUserInterface.ChooseFolderDialog;

  std::string Derived(const std::string& source, const std::string& extension, bool strip) {
    FileReply reply{};
    if (MakeDerivedFileSpec(&reply, P(extension).data(), P(source).data(), strip) != 1) return "";
    EXPECT_EQ(reply.derivedWord, -1);
    return Text(reply.spec.name);
  }

  static int16_t resources_;
  std::string folder_;
};
int16_t MediaFolder::resources_ = -1;

TEST_F(MediaFolder, NameRoutines) {
  const std::pair<const char*, int16_t> dots[] = {{"Song.ksd", 4}, {"archive.tar.gz", 11}, {"noext", 5}, {"a.b", 1}};
  for (const auto& [name, dot] : dots) EXPECT_EQ(FindExtensionDot(P(name).data()), dot) << name;

  const std::pair<const char*, const char*> mixes[] = {{"SongMix", "Song"}, {"Mixdown", "Mixdown"}, {"Mix", ""}};
  for (const auto& [name, stripped] : mixes) {
    auto text = P(name);
    StripMixSuffix(text.data());
    EXPECT_EQ(Text(text.data()), stripped) << name;
  }

  std::string name = "a<b>c:d\"e/f\\g|h?i*j.k";
  EXPECT_EQ(ReplaceInvalidNameChars(name.data(), int32_t(name.size())), int32_t(name.size()));
  EXPECT_EQ(name, "a_b_c_d_e_f_g_h_i_j.k");
}

TEST_F(MediaFolder, DerivedNamesCountUpToTheFirstFreeOne) {
  gSaveSpec = SpecOfPath(folder_ + "/Song.bysq");
  EXPECT_EQ(Derived("/elsewhere/Take.wav", ".AIF", true), folder_ + "/Take.AIF");
  EXPECT_EQ(Text(gMediaFolderSpec.name), folder_);
  for (const char* taken : {"Take.AIF", "Take1.AIF"}) {
    WriteFileBytes(folder_ + "/" + taken, "x");
  }
  EXPECT_EQ(Derived("/elsewhere/Take.wav", ".AIF", true), folder_ + "/Take2.AIF");
  // Without strip the source's extension stays; invalid characters go.
  EXPECT_EQ(Derived("/elsewhere/Take?.wav", ".AIF", false), folder_ + "/Take_.wav.AIF");

  // A name made from a track's name stays one entry of the media folder.
  EXPECT_EQ(Derived("../x", ".AIF", false), folder_ + "/x.AIF");
  EXPECT_EQ(Derived("..", ".AIF", false), folder_ + "/...AIF");
  EXPECT_EQ(Derived(std::string("Ta\0ke", 5), ".AIF", false), folder_ + "/Ta_ke.AIF");

  // The default document name gets a stamp of twelve digits.
  const std::string stamped = Derived(Text(GetDefaultName()), ".mid", false);
  EXPECT_TRUE(std::regex_match(stamped, std::regex(std::regex_replace(folder_ + "/" + Text(GetDefaultName()),
                                                                      std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)") +
                                                   R"(\d{12}\.mid)")))
      << stamped;
}

TEST_F(MediaFolder, AFolderThatCannotTakeAFileIsRefused) {
  // A folder that is gone: -43, and it still becomes the media folder.
  const FileSpec gone = SpecOfPath(folder_ + "/gone/Song.bysq");
  EXPECT_EQ(TestFolderWritable(&gone), kErrFileNotFound);
  EXPECT_EQ(Text(gMediaFolderSpec.name), folder_ + "/gone");

  // A folder no file can be made in (not even by the superuser): the save
  // target and the media folder are forgotten.
  gSaveSpec = SpecOfPath("/proc/Song.bysq");
  const FileSpec locked = SpecOfPath("/proc/Song.bysq");
  EXPECT_NE(TestFolderWritable(&locked), noErr);
  EXPECT_EQ(gMediaFolderSpec.name[0], 0);
  EXPECT_EQ(gSaveSpec.name[0], 0);

  const FileSpec fine = SpecOfPath(folder_ + "/Song.bysq");
  EXPECT_EQ(TestFolderWritable(&fine), noErr);
  EXPECT_EQ(NativeFileExists((folder_ + "/isPathWriteable.zzz").c_str()), kErrFileNotFound);
}

TEST_F(MediaFolder, WithoutAFolderTheUserIsAsked) {
  // Cancelled: no name.
  EXPECT_EQ(Derived("Take.wav", ".AIF", true), "");

  // A folder chosen: the name is made in it.
  static std::string chosen;
  chosen = folder_ + "/";
  // The documents layer reaches the folder chooser through the user
  // interface's record: the test answers in its place.
  gUserInterface.ChooseFolderDialog = [](FileReply* reply, int16_t slot) -> OSErr {
    EXPECT_EQ(slot, kMediaFolderChooserSlot);
    reply->spec = SpecOfPath(chosen);
    reply->good = 1;
    return noErr;
  };
  EXPECT_EQ(Derived("Take.wav", ".AIF", true), folder_ + "/Take.AIF");
  EXPECT_EQ(Text(gMediaFolderSpec.name), folder_);
}

}  // namespace
