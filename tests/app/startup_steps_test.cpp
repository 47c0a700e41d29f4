// Start-up's and quit's own steps: the list font taken from the stored
// setup record (bounded by its field), the list font set by name, the
// add-on colour styles dropped while other resources stay, and the
// clipboard emptied at quit; a new document rebuilds the lane selection
// before the soft-synth ports; quit stops the arpeggiator and the remote
// control first and lets the clipboard and the add-on file go.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/program_shell.h"
#include "core/program_folders.h"
#include "core/stored_records.h"
#include "docs/preferences_resources.h"
#include "midi/files/setup_record.h"
#include "model/clipboard.h"
#include "model/current_state.h"
#include "model/generators_hooks.h"
#include "model/plugins_hooks.h"
#include "model/section_lifecycle.h"
#include "platform/draw/fonts.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "platform/resources.h"
#include "tests/docs/document_test_song.h"
#include "tests/support/pascal_text.h"
#include "tests/support/test_env.h"
#include "ui/colour_scheme_files.h"
#include "ui/colour_schemes.h"
#include "ui/editor_lane_hooks.h"
#include "ui/drawing_fonts.h"
#include "ui/toolkit/style_pictures.h"

namespace {

std::string NameOf(const uint8_t* pstring) { return std::string(reinterpret_cast<const char*>(pstring + 1), pstring[0]); }

std::vector<uint8_t> PString(const std::string& text) {
  std::vector<uint8_t> out(1, uint8_t(text.size()));
  out.insert(out.end(), text.begin(), text.end());
  return out;
}

// The preferences of this test process's fresh home, owned by it.
class ListFont : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("XDG_RUNTIME_DIR", MakeTestFolder("locks").c_str(), 1);
    UsePreferencesFileReadWrite();
    ASSERT_TRUE(OwnsPreferences());
    gListFontName[0] = 0;
  }
  void TearDown() override {
    ClosePreferencesResources();
    gListFont = 1;
    gListFontName[0] = 0;
  }

  static void StoreSetupWithName(uint8_t lengthByte, const std::string& text) {
    std::vector<uint8_t> record(size_t(kSetupRecordSize), 'x');
    record[kSetupListFontName] = lengthByte;
    std::memcpy(record.data() + kSetupListFontName + 1, text.data(), text.size());
    ASSERT_EQ(SaveBmidRecord(kStoredMidiSetup, record.data(), kSetupRecordSize, nullptr), noErr);
  }
};

TEST_F(ListFont, TakesTheSetupRecordsNameWithinItsField) {
  RemoveBmidRecord(kStoredMidiSetup);
  ReadListFontFromSetup();
  EXPECT_EQ(gListFontName[0], 0) << "no stored record leaves the name";

  StoreSetupWithName(5, "Arial");
  ReadListFontFromSetup();
  EXPECT_EQ(NameOf(gListFontName), "Arial");

  // A damaged length byte cannot reach the fields after the name's.
  StoreSetupWithName(255, std::string(kSetupListFontNameRoom - 1, 'N'));
  ReadListFontFromSetup();
  EXPECT_EQ(NameOf(gListFontName), std::string(kSetupListFontNameRoom - 1, 'N'));
}

TEST_F(ListFont, SetByNameSavesTheNameAndMakesItsFontTheListFont) {
  int16_t arial = 0;
  TbFontNumberGet(PString("Arial").data(), &arial);
  struct Case {
    std::string name;
    std::string saved;
    int16_t font;
  };
  const Case cases[] = {
      {"Arial", "Arial", arial},
      {"", "", 1},
      {std::string(70, 'L'), std::string(kListFontNameSize - 1, 'L'), -1},
  };
  for (const Case& c : cases) {
    SetListFontByName(PString(c.name).data());
    EXPECT_EQ(NameOf(gListFontName), c.saved) << c.name;
    if (c.font >= 0) EXPECT_EQ(gListFont, c.font) << c.name;
    EXPECT_NE(gListFont, 0) << c.name;
  }
  // The saved name itself may be given back.
  SetListFontByName(PString("Arial").data());
  SetListFontByName(gListFontName);
  EXPECT_EQ(NameOf(gListFontName), "Arial");
  EXPECT_EQ(gListFont, arial);
}

Handle Block(int32_t size) {
  Handle h = TbHandleNewZeroed(size);
  EXPECT_NE(h, Handle(0));
  return h;
}

TEST(AddOnStyles, RemovingThemKeepsTheFilesOtherResources) {
  RemoveAddOnStyleResources();  // no add-on file: nothing to do

  const FileSpec spec = SpecOfPath(MakeTestFolder("add-on-styles") + "/add-on");
  TbResourceFileCreate(&spec, FourCC("KSTL"), FourCC("rsrc"));
  const ResFileRef addOn = TbResourceFileOpen(&spec, kResPermReadWrite);
  ASSERT_NE(addOn, -1);
  for (const ResType type : {FourCC("KSTL"), FourCC("JPEG"), FourCC("clut"), FourCC("PICT")})
    for (int16_t id : {700, 701}) TbResourceAdd(Block(16), type, id, nullptr);
  gAddOnResFile = addOn;
  TbResourceFileUse(addOn);
  const ResFileRef before = TbResourceFileCurrent();

  RemoveAddOnStyleResources();

  EXPECT_EQ(TbResourceFileCurrent(), before);
  for (const ResType type : {FourCC("KSTL"), FourCC("JPEG"), FourCC("clut")})
    EXPECT_EQ(TbResourceCountInCurrent(type), 0);
  EXPECT_EQ(TbResourceCountInCurrent(FourCC("PICT")), 2);
  gAddOnResFile = -1;
  TbResourceFileClose(addOn);
}

// The names of the add-on file's schemes.
std::vector<std::string> StoredSchemeNames() {
  std::vector<std::string> names;
  const ResFileRef previous = TbResourceFileCurrent();
  TbResourceFileUse(gAddOnResFile);
  for (int16_t index = 1; index <= TbResourceCountInCurrent(FourCC("KSTL")); ++index) {
    const Handle scheme = TbResourceGetIndexedInCurrent(FourCC("KSTL"), index);
    Str255 name;
    TbResourceInfoGet(scheme, nullptr, nullptr, name);
    names.emplace_back(reinterpret_cast<const char*>(name + 1), name[0]);
    TbResourceRelease(scheme);
  }
  TbResourceFileUse(previous);
  std::sort(names.begin(), names.end());
  return names;
}

TEST(AddOnStyles, TheStartUpReadsTheStyleFolderAndDropsSchemesWhoseFilesAreGone) {
  char styles[260];
  GetFolderPathWithSubfolder(styles, sizeof styles, kCsidlCommonAppData, kCompanyFolder, kStyleFolderName);
  ASSERT_EQ(NativeFolderCreate(styles), noErr);
  const std::string alpha = std::string(styles) + "/Alpha.KSTY";
  WriteFileBytes(alpha, "KestelColorScheme \"Alpha\"\r\n{\r\nDBYT = 1\r\n");
  ASSERT_EQ(OpenAddOnResourceFile(), noErr);
  const auto addStray = [] {
    TbResourceFileUse(gAddOnResFile);
    TbResourceAdd(Block(kStyleRecordBytes), FourCC("KSTL"), 20000, P("Stray").data());
  };
  addStray();

  ImportColorSchemeFiles(false);
  EXPECT_EQ(StoredSchemeNames(), (std::vector<std::string>{"Alpha", "Stray"}));
  // Held at start-up, the option key drops what no file brings back; the
  // add-on file is written back for the next start.
  ImportColorSchemeFiles(true);
  TbResourceFileClose(gAddOnResFile);
  gAddOnResFile = -1;
  ASSERT_EQ(OpenAddOnResourceFile(), noErr);
  EXPECT_EQ(StoredSchemeNames(), (std::vector<std::string>{"Alpha"}));
  // Without a single style file the add-on schemes go.
  addStray();
  NativeFileDelete(alpha.c_str());
  ImportColorSchemeFiles(false);
  EXPECT_EQ(StoredSchemeNames(), std::vector<std::string>{});

  TbResourceFileClose(gAddOnResFile);
  gAddOnResFile = -1;
  ClosePreferencesResources();
}

TEST(Clipboard, ClearingItFreesTheSectionAndTheInfo) {
  Handle section = 0;
  ASSERT_EQ(NewOneTrackSectionBlock(&section), noErr);
  gClipboardSection = section;
  gClipboardInfo = Block(32);
  gClipboardKind = 2;
  ClearClipboardSection(1);
  EXPECT_EQ(gClipboardSection, Handle(0));
  EXPECT_EQ(gClipboardInfo, Handle(0));
  EXPECT_EQ(gClipboardKind, 0);
  ClearClipboardSection(1);  // an empty clipboard stays empty
  EXPECT_EQ(gClipboardSection, Handle(0));
}

// The calls a new document and a quit make into the lanes, the plug-in
// host and the generators, in order.
std::vector<std::string> gSteps;

class DocumentLife : public DocumentSong {
 protected:
  void SetUp() override {
    DocumentSong::SetUp();
    savedLanes_ = gEditorLanes;
    savedPlugins_ = gPluginHost;
    savedGenerators_ = gGenerators;
    gEditorLanes.ResetEditorSlotSelection = [] { gSteps.push_back("lane selection"); };
    gPluginHost.RebuildSynthPorts = [] { gSteps.push_back("synth ports"); };
    gGenerators.SetRealTimeArpeggiatorOn = [](uint8_t on) { gSteps.push_back("arpeggiator " + std::to_string(on)); };
    gGenerators.RemoteControlStopHook = [] { gSteps.push_back("remote control"); };
    BuildSong();
    gSteps.clear();
    gDocumentDirty = 1;
  }
  void TearDown() override {
    gEditorLanes = savedLanes_;
    gPluginHost = savedPlugins_;
    gGenerators = savedGenerators_;
    gQuitRequested = 0;
    DocumentSong::TearDown();
  }
  EditorLaneHooks savedLanes_{};
  PluginHostHooks savedPlugins_{};
  GeneratorHooks savedGenerators_{};
};

TEST_F(DocumentLife, ANewDocumentRebuildsTheLaneSelectionThenTheSynthPorts) {
  NewDocumentCommand(0);
  // Clearing the old document switches the arpeggiator off on its way.
  std::vector<std::string> rebuilt;
  for (const std::string& step : gSteps)
    if (step != "arpeggiator 0") rebuilt.push_back(step);
  EXPECT_EQ(rebuilt, (std::vector<std::string>{"lane selection", "synth ports"}));
  EXPECT_EQ(gDocumentDirty, 0);
}

TEST_F(DocumentLife, AQuitStopsTheArpeggiatorFirstAndLetsTheClipboardAndTheAddOnFileGo) {
  Handle section = 0;
  ASSERT_EQ(NewOneTrackSectionBlock(&section), noErr);
  gClipboardSection = section;
  const FileSpec spec = SpecOfPath(MakeTestFolder("quit-add-on") + "/add-on");
  TbResourceFileCreate(&spec, FourCC("KSTL"), FourCC("rsrc"));
  gAddOnResFile = TbResourceFileOpen(&spec, kResPermReadWrite);
  ASSERT_NE(gAddOnResFile, -1);
  gDocumentDirty = 0;

  QuitProgram(0);

  // Clearing the document may switch the arpeggiator off again later.
  ASSERT_GE(gSteps.size(), 2u);
  EXPECT_EQ(gSteps[0], "arpeggiator 0");
  EXPECT_EQ(gSteps[1], "remote control");
  EXPECT_EQ(gClipboardSection, Handle(0));
  EXPECT_EQ(gAddOnResFile, -1);
  EXPECT_EQ(gQuitRequested, 1);
}

}  // namespace
