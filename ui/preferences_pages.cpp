// Each page writes back only what it shows, and only when it is left (or
// when a chooser or swatch changes a value at once), so a page the user
// never opened leaves its settings exactly as they were.
#include "ui/preferences_pages.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "audio/graph/node_profile.h"
#include "audiofiles/record_files.h"
#include "core/note_names.h"
#include "core/number_formatting.h"
#include "core/pascal_string_lists.h"
#include "core/pascal_strings.h"
#include "docs/plugin_folder_setting.h"
#include "docs/preference_fields.h"
#include "midi/input/input_destinations.h"
#include "midi/input/thru.h"
#include "midi/playback/playback.h"
#include "midi/ports/midi_settings.h"
#include "model/audiofiles_hooks.h"
#include "platform/bytes.h"
#include "platform/files.h"
#include "platform/resource_records.h"
#include "platform/win/controls/common_controls.h"
#include "platform/win/controls/list_controls.h"
#include "platform/win/gdi/gdi.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/window.h"
#include "ui/colours.h"
#include "ui/dialog_items.h"
#include "ui/file_choosers.h"
#include "ui/popup_menus.h"
#include "ui/preference_settings.h"
#include "ui/toolkit/colour_choice.h"

namespace {

// Builds, fills and reads back the seven pages of the Preferences dialog.
// LoadPreferencesPageRecord turns a template into a child dialog with real control classes, a Fill
// function shows the current settings in it, and the matching Read function stores the controls
// when the page is left. HandlePreferencesPageClick works in between, and the swatches and
// choosers it runs change their settings at once. Fill and Read must mirror each other in bit
// sense, units and index offsets, or merely visiting a page would alter its settings. The undo
// levels, tempo space, timer choice and priority go to the page state, the rest to the settings
// themselves.
struct PageEntry {
  int16_t templateId;
  int16_t labelId;
};
// Indexed by page number, which is also the tab index, so the order here is the order of the tabs.
// The label numbers are not consecutive (218 is skipped) and cannot be computed from the page.
constexpr PageEntry kPages[kPreferencesPageCount] = {
    {144, 215}, {143, 216}, {157, 217}, {155, 219}, {160, 220}, {161, 221}, {162, 222},
};

// Items that the template format knows only as user items.
struct ItemClass {
  int32_t page;
  int32_t item;
  // The window class the item is created with in place of the template's own.
  const char* className;
  // Styles beyond WS_CHILD and WS_VISIBLE, which LoadPreferencesPageRecord adds to every entry.
  uint32_t style;
};
// A drop-down list without an edit field, so the choice is an entry of the list and can be read
// back as an index.
constexpr uint32_t kComboStyle = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
// SS_OWNERDRAW brings WM_DRAWITEM for painting the colour; without SS_NOTIFY a static control
// would not report clicks.
constexpr uint32_t kSwatchStyle = SS_OWNERDRAW | SS_NOTIFY;
// The General page's three radio pairs are each a group of their own, so
// they check by hand rather than as one automatic group.
constexpr uint32_t kPairedRadioStyle = BS_RADIOBUTTON | WS_TABSTOP;
// Looked up by page and item together, because item numbers repeat between pages: 10 is a radio
// button on General but the track bar on MP3.
constexpr ItemClass kItemClasses[] = {
    {kPageGeneral, 3, "Button", kPairedRadioStyle},
    {kPageGeneral, 4, "Button", kPairedRadioStyle},
    {kPageGeneral, 6, "Button", kPairedRadioStyle},
    {kPageGeneral, 7, "Button", kPairedRadioStyle},
    {kPageGeneral, 10, "Button", kPairedRadioStyle},
    {kPageGeneral, 11, "Button", kPairedRadioStyle},
    {kPageGeneral, 13, "Static", kSwatchStyle},
    {kPageGeneral, 14, "Static", kSwatchStyle},
    {kPageGeneral, 15, "Static", kSwatchStyle},
    {kPageGeneral, 16, "Static", kSwatchStyle},
    {kPageGeneral, 26, "Static", kSwatchStyle},
    {kPageTimer, 5, "ComboBox", kComboStyle},
    {kPageBuffers, 22, UPDOWN_CLASS, UDS_ARROWKEYS},
    {kPageMp3, 10, TRACKBAR_CLASS, WS_TABSTOP},
    {kPageMp3, 11, "ComboBox", kComboStyle},
    {kPageVodaMouse, 8, "ListBox", LBS_MULTIPLESEL | WS_BORDER | WS_VSCROLL | WS_TABSTOP},
    {kPageVodaMouse, 9, "ComboBox", kComboStyle},
    {kPageVodaMouse, 13, UPDOWN_CLASS, UDS_ARROWKEYS},
};

// General.
constexpr int32_t kThruTimeCodeItem = 5, kThruProgramsItem = 8, kOverlapSeparateItem = 3, kOverlapPairedItem = 4,
                  kMiddleC3Item = 6, kMiddleC4Item = 7, kChannelColourItem = 10, kSelectionColourItem = 11,
                  kSlowNotesOffItem = 17, kQualityFontsItem = 18, kStandardPopupsItem = 19,
                  kThruProtectionItem = 20, kStrictTimingItem = 21, kAiffDefaultItem = 22, kSyncSelectionItem = 23,
                  kGlitchCheckItem = 24, kNewVersionsItem = 25;
constexpr int32_t kNoteColourItem = 13, kSelectedNoteColourItem = 14, kHighlightColourItem = 15, kPlayBarItem = 16,
                  kContinuousDataItem = 26;
// Also the offset of the second note colour in the settings block: the first occupies bytes 0 to
// 5, the second 6 to 11.
constexpr int32_t kSettingsColourBytes = 6;  // three 16-bit components

// Timer.
constexpr int32_t kMultimediaTimerItem = 3, kTimeManagerItem = 4, kPriorityItem = 5;
// Four texts, one for each priority index: the index 0 to 3 is the position in the popup.
constexpr int32_t kFirstPriorityText = 430, kLastPriorityText = 433;

// Buffers: item, range, and where the value goes.
constexpr int32_t kSysexItem = 4, kPlaybackItem = 5, kRecordBuffersItem = 6, kRecordSizeItem = 7,
                  kPreallocItem = 17, kUndoItem = 20, kTempoEventsItem = 21, kBufferUpDown = 22,
                  kMidiInputItem = 23;
constexpr int32_t kKilobyte = 1024;

// Jukebox.
constexpr int32_t kFirstJukeboxBoxItem = 3, kJukeboxBoxCount = 4, kSleepTimerItem = 13, kSleepMinutesItem = 14,
                  kSystemMp3Item = 15;
constexpr int32_t kSecondsPerMinute = 60;
constexpr int32_t kJukeboxOptionsCommand = 41, kJukeboxToggleSleep = 17;

// MP3.
constexpr int32_t kEncoderSetItem = 8, kEncoderPathItem = 9, kBitRateItem = 10, kPresetItem = 11,
                  kConstantRateItem = 12, kFilenameTitleItem = 13, kArtistItem = 14, kAlbumItem = 15, kYearItem = 16,
                  kAutoYearItem = 17;
constexpr int32_t kTitleEntry = kTagDefaultTitleEntry, kArtistEntry = kTagDefaultArtistEntry,
                  kAlbumEntry = kTagDefaultAlbumEntry, kYearEntry = kTagDefaultYearEntry;
// The slider's position is an index into this table: 0 is 32, 8 is 128 and 13, the last, is 320.
// The record keeps the rate itself, not the position.
constexpr int32_t kBitRates[] = {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
// Twelve texts for the presets -1 to 10: the popup index is the stored preset plus 1.
constexpr int32_t kFirstPresetText = 280, kLastPresetText = 291;
constexpr int32_t kVbrMode = 4, kConstantMode = -1, kBitsPerKilobit = 1000;
// A length-prefixed string: the byte 6 counts the characters of %title. The hexadecimal escape
// ends at the percent sign, which is no hex digit.
constexpr uint8_t kTitleFromFilename[] = "\x06%title";
constexpr uint8_t kEmptyText[] = "";
constexpr OSType kLibraryType = FourCC("DLL ");

// VST/Paths.
constexpr int32_t kVstSetItem = 8, kVstPathItem = 9, kAudioSetItem = 10, kAudioPathItem = 11;
constexpr int32_t kPathLineLength = 40;

// Voda/Mouse.
constexpr int32_t kOverviewKeysItem = 8, kQualityItem = 9, kLiveUpdateItem = 10, kScrollButtonBoxItem = 11,
                  kScrollButtonItem = 12, kScrollUpDown = 13;
constexpr int32_t kFirstQualityText = 450, kLastQualityText = 453;
// Stored values by popup position. The value 2 is not offered, so position and value part ways:
// position 2 stores 3 and position 3 stores 4.
constexpr uint8_t kQualityValues[] = {0, 1, 3, 4};
constexpr int32_t kKeyChoiceCount = 6;
// The setting holds the button number minus kFirstScrollButton, so button 2 is stored as 0.
constexpr int32_t kFirstScrollButton = 2, kMaxScrollButton = 128;

// Changes only the bits in mask; the option bytes are shared by several controls, and some bits
// belong to no control on the page.
void SetBit(uint8_t* byte, uint8_t mask, bool on) { *byte = uint8_t(on ? *byte | mask : *byte & ~mask); }
bool Checked(HWND window, int32_t item) { return IsDlgButtonChecked(window, item) == BST_CHECKED; }
void Check(HWND window, int32_t item, bool on) { CheckDlgButton(window, item, on ? BST_CHECKED : BST_UNCHECKED); }

// The entry as a 32-bit value, kept in lo..hi with a beep when it is not.
int32_t ClampedEntry(HWND window, int32_t item, int32_t lo, int32_t hi) {
  // Brought into 32 bits before the cast, which would otherwise wrap: 4294967300 would turn into 4
  // and pass as valid, whereas here it becomes INT32_MAX and is then clamped to hi.
  const int64_t entry = std::clamp<int64_t>(GetDialogItemInt64(window, item), INT32_MIN, INT32_MAX);
  return ClampWithBeep(lo, hi, int32_t(entry));
}

// The note colours are three 16-bit components in the settings block; the
// chooser works on their high bytes.
Rgb8 SettingsColour(int32_t at) {
  return Rgb8{uint8_t(LoadField<uint16_t>(gSettingsHead, at) >> 8), uint8_t(LoadField<uint16_t>(gSettingsHead, at + 2) >> 8),
              uint8_t(LoadField<uint16_t>(gSettingsHead, at + 4) >> 8)};
}
void SetSettingsColour(int32_t at, const Rgb8& colour) {
  TbRGBColor wide;
  Rgb8ToRgb16(&colour, &wide);
  StoreField<uint16_t>(gSettingsHead, at, wide.red);
  StoreField<uint16_t>(gSettingsHead, at + 2, wide.green);
  StoreField<uint16_t>(gSettingsHead, at + 4, wide.blue);
}

// Finds the swatches whose setting is a plain three-byte colour. The two note colours give null
// because they are packed in the settings block, so callers test for those first.
Rgb8* SwatchSetting(int32_t item) {
  switch (item) {
    case kHighlightColourItem: return &gSelectionHighlightColour;
    case kPlayBarItem: return &gPlayBarColour;
    case kContinuousDataItem: return &gContinuousDataColour;
    default: return nullptr;
  }
}
// The first item of the General page's radio pair that holds the item, 0
// for none.
int32_t RadioPairOf(int32_t item) {
  // The two items of a pair have consecutive numbers: item 7 matches first = 6 and gives 6, while
  // item 8 matches none.
  for (int32_t first : {kOverlapSeparateItem, kMiddleC3Item, kChannelColourItem})
    if (item == first || item == first + 1) return first;
  return 0;
}

bool IsSwatch(int32_t item) { return item == kNoteColourItem || item == kSelectedNoteColourItem || SwatchSetting(item); }
// An item that is no swatch comes out black rather than failing, so painting needs no check of its
// own.
Rgb8 SwatchColour(int32_t item) {
  if (item == kNoteColourItem) return SettingsColour(0);
  if (item == kSelectedNoteColourItem) return SettingsColour(kSettingsColourBytes);
  const Rgb8* setting = SwatchSetting(item);
  return setting ? *setting : Rgb8{0, 0, 0};
}
// Takes effect immediately in the settings; only the dialog's snapshot can bring the old colour
// back.
void SetSwatchColour(int32_t item, const Rgb8& colour) {
  if (item == kNoteColourItem) SetSettingsColour(0, colour);
  else if (item == kSelectedNoteColourItem) SetSettingsColour(kSettingsColourBytes, colour);
  else if (Rgb8* setting = SwatchSetting(item)) *setting = colour;
}

// Four boxes show the opposite of their stored bit, because the bit means "off": program changes
// in thru, quality fonts, GlitchCheck and new versions. ReadGeneral inverts the same four.
void FillGeneral(HWND window) {
  Check(window, kThruTimeCodeItem, gThruTimeCode != 0);
  Check(window, kThruProgramsItem, !(gThruOptions & kThruOptionNoPrograms));
  CheckRadioButton(window, kOverlapSeparateItem, kOverlapPairedItem,
                   (gNoteNameOptions & kNoteNameOverlapInOrder) ? kOverlapPairedItem : kOverlapSeparateItem);
  CheckRadioButton(window, kMiddleC3Item, kMiddleC4Item,
                   (gNoteNameOptions & kNoteNameMiddleCIsC4) ? kMiddleC4Item : kMiddleC3Item);
  CheckRadioButton(window, kChannelColourItem, kSelectionColourItem,
                   (gDisplayOptions & kDisplaySelectionInColour) ? kSelectionColourItem : kChannelColourItem);
  Check(window, kSlowNotesOffItem, gDisplayOptions & kDisplaySlowAllNotesOff);
  Check(window, kQualityFontsItem, !(gJukeboxFlags[0] & kJukeboxPlainFonts));
  Check(window, kStandardPopupsItem, gNoteNameOptions & kNoteNameStandardPopups);
  // The template still has this box, but it is hidden here, and ReadGeneral does not read it.
  ShowWindow(GetDlgItem(window, kThruProtectionItem), SW_HIDE);
  Check(window, kStrictTimingItem, (gProfileOn.load() & kProfileSwitch) != 0);
  Check(window, kAiffDefaultItem, gNoteNameOptions & kNoteNameAiffDefault);
  Check(window, kSyncSelectionItem, gNoteNameOptions & kNoteNameSyncTrackSelection);
  Check(window, kGlitchCheckItem, !(gCheckOptions & kCheckNoGlitchCheck));
  Check(window, kNewVersionsItem, !(gCheckOptions & kCheckNoNewVersions));
}

void ReadGeneral(HWND window) {
  gThruTimeCode = Checked(window, kThruTimeCodeItem) ? 1 : 0;
  SetBit(&gThruOptions, kThruOptionNoPrograms, !Checked(window, kThruProgramsItem));
  // Must follow the line above: it copies the bit just stored to the input destinations.
  ApplyThruProgramOption();
  SetBit(&gNoteNameOptions, kNoteNameOverlapInOrder, Checked(window, kOverlapPairedItem));
  SetBit(&gNoteNameOptions, kNoteNameMiddleCIsC4, Checked(window, kMiddleC4Item));
  SetBit(&gDisplayOptions, kDisplaySelectionInColour, Checked(window, kSelectionColourItem));
  SetBit(&gDisplayOptions, kDisplaySlowAllNotesOff, Checked(window, kSlowNotesOffItem));
  SetBit(&gJukeboxFlags[0], kJukeboxPlainFonts, !Checked(window, kQualityFontsItem));
  SetBit(&gNoteNameOptions, kNoteNameStandardPopups, Checked(window, kStandardPopupsItem));
  gProfileOn.store(Checked(window, kStrictTimingItem) ? kProfileSwitch : 0);
  SetBit(&gNoteNameOptions, kNoteNameAiffDefault, Checked(window, kAiffDefaultItem));
  SetBit(&gNoteNameOptions, kNoteNameSyncTrackSelection, Checked(window, kSyncSelectionItem));
  SetBit(&gCheckOptions, kCheckNoGlitchCheck, !Checked(window, kGlitchCheckItem));
  SetBit(&gCheckOptions, kCheckNoNewVersions, !Checked(window, kNewVersionsItem));
}

void FillTimer(HWND window, const PreferencesPageState* state) {
  // A timer choice other than kTimerMultimedia shows as the time manager, so one button is always
  // checked and ReadTimer finds a definite answer.
  CheckRadioButton(window, kMultimediaTimerItem, kTimeManagerItem,
                   state->timerChoice == kTimerMultimedia ? kMultimediaTimerItem : kTimeManagerItem);
  FillPopupFromStringTable(GetDlgItem(window, kPriorityItem), kFirstPriorityText, kLastPriorityText,
                           state->priorityIndex);
}

// Writes only to the page state. The clock and the priority therefore stay as they are until the
// dialog ends, and Cancel needs to undo nothing here.
void ReadTimer(HWND window, PreferencesPageState* state) {
  state->timerChoice = Checked(window, kMultimediaTimerItem) ? kTimerMultimedia : kTimerTimeManager;
  // A negative popup index, meaning no selection, becomes 0, the normal priority; cast to a byte
  // directly, it would turn into a large number.
  state->priorityIndex = uint8_t(std::max(GetDialogPopupIndex(window, kPriorityItem), 0));
}

void FillBuffers(HWND window, const PreferencesPageState* state) {
  // The sysex, playback and record sizes are kept in bytes but shown in kilobytes; ReadBuffers
  // multiplies again. The MIDI input size below is shown in bytes.
  SetDialogItemInt64(window, kSysexItem, gSysexInputBufferSize / kKilobyte);
  SetDialogItemInt64(window, kTempoEventsItem, state->tempoEventSpace);
  SetDialogItemInt64(window, kUndoItem, state->undoLevels);
  SetDialogItemInt64(window, kPlaybackItem, gPlaybackAllocationBytes / kKilobyte);
  SetDialogItemInt64(window, kRecordBuffersItem, gRecordBufferCount);
  SetDialogItemInt64(window, kRecordSizeItem, gRecordBufferBytes / kKilobyte);
  SetDialogItemInt64(window, kPreallocItem, gRecordPreallocMegabytes);
  SetDialogItemInt64(window, kMidiInputItem, gMidiInputBufferSize);
  // The page's single up-down control starts out on the sysex field, with the same range 0 to 2048
  // that ReadBuffers enforces for it.
  SetDialogSpinRange(window, kSysexItem, kBufferUpDown, 0, 2048);
}

void ReadBuffers(HWND window, PreferencesPageState* state) {
  // The transport stops before the first size changes, so that nothing plays or records while the
  // buffer settings are being replaced. It happens whenever this page is left, even without an
  // edit.
  StopTransportIfRunning(false);
  // The limits apply to the number typed, before the conversion to bytes: the largest, 2048, gives
  // 2097152 bytes.
  gSysexInputBufferSize = ClampedEntry(window, kSysexItem, 0, 2048) * kKilobyte;
  // This value and the undo levels stay in the page state until OK or Save, since applying the
  // levels means setting up the undo store again.
  state->tempoEventSpace = ClampedEntry(window, kTempoEventsItem, 0, 100000);
  state->undoLevels = ClampedEntry(window, kUndoItem, 0, 2048);
  gPlaybackAllocationBytes = ClampedEntry(window, kPlaybackItem, 4, 512) * kKilobyte;
  gRecordBufferCount = ClampedEntry(window, kRecordBuffersItem, 2, 8);
  gRecordBufferBytes = ClampedEntry(window, kRecordSizeItem, 4, 512) * kKilobyte;
  gRecordPreallocMegabytes = ClampedEntry(window, kPreallocItem, 0, 2000);
  // The entry is rounded down to a power of two; one below 64 (0 and
  // negative entries included, which have no logarithm) gives 64.
  gMidiInputBufferSize =
      InputRingSizeFor(ClampedEntry(window, kMidiInputItem, kSmallestInputRing, kLargestInputRing));
}

void FillJukebox(HWND window) {
  // Items 3 to 6 stand for bits 0 to 3 of the first flags byte; ReadJukebox uses the same mapping.
  for (int32_t i = 0; i < kJukeboxBoxCount; ++i) Check(window, kFirstJukeboxBoxItem + i, gJukeboxFlags[0] & (1 << i));
  Check(window, kSleepTimerItem, !(gJukeboxFlags[1] & kJukeboxSleepOff));
  // Whole minutes only: 90 seconds shows as 1.
  SetDialogItemInt64(window, kSleepMinutesItem, gSleepTimerSeconds / kSecondsPerMinute);
  Check(window, kSystemMp3Item, gJukeboxFlags[1] & kJukeboxSystemMp3);
}

void ReadJukebox(HWND window) {
  for (int32_t i = 0; i < kJukeboxBoxCount; ++i)
    SetBit(&gJukeboxFlags[0], uint8_t(1 << i), Checked(window, kFirstJukeboxBoxItem + i));
  // The sleep bit is only compared here, never written: the change itself is left to the jukebox
  // command at the end.
  const bool sleepWasOn = !(gJukeboxFlags[1] & kJukeboxSleepOff);
  const bool sleepOn = Checked(window, kSleepTimerItem);
  // The upper limit keeps the multiplication within 32 bits: INT32_MAX / 60 is 35791394, and 60
  // times that is 2147483640.
  const int64_t minutes = std::clamp<int64_t>(GetDialogItemInt64(window, kSleepMinutesItem), 0, INT32_MAX / kSecondsPerMinute);
  gSleepTimerSeconds = int32_t(minutes) * kSecondsPerMinute;
  SetBit(&gJukeboxFlags[1], kJukeboxSystemMp3, Checked(window, kSystemMp3Item));
  // The command is a toggle, so it is sent only when the box differs from the current state; sent
  // regardless, it would reverse an unchanged choice. The new sleep time is already stored when it
  // runs.
  if (sleepOn != sleepWasOn) gAudioFilesHooks.HandleJukeboxCommand(kJukeboxOptionsCommand, kJukeboxToggleSleep);
}

// Goes through GetMp3EncoderSettings, so a record without a configuration gets its defaults before
// the first field is shown. StoreMp3Field can write directly, because the page was filled, and the
// record thus prepared, before it is read back.
int32_t LoadMp3Field(int32_t at) { return LoadField<int32_t>(GetMp3EncoderSettings(), at); }
void StoreMp3Field(int32_t at, int32_t value) { StoreField<int32_t>(gMp3ExportSettings, at, value); }

// Only displays the year. While the automatic box is checked, ReadMp3 stores an empty entry
// whatever this field shows.
void ShowCurrentYear(HWND window) {
  SetDialogItemInt64(window, kYearItem, CurrentYear());
}

void FillMp3(HWND window) {
  // Without a tag list the tag controls keep their template contents, and ReadMp3 likewise stores
  // nothing for them.
  if (const Handle tags = GetTagDefaults(true)) {
    Str255 text;
    Check(window, kFilenameTitleItem, GetPStringListItem(tags, text, kTitleEntry)[0] != 0);
    // One text buffer serves all the entries, so each is put in its control before the next is
    // fetched.
    SetDialogItemPString(window, GetPStringListItem(tags, text, kArtistEntry), kArtistItem);
    SetDialogItemPString(window, GetPStringListItem(tags, text, kAlbumEntry), kAlbumItem);
    GetPStringListItem(tags, text, kYearEntry);
    Check(window, kAutoYearItem, text[0] == 0);
    if (text[0] == 0) ShowCurrentYear(window);
    else SetDialogItemPString(window, text, kYearItem);
  }
  SetDlgItemText(window, kEncoderPathItem, gAudioFilesHooks.GetMp3EncoderPath());
  const int32_t rate = LoadMp3Field(kMp3BitRateAt);
  const auto* found = std::find(std::begin(kBitRates), std::end(kBitRates), rate);
  // A stored rate that is not in the table puts the slider at position 0, which is 32. The last
  // argument is the highest position, 13.
  SetDialogSlider(window, kBitRateItem, found == std::end(kBitRates) ? 0 : int32_t(found - std::begin(kBitRates)),
                  int32_t(std::size(kBitRates)) - 1);
  FillPopupFromStringTable(GetDlgItem(window, kPresetItem), kFirstPresetText, kLastPresetText,
                           LoadMp3Field(kMp3PresetAt) + 1);
  // The flag is stored inverted: 0 means a constant rate.
  Check(window, kConstantRateItem, LoadMp3Field(kMp3ConstantFlagAt) == 0);
}

void ReadMp3(HWND window) {
  if (const Handle tags = GetTagDefaults(true)) {
    // The box is just on or off, so any title text the list held is replaced by the placeholder or
    // by nothing.
    SetPStringListItem(tags, kTitleEntry, Checked(window, kFilenameTitleItem) ? kTitleFromFilename : kEmptyText);
    for (const auto& [item, entry] : {std::pair{kArtistItem, kArtistEntry}, std::pair{kAlbumItem, kAlbumEntry}}) {
      // GetDialogItemPString leaves its text in gPascalScratch. When it fails the scratch string
      // is emptied, or the text of an earlier call would be stored as this tag.
      if (GetDialogItemPString(window, item) != noErr) gPascalScratch[0] = 0;
      SetPStringListItem(tags, entry, gPascalScratch);
    }
    // A year typed by hand is kept; the automatic year is the empty entry,
    // so that the box reads back checked.
    if (Checked(window, kAutoYearItem) || GetDialogItemPString(window, kYearItem) != noErr) gPascalScratch[0] = 0;
    SetPStringListItem(tags, kYearEntry, gPascalScratch);
  }
  const auto position = int32_t(SendDlgItemMessage(window, kBitRateItem, TBM_GETPOS, 0, 0));
  // The position is clamped before it is used as an index, so an unexpected answer from the
  // control cannot read outside the table.
  const int32_t rate = kBitRates[std::clamp<int32_t>(position, 0, int32_t(std::size(kBitRates)) - 1)];
  StoreMp3Field(kMp3BitRateAt, rate);
  // Undoes the offset of FillMp3: the first popup entry stores -1, and no selection, if reported
  // as -1, would store -2.
  StoreMp3Field(kMp3PresetAt, GetDialogPopupIndex(window, kPresetItem) - 1);
  const bool constant = Checked(window, kConstantRateItem);
  // The five rate fields describe one choice and have to change together. At 128, constant stores
  // flags 0, mode -1 and maximum 0; variable stores flags 1, mode 4 and maximum 128000, which is
  // in bits rather than kilobits.
  StoreMp3Field(kMp3ConstantFlagAt, constant ? 0 : 1);
  StoreMp3Field(kMp3ConstantFlag2At, constant ? 0 : 1);
  StoreMp3Field(kMp3VbrModeAt, constant ? kConstantMode : kVbrMode);
  StoreMp3Field(kMp3MaxBitRateAt, constant ? 0 : rate * kBitsPerKilobit);
}

// A path of more than 40 characters shows on two lines.
void ShowPath(HWND window, int32_t item, ConstStringPtr path) {
  // Room for the longest case: 255 characters, the line break and the terminating NUL make 257.
  char text[258];
  const int32_t length = path[0];
  const int32_t first = std::min(length, kPathLineLength);
  std::memcpy(text, path + 1, size_t(first));
  int32_t end = first;
  // A path of exactly 40 characters stays on one line. One of 50 gives 40 characters, the break
  // and 10 more, with the NUL at index 51.
  if (length > kPathLineLength) {
    text[end++] = '\n';
    std::memcpy(text + end, path + 1 + first, size_t(length - first));
    end += length - first;
  }
  text[end] = 0;
  SetDlgItemText(window, item, text);
}

void FillVstPaths(HWND window) {
  ShowPath(window, kVstPathItem, gVstPluginPath);
  ShowPath(window, kAudioPathItem, gAltAudioPath);
}

void FillVodaMouse(HWND window) {
  const HWND keys = GetDlgItem(window, kOverviewKeysItem);
  // The list has to be filled before the loop below, since LB_SETSEL can select only entries that
  // exist.
  FillKeyChoiceList(keys);
  for (int32_t i = 0; i < kKeyChoiceCount; ++i) SendMessage(keys, LB_SETSEL, (gOverviewKeys >> i) & 1, i);
  const auto* quality = std::find(std::begin(kQualityValues), std::end(kQualityValues), gOverviewQuality);
  // A quality that is not in the table selects the first entry.
  FillPopupFromStringTable(GetDlgItem(window, kQualityItem), kFirstQualityText, kLastQualityText,
                           quality == std::end(kQualityValues) ? 0 : int32_t(quality - std::begin(kQualityValues)));
  Check(window, kLiveUpdateItem, gOverviewFlags & kOverviewLiveUpdate);
  Check(window, kScrollButtonBoxItem, gHorizontalScrollButton >= 0);
  // The magnitude is shown whatever the sign: 3 and -3 both appear as button 5, and the box beside
  // it tells them apart.
  SetDialogItemInt64(window, kScrollButtonItem, std::abs(int32_t(gHorizontalScrollButton)) + kFirstScrollButton);
  SetDialogSpinRange(window, kScrollButtonItem, kScrollUpDown, 0, kMaxScrollButton);
}

void ReadVodaMouse(HWND window) {
  const HWND keys = GetDlgItem(window, kOverviewKeysItem);
  // Built up from zero, so that a key deselected in the list loses its bit.
  uint8_t chosen = 0;
  for (int32_t i = 0; i < kKeyChoiceCount; ++i)
    if (SendMessage(keys, LB_GETSEL, WPARAM(i), 0) > 0) chosen |= uint8_t(1 << i);
  gOverviewKeys = chosen;
  const int32_t quality = GetDialogPopupIndex(window, kQualityItem);
  gOverviewQuality = kQualityValues[std::clamp<int32_t>(quality, 0, int32_t(std::size(kQualityValues)) - 1)];
  // Only the live-update bit changes; the other flag bits have no control here and are carried
  // over.
  gOverviewFlags = uint16_t(Checked(window, kLiveUpdateItem) ? gOverviewFlags | kOverviewLiveUpdate
                                                             : gOverviewFlags & ~kOverviewLiveUpdate);
  const int64_t number = std::clamp<int64_t>(GetDialogItemInt64(window, kScrollButtonItem), 0, kMaxScrollButton);
  // Entries below 2 name no usable button and give 0, the value of button 2: 1 - 2 = -1 is raised
  // to 0, while 5 gives 3.
  const auto value = int16_t(std::max<int64_t>(number - kFirstScrollButton, 0));
  gHorizontalScrollButton = Checked(window, kScrollButtonBoxItem) ? value : int16_t(-value);
}

// Runs a chooser with the Preferences dialog disabled, as a modal chooser
// of the dialog would.
template <typename Chooser>
OSErr WithDialogDisabled(HWND window, Chooser chooser) {
  // window is the page; disabling its parent blocks input to the page as well. The dialog is
  // enabled again whatever the chooser returns, or it would stay dead after a cancelled choice.
  const HWND dialog = GetParent(window);
  EnableWindow(dialog, false);
  const OSErr status = chooser();
  EnableWindow(dialog, true);
  return status;
}

void ChooseEncoderLibrary(HWND window) {
  FileReply reply{};
  const OSErr status = WithDialogDisabled(window, [&] { return ChooseFileToOpen(&kLibraryType, 1, &reply, kEncoderLibrarySlot); });
  // A cancelled or failed choice leaves both the path and its text alone.
  if (status != noErr) return;
  // This is the live path, not a copy: the chosen library is in effect at once, and Cancel relies
  // on the snapshot's encoderPath to undo it.
  char* path = gAudioFilesHooks.GetMp3EncoderPath();
  if (TbFileSpecToPath(&reply.spec, path, kEncoderPathBytes, 0) != noErr) return;
  SetDlgItemText(window, kEncoderPathItem, path);
}

// The folder chooser starts at the current folder; the folder chosen
// replaces the path and its text.
void ChooseFolderFor(HWND window, uint8_t* path, int16_t slot, int32_t textItem) {
  // A length byte counts at most 255 characters, which with the NUL just fill this buffer.
  char current[256];
  std::memcpy(current, path + 1, path[0]);
  current[path[0]] = 0;
  FileSpec start;
  // With an empty path, or one that no longer converts to a file, the chooser's remembered folder
  // is left as it is.
  if (path[0] != 0 && TbPathToFileSpec(current, &start) == noErr) SetRememberedFolder(&start, slot);
  FileReply reply{};
  const OSErr status = WithDialogDisabled(window, [&] { return ChooseFolderDialog(&reply, slot); });
  // Both tests are needed: the call can succeed without a folder having been picked.
  if (status != noErr || reply.good != 1) return;
  char chosen[256];
  if (TbFileSpecToPath(&reply.spec, chosen, sizeof chosen, 0) != noErr) return;
  // The length must fit in the one byte that precedes the characters.
  const size_t length = std::min<size_t>(std::strlen(chosen), 255);
  path[0] = uint8_t(length);
  std::memcpy(path + 1, chosen, length);
  ShowPath(window, textItem, path);
}

}  // namespace

// page is not checked here or in PreferencesPageLabel, so callers must pass 0 to
// kPreferencesPageCount - 1.
int16_t PreferencesPageTemplate(int32_t page) { return kPages[page].templateId; }
int16_t PreferencesPageLabel(int32_t page) { return kPages[page].labelId; }

bool LoadPreferencesPageRecord(int32_t page, DialogRecord* out) {
  DialogTemplate parsed;
  const int16_t id = PreferencesPageTemplate(page);
  // On failure out is untouched, and the caller builds no page.
  if (ReadResourceRecord(FourCC("KDLG"), id, ParseDialogTemplate, &parsed) != noErr) return false;
  *out = DialogRecordFromTemplate(parsed, id);
  // Replaces the template's own window style, so that the page can live inside the dialog.
  // WS_VISIBLE is left out because PreferencesPageProc shows the page once it is in place;
  // DS_NOFAILCREATE lets the page open even if one control cannot be created.
  out->style = WS_CHILD | DS_NOFAILCREATE;
  for (DialogItemRecord& item : out->items)
    for (const ItemClass& entry : kItemClasses)
      if (entry.page == page && entry.item == item.id) {
        // Only items listed for this very page are replaced; all others keep the class and style
        // derived from the template.
        item.className = entry.className;
        item.style = WS_CHILD | WS_VISIBLE | entry.style;
      }
  return true;
}

// Called after the page window exists, since it works through the page's controls. The state is
// read-only here; the matching ReadPreferencesPage may change it.
void FillPreferencesPage(HWND window, int32_t page, const PreferencesPageState* state) {
  switch (page) {
    case kPageGeneral: FillGeneral(window); break;
    case kPageTimer: FillTimer(window, state); break;
    case kPageBuffers: FillBuffers(window, state); break;
    case kPageJukebox: FillJukebox(window); break;
    case kPageMp3: FillMp3(window); break;
    case kPageVstPaths: FillVstPaths(window); break;
    case kPageVodaMouse: FillVodaMouse(window); break;
    default: break;
  }
}

void ReadPreferencesPage(HWND window, int32_t page, PreferencesPageState* state) {
  switch (page) {
    case kPageGeneral: ReadGeneral(window); break;
    case kPageTimer: ReadTimer(window, state); break;
    case kPageBuffers: ReadBuffers(window, state); break;
    case kPageJukebox: ReadJukebox(window); break;
    case kPageMp3: ReadMp3(window); break;
    case kPageVodaMouse: ReadVodaMouse(window); break;
    default: break;  // the folders change as they are chosen
  }
}

// Returns whether the click was dealt with. Plain check boxes fall through to false: they toggle
// by themselves and are read when the page is left.
bool HandlePreferencesPageClick(HWND window, int32_t page, int32_t item) {
  if (page == kPageGeneral && RadioPairOf(item) != 0) {
    // These radio buttons do not check themselves. Limiting the range to the pair clears only the
    // partner and leaves the other two pairs alone.
    CheckRadioButton(window, RadioPairOf(item), RadioPairOf(item) + 1, item);
    return true;
  }
  if (page == kPageGeneral && IsSwatch(item)) {
    Rgb8 colour = SwatchColour(item);
    // The chooser works on a copy, so declining it changes nothing. The dialog, not the page, is
    // passed as the owner window.
    if (ChooseColorRgb(GetParent(window), &colour)) SetSwatchColour(item, colour);
    InvalidateDialogItem(window, item);
    return true;
  }
  if (page == kPageMp3 && item == kEncoderSetItem) {
    ChooseEncoderLibrary(window);
    return true;
  }
  if (page == kPageMp3 && item == kAutoYearItem) {
    // Checking the box replaces the field with the current year; clearing it leaves that year
    // there as a starting point for typing.
    if (Checked(window, kAutoYearItem)) ShowCurrentYear(window);
    return true;
  }
  if (page == kPageVstPaths && (item == kVstSetItem || item == kAudioSetItem)) {
    if (item == kVstSetItem) ChooseFolderFor(window, gVstPluginPath, kPluginFolderSlot, kVstPathItem);
    else ChooseFolderFor(window, gAltAudioPath, kAudioFolderSlot, kAudioPathItem);
    return true;
  }
  return false;
}

// Called for each WM_DRAWITEM of the page, with the colour looked up afresh, so invalidating an
// item is enough to show a newly chosen colour.
void DrawPreferencesSwatch(const DRAWITEMSTRUCT* item) {
  const Rgb8 colour = SwatchColour(int32_t(item->CtlID));
  const HBRUSH fill = CreateSolidBrush(RGB(colour.red, colour.green, colour.blue));
  const HBRUSH frame = CreateSolidBrush(RGB(0, 0, 0));
  FillRect(item->hDC, &item->rcItem, fill);
  // Drawn after the fill, which covers the whole rectangle and would otherwise paint over the
  // border.
  FrameRect(item->hDC, &item->rcItem, frame);
  // Both brushes are created for each drawing and must be deleted each time, or every repaint
  // would leak two GDI objects.
  DeleteObject(fill);
  DeleteObject(frame);
}

// The item number that the page procedure passes on when a spin or wheel message arrives: 13 on
// Voda/Mouse, 22 on Buffers.
int32_t PreferencesPageUpDown(int32_t page) { return page == kPageVodaMouse ? kScrollUpDown : kBufferUpDown; }
