// Instrument definition files: a fixture with every kind of line imported
// into the program-name lists, written out for its destination and read
// back to the same lists.
#include "midi/files/instrument_files.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <string>
#include <vector>

#include "core/pascal_string_lists.h"
#include "core/pascal_strings.h"
#include "core/ui_hooks.h"
#include "docs/file_layer.h"
#include "docs/file_stream.h"
#include "midi/files/instrument_file_save.h"
#include "midi/ports/output_type_labels.h"
#include "midi/wiring.h"
#include "midi/files/program_names.h"
#include "model/editors_hooks.h"
#include "model/program_name_lists.h"
#include "tests/model/track_song_fixture.h"
#include "tests/support/save_chooser.h"
#include "tests/support/test_env.h"

namespace {

// Over the 31 characters a list name may have, so the import has to shorten it.
const std::string kLongName = "A list whose name is far longer than thirty-one characters";

// A Pascal string keeps its length in byte 0 and its characters from byte 1.
std::string Text(ConstStringPtr text) { return std::string(reinterpret_cast<const char*>(text + 1), text[0]); }

// Copies the bytes out, so the result stays valid after the handle is freed. A zero handle gives
// an empty vector.
std::vector<uint8_t> BytesOf(Handle h) {
  if (h == 0) return {};
  const auto* p = static_cast<const uint8_t*>(TbHandleDeref(h));
  return {p, p + TbHandleSize(h)};
}

// What a list holds, as the import and the round trip compare it.
struct ListContent {
  // Holds just the items that have a name, keyed by their number, so an empty item and a missing
  // one compare equal.
  std::map<int32_t, std::string> names;
  bool hasBank = false;
  uint8_t msb = 0, lsb = 0;
  std::vector<uint8_t> controllerNames;
  uint8_t originKind = 0;
  bool operator==(const ListContent& o) const {
    return names == o.names && hasBank == o.hasBank && msb == o.msb && lsb == o.lsb &&
           controllerNames == o.controllerNames && originKind == o.originKind;
  }
};

// Takes a deep copy of the global lists, so a test can free them, import again and compare.
// Entries without a names handle are skipped, and the map sorts by name, so the order of the
// entries does not matter.
std::map<std::string, ListContent> Lists() {
  std::map<std::string, ListContent> lists;
  for (int32_t i = 0; i < ProgramEntryCount(gProgramNameList); ++i) {
    const ProgramNameEntry& e = ProgramEntries(gProgramNameList)[i];
    if (e.names == 0) continue;
    ListContent& content = lists[Text(e.name)];
    for (int32_t n = 0; n < kProgramNamesPerList; ++n) {
      Str255 item;
      GetPStringListItem(e.names, item, n);
      if (item[0] != 0) content.names[n] = Text(item);
    }
    content.hasBank = ParseBankSelect(e.bankSelect, &content.msb, &content.lsb);
    content.controllerNames = BytesOf(e.controllerNames);
    content.originKind = e.originKind;
  }
  return lists;
}

std::map<std::string, std::map<int32_t, std::string>> gDrumMaps;
// Each map's destination: device type and port.
std::map<std::string, std::pair<int, int>> gDrumMapDestinations;

// Takes the place of the editors' hook that turns note names into a drum map, and records the
// names and the destination it was handed.
OSErr CaptureDrumMap(const ProgramNameEntry& list) {
  for (int32_t n = 0; n < kProgramNamesPerList; ++n) {
    Str255 item;
    GetPStringListItem(list.names, item, n);
    if (item[0] != 0) gDrumMaps[Text(list.name)][n] = Text(item);
  }
  gDrumMapDestinations[Text(list.name)] = {list.deviceType, list.port};
  return noErr;
}

class InstrumentFiles : public TrackSong {
 protected:
  void SetUp() override {
    WireMidi();
    MakeSong(1);
    // Imported note names go to the current track's destination, so the type and port set here are
    // the ones the drum map test expects.
    gCurrentTrack->deviceType = 21;
    gCurrentTrack->outputPort = 3;
    GetTrackDestination();
    // Kept before the hook is replaced, so TearDown can put the real set back.
    saved_ = gEditors;
    gEditors.NoteNamesToDrumMap = CaptureDrumMap;
    gDrumMaps.clear();
    gDrumMapDestinations.clear();
  }
  void TearDown() override {
    gEditors = saved_;
    FreeProgramNameList(&gProgramNameList, true);
    TrackSong::TearDown();
  }

  // The reader works on the global current file, so the file is opened into gCurrentFile first and
  // the global is reset after closing. The reader's status is returned, not checked here.
  static OSErr Import(const std::string& path) {
    const FileSpec spec = SpecOfPath(path);
    EXPECT_EQ(OpenFileSpec(&spec, kOpenRead, &gCurrentFile), noErr);
    const OSErr status = ReadInstrumentFile();
    CloseFile(gCurrentFile);
    gCurrentFile = kNoNativeFile;
    return status;
  }

  EditorsHooks saved_;
};

TEST_F(InstrumentFiles, ShortNamesStayAndLongOnesGetCheckLetters) {
  EXPECT_EQ(ShortenListName("General Bank"), "General Bank");
  // 31 characters is the longest name left as it is; one more brings in the check letters.
  EXPECT_EQ(ShortenListName(std::string(31, 'a')), std::string(31, 'a'));
  // 32 'a': s = 32 * 97 = 3104; 3104 & 31 = 0, (3104 >> 5) & 31 = 1.
  EXPECT_EQ(ShortenListName(std::string(32, 'a')), std::string(29, 'a') + "AB");
}

TEST_F(InstrumentFiles, AFixtureImportsWritesAndReadsBack) {
  ASSERT_EQ(Import(TestDataPath("midi/instruments.ins")), noErr);
  const std::map<std::string, ListContent> imported = Lists();

  const std::string longName = ShortenListName(kLongName);
  ASSERT_EQ(longName.size(), 31u);
  std::vector<std::string> names;
  for (const auto& [name, content] : imported) names.push_back(name);
  // The map sorts the names, so the long one, starting with A, comes first. The drum note names
  // are not among the lists.
  EXPECT_EQ(names, (std::vector<std::string>{longName, "General Bank", "Midis Bank", "Variation Bank"}));

  const ListContent& general = imported.at("General Bank");
  // A line longer than 255 characters is cut: its first piece names item 3.
  EXPECT_EQ(general.names, (std::map<int32_t, std::string>{{0, "Piano"}, {3, std::string(253, 'x')}, {5, "Strings"}}));
  EXPECT_TRUE(general.hasBank);
  EXPECT_EQ(general.msb, 0);
  EXPECT_EQ(general.lsb, 0);
  EXPECT_EQ(general.originKind, 0x43);
  EXPECT_FALSE(general.controllerNames.empty());

  // BasedOn fills only what the list leaves empty; method 1 selects with
  // controller 0 alone.
  const ListContent& variation = imported.at("Variation Bank");
  // Item 0 is empty in this list and comes from the list it is based on, while item 5 keeps its
  // own name.
  EXPECT_EQ(variation.names.at(0), "Piano");
  EXPECT_EQ(variation.names.at(5), "Warm Strings");
  EXPECT_TRUE(variation.hasBank);
  EXPECT_EQ(variation.msb, 1);
  EXPECT_EQ(variation.lsb, 0);

  EXPECT_FALSE(imported.at(longName).hasBank);  // Patch[*]
  const ListContent& midis = imported.at("Midis Bank");
  EXPECT_TRUE(midis.hasBank);
  EXPECT_EQ(midis.msb, 2);
  EXPECT_EQ(midis.lsb, 5);
  for (const auto& [name, content] : imported) EXPECT_EQ(content.controllerNames, general.controllerNames) << name;

  EXPECT_EQ(gDrumMaps, (std::map<std::string, std::map<int32_t, std::string>>{{"Drums", {{36, "Kick"}}}}));
  // The note names are the destination's, whose drum set they become.
  EXPECT_EQ(gDrumMapDestinations["Drums"], (std::pair<int, int>{21, 3}));

  // Written for the destination and read back: the same lists.
  const std::string written = MakeTestFolder("instruments") + "/written.ins";
  WriteFileBytes(written, "");
  const FileSpec spec = SpecOfPath(written);
  ASSERT_EQ(OpenSpecAsCurrentFile(&spec), noErr);
  EXPECT_EQ(WriteInstrumentFile(21, 3), noErr);
  CloseFile(gCurrentFile);
  gCurrentFile = kNoNativeFile;
  const std::string text = ReadFileBytes(written);
  // Lines must end in a bare line feed, with no carriage return.
  EXPECT_EQ(text.find('\r'), std::string::npos);
  // The patch number is the bank's msb * 128 + lsb: 1 * 128 + 0 = 128 here, and 2 * 128 + 5 = 261
  // for the next list.
  EXPECT_NE(text.find("Patch[128]=Variation Bank\n"), std::string::npos);
  EXPECT_NE(text.find("Patch[261]=Midis Bank\n"), std::string::npos);

  // Freed first, so the lists compared below can only come from the written file.
  FreeProgramNameList(&gProgramNameList, true);
  ASSERT_EQ(Import(written), noErr);
  EXPECT_EQ(Lists(), imported);
}

// Save As... of the program names: nothing to save asks nothing; otherwise
// the destination's label names the proposed file, and the file holds what
// the instrument file writer writes for the destination.
TEST_F(InstrumentFiles, TheDestinationsNamesAreSavedAsAnInstrumentFile) {
  // Kept so the last line of the test can put the real chooser back.
  const auto savedChooser = InstallSaveChooser();
  gSaveChooser.target = MakeTestFolder("instrument_save") + "/mine.ins";
  // Nothing has been imported yet, so the call returns before the chooser gets a proposed name.
  EXPECT_FALSE(SaveProgramNamesAsInstrumentFile());
  EXPECT_TRUE(gSaveChooser.proposed.empty()) << "no names: nothing is asked";

  ASSERT_EQ(Import(TestDataPath("midi/instruments.ins")), noErr);
  // Type 21 and port 3 are the current track's destination from SetUp, so its label is the name to
  // expect.
  const std::string label = Text(GetOutputTypeLabel(21, 3, false, 0));
  EXPECT_TRUE(SaveProgramNamesAsInstrumentFile());
  EXPECT_EQ(gSaveChooser.proposed, std::vector<std::string>{label + ".ins"});
  EXPECT_EQ(gSaveChooser.slots, std::vector<int16_t>{15});
  // The name of the file chosen, not the one proposed, is left in the scratch string.
  EXPECT_EQ(Text(gPascalScratch), "mine.ins");
  const std::string text = ReadFileBytes(gSaveChooser.target);
  EXPECT_NE(text.find("Patch[128]=Variation Bank\n"), std::string::npos);
  const std::map<std::string, ListContent> imported = Lists();
  FreeProgramNameList(&gProgramNameList, true);
  ASSERT_EQ(Import(gSaveChooser.target), noErr);
  EXPECT_EQ(Lists(), imported);

  gSaveChooser.target.clear();
  // Names are loaded this time, so unlike the first call this false comes from the chooser having
  // no target.
  EXPECT_FALSE(SaveProgramNamesAsInstrumentFile());
  gUserInterface.ChooseFileToSave = savedChooser;
}

}  // namespace
