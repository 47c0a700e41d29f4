// The Preferences dialog driven like a user: values changed on several
// pages reach the settings as each page is left and Cancel puts every one
// back; Save writes the stream and the resource records that a fresh read
// of the files gives back; the MIDI input buffer size becomes a power of
// two from 64 up, whatever the entry; the horizontal-scroll setting shows
// and reads back in its signed form.
#include "ui/preferences_dialog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "audio/graph/node_profile.h"
#include "audiofiles/record_files.h"
#include "core/note_names.h"
#include "core/pascal_string_lists.h"
#include "docs/companion_files.h"
#include "docs/plugin_folder_setting.h"
#include "docs/preference_fields.h"
#include "docs/preferences_resources.h"
#include "midi/clock/midi_clock.h"
#include "midi/ports/midi_settings.h"
#include "midi/files/preferences_file.h"
#include "midi/input/input_destinations.h"
#include "midi/input/thru.h"
#include "model/audiofiles_hooks.h"
#include "model/undo_store.h"
#include "platform/bytes.h"
#include "platform/memory.h"
#include "platform/registry.h"
#include "platform/win/controls/common_controls.h"
#include "platform/win/controls/list_controls.h"
#include "platform/win/manager/message.h"
#include "tests/support/pascal_text.h"
#include "tests/ui/dialog_fixture.h"
#include "tests/support/dialog_text_fit.h"
#include "ui/preference_settings.h"
#include "ui/preferences_pages.h"

namespace {

// Every value a page can change, as bytes, so that two moments compare whole.
std::vector<uint8_t> SettingsBytes() {
  std::vector<uint8_t> bytes;
  auto add = [&bytes](const void* at, size_t size) {
    const auto* first = static_cast<const uint8_t*>(at);
    bytes.insert(bytes.end(), first, first + size);
  };
  add(gSettingsHead, 12);
  add(&gSelectionHighlightColour, sizeof gSelectionHighlightColour);
  add(&gPlayBarColour, sizeof gPlayBarColour);
  add(&gContinuousDataColour, sizeof gContinuousDataColour);
  uint8_t profileOn = gProfileOn.load();
  for (const uint8_t* byte : {&gThruTimeCode, &gThruOptions, &gNoteNameOptions, &gDisplayOptions, &gCheckOptions,
                              &profileOn, &gJukeboxFlags[0], &gJukeboxFlags[1], &gOverviewKeys, &gOverviewQuality})
    add(byte, 1);
  for (const int32_t* value : {&gSleepTimerSeconds, &gSysexInputBufferSize, &gPlaybackAllocationBytes,
                               &gRecordBufferCount, &gRecordBufferBytes, &gRecordPreallocMegabytes,
                               &gMidiInputBufferSize})
    add(value, sizeof *value);
  add(&gOverviewFlags, sizeof gOverviewFlags);
  add(&gHorizontalScrollButton, sizeof gHorizontalScrollButton);
  add(gMp3ExportSettings, sizeof gMp3ExportSettings);
  add(gVstPluginPath, sizeof gVstPluginPath);
  return bytes;
}

class PreferencesDialog : public DialogFixture {
 protected:
  static void SetUpTestSuite() {
    DialogFixture::SetUpTestSuite();
    const std::string locks = MakeTestFolder("preference_locks");
    setenv("XDG_RUNTIME_DIR", locks.c_str(), 1);
  }
  void SetUp() override {
    DialogFixture::SetUp();
    ASSERT_EQ(AllocUndoStore(4), noErr);
    gLastPreferencesPage = kPageGeneral;
    gSysexInputBufferSize = 8 * 1024;
    gMidiInputBufferSize = 1024;
    gRecordBufferCount = 4;
    gNoteNameOptions = 0;
    gThruTimeCode = 0;
    gHorizontalScrollButton = -1;
    std::memset(gMp3ExportSettings, 0, sizeof gMp3ExportSettings);
    StoreField<int32_t>(gMp3ExportSettings, kMp3BitRateAt, 192);
    StoreField<int32_t>(gMp3ExportSettings, kMp3ConstantFlagAt, 1);
  }
  void TearDown() override {
    ReleaseTagDefaults();
    ClosePreferencesResources();
    DialogFixture::TearDown();
  }

  // The page shown: the dialog's child dialog.
  static HWND Page(HWND dialog) {
    for (HWND child = GetWindow(dialog, GW_CHILD); child != 0; child = GetWindow(child, GW_HWNDNEXT)) {
      char name[32];
      GetClassName(child, name, int32_t(sizeof name));
      if (std::strcmp(name, "#32770") == 0) return child;
    }
    return 0;
  }
  // Chooses the tab as a click does: the selection, then its notification.
  static HWND ShowTab(HWND dialog, int32_t page) {
    HWND tabs = 0;
    for (HWND child = GetWindow(dialog, GW_CHILD); child != 0 && tabs == 0; child = GetWindow(child, GW_HWNDNEXT)) {
      char name[32];
      GetClassName(child, name, int32_t(sizeof name));
      if (std::strcmp(name, WC_TABCONTROL) == 0) tabs = child;
    }
    SendMessage(tabs, TCM_SETCURSEL, WPARAM(page), 0);
    NMHDR header{tabs, 0, TCN_SELCHANGE};
    SendMessage(dialog, WM_NOTIFY, 0, LPARAM(&header));
    return Page(dialog);
  }
  static void Click(HWND page, int32_t item) {
    SendMessage(page, WM_COMMAND, MAKEWPARAM(item, BN_CLICKED), LPARAM(GetDlgItem(page, item)));
  }
  // Runs the dialog; `user` acts on it and names the button that ends it.
  static int32_t Run(const std::function<int32_t(HWND dialog)>& user) {
    AnswerLiveDialogs([&user](int32_t templateId, HWND dialog) {
      return templateId == kPreferencesTemplate ? user(dialog) : 0;
    });
    PreferencesPageState state;
    return RunPreferencesDialog(&state);
  }
};

TEST_F(PreferencesDialog, CancelPutsBackEveryValueThePagesChanged) {
  gLastPreferencesPage = kPageBuffers;
  const std::vector<uint8_t> before = SettingsBytes();
  const int32_t undoLevels = gUndoLevels;
  const int32_t result = Run([](HWND dialog) {
    HWND page = Page(dialog);
    EXPECT_EQ(ItemText(page, 23), "1024");  // the dialog opens on the page shown last
    SetDlgItemText(page, 4, "100");
    SetDlgItemText(page, 6, "99");
    SetDlgItemText(page, 20, "9");
    SetDlgItemText(page, 23, "1000");
    page = ShowTab(dialog, kPageGeneral);
    // The page left has already changed the settings, within its ranges.
    EXPECT_EQ(gSysexInputBufferSize, 100 * 1024);
    EXPECT_EQ(gRecordBufferCount, 8);
    EXPECT_EQ(gMidiInputBufferSize, 512);
    CheckDlgButton(page, 5, BST_CHECKED);
    Click(page, 7);
    EXPECT_EQ(IsDlgButtonChecked(page, 3), BST_CHECKED);  // the pairs are groups of their own
    EXPECT_EQ(IsDlgButtonChecked(page, 7), BST_CHECKED);
    page = ShowTab(dialog, kPageMp3);
    EXPECT_NE(gNoteNameOptions & kNoteNameMiddleCIsC4, 0);
    EXPECT_EQ(gThruTimeCode, 1);
    SendDlgItemMessage(page, 10, TBM_SETPOS, 1, 13);
    CheckDlgButton(page, 12, BST_CHECKED);
    page = ShowTab(dialog, kPageVodaMouse);
    EXPECT_EQ(LoadField<int32_t>(gMp3ExportSettings, kMp3BitRateAt), 320);
    SendDlgItemMessage(page, 8, LB_SETSEL, 1, 2);
    CheckDlgButton(page, 10, BST_CHECKED);
    CheckDlgButton(page, 11, BST_CHECKED);
    SetDlgItemText(page, 12, "5");
    ShowTab(dialog, kPageJukebox);
    EXPECT_EQ(gOverviewKeys, 0x04);
    EXPECT_EQ(gHorizontalScrollButton, 3);
    return IDCANCEL;
  });
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_EQ(SettingsBytes(), before);
  EXPECT_EQ(gUndoLevels, undoLevels);
  EXPECT_EQ(gLastPreferencesPage, kPageJukebox);
}

// "Strict plug-in time enforcement" is the switch the engine reads and the
// CPU time report's check box sets: bit 0, with a report heading still due
// cleared as the report's OK clears it.
TEST_F(PreferencesDialog, TheStrictTimingBoxIsThePlugInTimingSwitch) {
  constexpr int32_t kStrictTimingItem = 21;
  struct Case {
    uint8_t before;
    bool check;
    uint8_t after;
  };
  for (const Case c : {Case{0, true, kProfileSwitch}, Case{kProfileSwitch | kProfileHeadingDue, false, 0},
                       Case{kProfileSwitch | kProfileHeadingDue, true, kProfileSwitch}}) {
    gProfileOn.store(c.before);
    gLastPreferencesPage = kPageGeneral;
    bool shown = false;
    Run([&](HWND dialog) {
      HWND page = Page(dialog);
      shown = IsDlgButtonChecked(page, kStrictTimingItem) == BST_CHECKED;
      CheckDlgButton(page, kStrictTimingItem, c.check ? BST_CHECKED : BST_UNCHECKED);
      ShowTab(dialog, kPageTimer);
      return IDCANCEL;
    });
    EXPECT_EQ(shown, (c.before & kProfileSwitch) != 0) << int(c.before);
    EXPECT_EQ(gProfileOn.load(), c.before) << "Cancel puts it back";
    gLastPreferencesPage = kPageGeneral;
    Run([&](HWND dialog) {
      CheckDlgButton(Page(dialog), kStrictTimingItem, c.check ? BST_CHECKED : BST_UNCHECKED);
      ShowTab(dialog, kPageTimer);
      EXPECT_EQ(gProfileOn.load(), c.after) << "leaving the page stores it";
      return IDCANCEL;
    });
  }
  gProfileOn.store(0);
}

TEST_F(PreferencesDialog, SaveWritesTheStreamAndTheRecordsReadBackFromTheFiles) {
  const uint8_t vstPath[] = "\x0C/opt/vst/fx/";
  std::memcpy(gVstPluginPath, vstPath, sizeof vstPath);
  // The encoder library as "Set..." leaves it.
  static constexpr char kLibrary[] = "/opt/lame/lib/libmp3lame.so.0";
  std::strcpy(gAudioFilesHooks.GetMp3EncoderPath(), kLibrary);
  gLastPreferencesPage = kPageTimer;
  const int32_t result = Run([](HWND dialog) {
    HWND page = Page(dialog);
    CheckRadioButton(page, 3, 4, 4);
    page = ShowTab(dialog, kPageGeneral);
    Click(page, 7);
    CheckDlgButton(page, 22, BST_CHECKED);
    page = ShowTab(dialog, kPageBuffers);
    SetDlgItemText(page, 20, "7");
    page = ShowTab(dialog, kPageMp3);
    char shown[kEncoderPathBytes] = {};
    GetDlgItemText(page, 9, shown, kEncoderPathBytes);
    EXPECT_STREQ(shown, kLibrary);
    SetDlgItemText(page, 14, "Someone");
    CheckDlgButton(page, 13, BST_CHECKED);
    SendDlgItemMessage(page, 10, TBM_SETPOS, 1, 8);
    CheckDlgButton(page, 12, BST_UNCHECKED);
    page = ShowTab(dialog, kPageVodaMouse);
    SendDlgItemMessage(page, 8, LB_SETSEL, 1, 0);
    SendDlgItemMessage(page, 8, LB_SETSEL, 1, 3);
    SendDlgItemMessage(page, 9, CB_SETCURSEL, 2, 0);
    CheckDlgButton(page, 10, BST_CHECKED);
    return kPreferencesSaveItem;  // the page shown is read as the dialog closes
  });
  ASSERT_EQ(result, kPreferencesSaveItem);
  EXPECT_EQ(gClockSource, kTimerMultimedia);  // the time manager waits for the next start
  EXPECT_EQ(gUndoLevels, 7);
  ClosePreferencesResources();
  ReleaseTagDefaults();

  uint16_t version = 0;
  ASSERT_EQ(ReadPreferences(&version), noErr);
  EXPECT_EQ(version, kPreferencesVersion);
  EXPECT_EQ(GetPreferenceField(kFieldClockSource), kTimerTimeManager);
  EXPECT_EQ(GetPreferenceField(kFieldNoteNameOptions), uint32_t(kNoteNameMiddleCIsC4 | kNoteNameAiffDefault));
  EXPECT_EQ(GetPreferenceField(kFieldUndoLevels), 7u);

  const Handle mp3 = LoadBmidRecord(kMp3SettingsRecordId);
  ASSERT_NE(mp3, 0u);
  ASSERT_EQ(TbHandleSize(mp3), kMp3SettingsBytes);
  const auto* record = static_cast<const uint8_t*>(TbHandleDeref(mp3));
  EXPECT_EQ(LoadField<int32_t>(record, kMp3BitRateAt), 128);
  EXPECT_EQ(LoadField<int32_t>(record, kMp3ConstantFlagAt), 1);
  EXPECT_EQ(LoadField<int32_t>(record, kMp3ConstantFlag2At), 1);
  EXPECT_EQ(LoadField<int32_t>(record, kMp3VbrModeAt), 4);
  EXPECT_EQ(LoadField<int32_t>(record, kMp3MaxBitRateAt), 128000);
  EXPECT_STREQ(reinterpret_cast<const char*>(record), kLibrary);
  TbHandleDispose(mp3);

  const Handle overview = LoadBmidRecord(kWindowOverviewRecordId);
  ASSERT_NE(overview, 0u);
  ASSERT_EQ(TbHandleSize(overview), 4);
  const auto* keys = static_cast<const uint8_t*>(TbHandleDeref(overview));
  EXPECT_EQ(keys[0], 0x09);
  EXPECT_EQ(keys[1], 3);  // the third quality, "Medium"
  EXPECT_EQ(LoadField<uint16_t>(keys, 2), kOverviewLiveUpdate);
  TbHandleDispose(overview);

  const Handle vst = LoadBmidRecord(kVstPluginPathRecordId);
  ASSERT_NE(vst, 0u);
  EXPECT_EQ(Text(static_cast<const uint8_t*>(TbHandleDeref(vst))), "/opt/vst/fx/");
  TbHandleDispose(vst);
  char registered[256];
  ASSERT_EQ(RegistryGetString("HKEY_LOCAL_MACHINE\\Software\\VST", "VSTPluginsPath", registered, 256), noErr);
  EXPECT_STREQ(registered, "/opt/vst/fx/");

  const Handle tags = LoadBmidRecord(kTagDefaultsRecordId);
  ASSERT_NE(tags, 0u);
  Str255 text;
  EXPECT_EQ(Text(GetPStringListItem(tags, text, 58)), "Someone");
  EXPECT_EQ(Text(GetPStringListItem(tags, text, 47)), "%title");
  EXPECT_EQ(Text(GetPStringListItem(tags, text, 59)), "");  // the automatic year
  TbHandleDispose(tags);

  // The next start takes the records back into the settings.
  std::memset(gMp3ExportSettings, 0, sizeof gMp3ExportSettings);
  std::memset(gVstPluginPath, 0, sizeof gVstPluginPath);
  gOverviewKeys = 0, gOverviewQuality = 0, gOverviewFlags = 0;
  LoadPreferenceRecords();
  EXPECT_EQ(LoadField<int32_t>(gMp3ExportSettings, kMp3BitRateAt), 128);
  EXPECT_EQ(LoadField<int32_t>(gMp3ExportSettings, kMp3MaxBitRateAt), 128000);
  EXPECT_STREQ(gAudioFilesHooks.GetMp3EncoderPath(), kLibrary);
  // A record whose path runs to its very end still reads as a bounded path.
  std::memset(gMp3ExportSettings, 'x', kEncoderPathBytes);
  EXPECT_EQ(std::strlen(gAudioFilesHooks.GetMp3EncoderPath()), size_t(kEncoderPathBytes - 1));
  EXPECT_EQ(Text(gVstPluginPath), "/opt/vst/fx/");
  EXPECT_EQ(gOverviewKeys, 0x09);
  EXPECT_EQ(gOverviewQuality, 3);
  EXPECT_EQ(gOverviewFlags, kOverviewLiveUpdate);
}

// A record never set gets the encoder's whole default configuration; one
// saved with the user's choices but without the configuration's kind keeps
// them and gains only the kind and layout; the library's path is never
// touched.
TEST_F(PreferencesDialog, TheMp3SettingsTakeTheEncodersDefaultsOnlyWhereNoneWereChosen) {
  const auto field = [](int32_t at) { return LoadField<int32_t>(gMp3ExportSettings, at); };
  std::memset(gMp3ExportSettings, 0, sizeof gMp3ExportSettings);
  std::strcpy(reinterpret_cast<char*>(gMp3ExportSettings), "/opt/lame/libmp3lame.so.0");
  StoreField<int32_t>(gMp3ExportSettings, kMp3MaxBitRateAt, 99);  // stray bytes of a damaged record
  ASSERT_EQ(GetMp3EncoderSettings(), gMp3ExportSettings);
  EXPECT_STREQ(gAudioFilesHooks.GetMp3EncoderPath(), "/opt/lame/libmp3lame.so.0");
  const std::pair<int32_t, int32_t> defaults[] = {
      {kMp3ConfigKindAt, 256}, {kMp3LayoutVersionAt, 1}, {kMp3LayoutSizeAt, 331}, {kMp3ResampleRateAt, 0},
      {kMp3ModeAt, 1},         {kMp3BitRateAt, 128},     {kMp3PresetAt, -1},      {kMp3MpegVersionAt, 1},
      {kMp3OriginalFlagAt, 1}, {kMp3ConstantFlagAt, 1},  {kMp3ConstantFlag2At, 0}, {kMp3MaxBitRateAt, 0},
      {kMp3VbrModeAt, 0},      {kMp3NoReservoirAt, 1}};
  for (const auto& [at, value] : defaults) EXPECT_EQ(field(at), value) << "at " << at;

  // The user's choice of 192 kbit/s at a constant rate, saved before the
  // kind was set, is kept.
  std::memset(gMp3ExportSettings + kEncoderPathBytes, 0, sizeof gMp3ExportSettings - kEncoderPathBytes);
  StoreField<int32_t>(gMp3ExportSettings, kMp3BitRateAt, 192);
  GetMp3EncoderSettings();
  EXPECT_EQ(field(kMp3BitRateAt), 192);
  EXPECT_EQ(field(kMp3PresetAt), 0);
  EXPECT_EQ(field(kMp3ConstantFlagAt), 0);
  EXPECT_EQ(field(kMp3ConfigKindAt), 256);
  EXPECT_EQ(field(kMp3LayoutSizeAt), 331);
  // Once it has a kind the record is the user's as it stands.
  StoreField<int32_t>(gMp3ExportSettings, kMp3LayoutSizeAt, 7);
  GetMp3EncoderSettings();
  EXPECT_EQ(field(kMp3LayoutSizeAt), 7);
}

TEST_F(PreferencesDialog, RecordsOfTheWrongSizeLeaveTheSettingsAsTheyAre) {
  const uint8_t longPath[] = "\x40short";  // claims 64 characters in a record of 7 bytes
  const uint8_t overview[3] = {1, 2, 3};
  ASSERT_EQ(SaveBmidRecord(kVstPluginPathRecordId, longPath, 7, nullptr), noErr);
  ASSERT_EQ(SaveBmidRecord(kWindowOverviewRecordId, overview, sizeof overview, nullptr), noErr);
  const uint8_t vstPath[] = "\x05/vst/";
  std::memcpy(gVstPluginPath, vstPath, sizeof vstPath);
  gOverviewKeys = 0x21;
  LoadPreferenceRecords();
  EXPECT_EQ(Text(gVstPluginPath), "/vst/");
  EXPECT_EQ(gOverviewKeys, 0x21);
}

TEST_F(PreferencesDialog, TheMidiInputBufferIsAPowerOfTwoFrom64Up) {
  struct Case {
    int64_t entry;
    int32_t size;
  };
  for (const Case& c : {Case{1000, 512}, Case{100000, 32768}, Case{10, 64}, Case{0, 64}, Case{-5, 64},
                        Case{64, 64}, Case{127, 64}, Case{128, 128}, Case{32768, 32768}, Case{int64_t(1) << 40, 32768}})
    EXPECT_EQ(InputRingSizeFor(c.entry), c.size) << c.entry;
  // Through the page, where entries that have no logarithm are typed too.
  // The General page, never shown, changes nothing of its own.
  gLastPreferencesPage = kPageBuffers;
  gNoteNameOptions = kNoteNameMiddleCIsC4 | kNoteNameOverlapInOrder;
  gThruOptions = kThruOptionNoPrograms;
  const uint8_t general[] = {gNoteNameOptions, gThruOptions, gThruTimeCode, gDisplayOptions, gCheckOptions};
  for (const Case& c : {Case{0, 64}, Case{-300, 64}, Case{1000, 512}, Case{100000, 32768}}) {
    Run([&c](HWND dialog) {
      SetDlgItemText(Page(dialog), 23, std::to_string(c.entry).c_str());
      return IDOK;
    });
    EXPECT_EQ(gMidiInputBufferSize, c.size) << c.entry;
    const uint8_t after[] = {gNoteNameOptions, gThruOptions, gThruTimeCode, gDisplayOptions, gCheckOptions};
    EXPECT_EQ(std::memcmp(after, general, sizeof general), 0) << c.entry;
  }
}

TEST_F(PreferencesDialog, TheHorizontalScrollButtonShowsAndReadsBackSigned) {
  struct Case {
    int16_t stored;
    const char* shown;
    bool checked;
  };
  gLastPreferencesPage = kPageVodaMouse;
  for (const Case& c : {Case{0, "2", true}, Case{-5, "7", false}, Case{5, "7", true}}) {
    gHorizontalScrollButton = c.stored;
    // As the File menu runs it, on the zero-filled block it gives.
    bool shown = false;
    AnswerLiveDialogs([&c, &shown](int32_t templateId, HWND dialog) {
      if (templateId != kPreferencesTemplate) return 0;
      shown = true;
      const HWND page = Page(dialog);
      EXPECT_EQ(ItemText(page, 12), c.shown) << c.stored;
      EXPECT_EQ(IsDlgButtonChecked(page, 11) == BST_CHECKED, c.checked) << c.stored;
      return IDOK;
    });
    std::vector<uint8_t> block(kPreferencesPageStateRoom, 0);
    ShowPreferencesDialog(block.data());
    EXPECT_TRUE(shown) << c.stored;
    EXPECT_EQ(gHorizontalScrollButton, c.stored);
  }
}

// Every page as the dialog shows it, with the classes and lists its
// procedure gives the items: each text whole, and the page inside the frame.
TEST_F(PreferencesDialog, EveryPageHoldsItsTextsWhole) {
  const int32_t result = Run([](HWND dialog) -> int32_t {
    RECT frame{};
    GetWindowRect(dialog, &frame);
    const std::vector<Misfit> frameMisfits = MeasureDialogTexts(dialog);
    EXPECT_TRUE(frameMisfits.empty()) << Describe(frameMisfits);
    for (int32_t index = 0; index < kPreferencesPageCount; ++index) {
      const HWND page = ShowTab(dialog, index);
      if (page == 0) {
        ADD_FAILURE() << "page " << index << " not shown";
        continue;
      }
      const std::vector<Misfit> misfits = MeasureDialogTexts(page);
      EXPECT_TRUE(misfits.empty()) << "page " << index << ":\n" << Describe(misfits);
      RECT shown{};
      GetWindowRect(page, &shown);
      EXPECT_TRUE(shown.left >= frame.left && shown.right <= frame.right && shown.top >= frame.top &&
                  shown.bottom <= frame.bottom)
          << "page " << index;
    }
    return IDCANCEL;
  });
  EXPECT_EQ(result, IDCANCEL);
}

}  // namespace
