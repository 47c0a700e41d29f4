// The generator's preferences dialog. The pages write straight into the
// working record as they are left; the record kept at the start is what
// Cancel puts back and what OK compares with.
#include "windows/generator_preferences.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <string>

#include "core/note_names.h"
#include "core/number_formatting.h"
#include "core/pascal_strings.h"
#include "core/ui_hooks.h"
#include "generators/generator_block.h"
#include "generators/generator_engine.h"
#include "generators/generator_settings.h"
#include "platform/bytes.h"
#include "platform/resource_records.h"
#include "platform/win/controls/common_controls.h"
#include "platform/win/controls/controls.h"
#include "platform/win/controls/list_controls.h"
#include "platform/win/dialogs/dialog.h"
#include "platform/win/dialogs/string_table.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/window.h"
#include "ui/dialog_items.h"
#include "ui/modal_dialogs.h"
#include "ui/toolkit/dialog_context.h"
#include "ui/window_creation.h"
#include "windows/keyboard_window.h"

namespace {

// Shows the generator's settings on three tab pages, of which one exists at a time as a child
// dialog. SwitchPage drives everything: it stores the page shown through StorePage, destroys it,
// creates the chosen one and has FillPage load it, so a field needs matching code in both
// directions. Which note length and controller page are in view, and the key text first shown, are
// kept in file-level variables that filling the Lead Generator 1 page resets.
// OpenGeneratorPreferences keeps a copy of the record around the modal run and tells its caller
// whether OK left anything different.
constexpr int16_t kPageTemplates[kGeneratorPreferencesPages] = {kGeneratorGeneralPage, kGeneratorLead1Page,
                                                                kGeneratorLead2Page};
// In the order of kPageTemplates, which is also the index that FillPage and StorePage test.
const char* const kTabLabels[kGeneratorPreferencesPages] = {"General", "Lead Generator 1", "Lead Generator 2"};
constexpr int32_t kNoPage = -1;
constexpr int16_t kDurationChoices = 1340;
constexpr int32_t kDurationChoiceCount = 3;
// The note lengths' names, longest first.
constexpr int16_t kNoteLengthNames = 1341;
// One bit per note length, bit 0 for the first name in the list; a count of 4 would give binary
// 1111. Bits above these are ignored when the mask is read.
constexpr uint32_t kEveryLength = (1u << kGeneratorLengthCount) - 1;
// The lead generator's controller pages and the modulation types.
constexpr int16_t kControllerPageNames = 1342, kModTypeNames = 1343;
constexpr int32_t kModTypeCount = 6;
// The controller page the Lead Generator 1 page shows.
int32_t gShownControllerPage = 0;
constexpr int32_t kMostSlots = kGeneratorMaxSlots;
constexpr int32_t kMostDensity = 150;
constexpr int32_t kMostPercent = 100;
constexpr int32_t kMidiTop = 127;
// "Reduce Velocities Above" a note above this one is off (stored as 0).
constexpr int32_t kHighestReducedPitch = 126;
// Bits of the lead generator's switches.
constexpr uint8_t kPreferSeventhsBit = 0x01, kPredominantScalesBit = 0x08, kPreferRootBit = 0x20;
// A byte offset from the start of the settings record, reached through SettingsByte, so it depends
// on the record's layout; the same goes for kRepeatAt.
constexpr int32_t kExtendIntoRestsAt = 94;
constexpr uint8_t kExtendIntoRestsBit = 0x40;
constexpr int32_t kRepeatAt = 143;
constexpr int32_t kMostByte = 0xFF, kMostWord = 0xFFFF, kMostLong = INT32_MAX;

// A number field of the lead generator pages: the settings field it shows
// (its offset and size), how much less than the field it shows, and the
// most it may show.
struct LeadNumberField {
  int16_t item;
  size_t at;
  // Size 4 or 2 picks that width; any other size is handled as one byte.
  size_t bytes;
  // With 1 here, a kept 5 shows as 4 and a typed 4 is kept as 5.
  int32_t shownBelowKept;
  // The limit of the number shown, not of the one kept: a byte field kept one higher may show 254
  // at most, so that 255 still fits.
  int32_t most;
};
// Offset and size are taken from the same member, so a row follows its field if the record's
// layout changes. The rows with 1 are kept one above what they show.
constexpr LeadNumberField kLead1Numbers[] = {
    {kGenPrefLeadLevel1, offsetof(GeneratorSettings, lead28), sizeof(GeneratorSettings::lead28), 0, kMostPercent},
    {kGenPrefLeadLevel2, offsetof(GeneratorSettings, lead38), sizeof(GeneratorSettings::lead38), 0, kMostPercent},
    {kGenPrefLeadLevel3, offsetof(GeneratorSettings, lead63), sizeof(GeneratorSettings::lead63), 0, kMostPercent},
    {kGenPrefLeadLevel4, offsetof(GeneratorSettings, lead39), sizeof(GeneratorSettings::lead39), 0, kMostPercent},
    {kGenPrefLeadLevel5, offsetof(GeneratorSettings, lead40), sizeof(GeneratorSettings::lead40), 1, kMostPercent},
    {kGenPrefLeadValue1, offsetof(GeneratorSettings, lead70), sizeof(GeneratorSettings::lead70), 0, kMostLong},
    {kGenPrefLeadValue2, offsetof(GeneratorSettings, lead78), sizeof(GeneratorSettings::lead78), 0, kMostWord},
    {kGenPrefLeadValue3, offsetof(GeneratorSettings, lead80), sizeof(GeneratorSettings::lead80), 0, kMostWord},
    {kGenPrefLeadValue4, offsetof(GeneratorSettings, lead184), sizeof(GeneratorSettings::lead184), 1, kMostByte - 1},
};
constexpr LeadNumberField kLead2Numbers[] = {
    {kGenPrefLead2Level1, offsetof(GeneratorSettings, lead96), sizeof(GeneratorSettings::lead96), 0, kMostPercent},
    {kGenPrefLead2Level2, offsetof(GeneratorSettings, lead141), sizeof(GeneratorSettings::lead141), 0, kMostPercent},
    {kGenPrefLead2Level3, offsetof(GeneratorSettings, lead66), sizeof(GeneratorSettings::lead66), 0, kMostPercent},
};
// "Use scale:" shows this for no key.
constexpr char kNoScaleKey[] = "--";
// The note length whose weight the Lead Generator 1 page shows, and the
// text "Use scale:" showed when the page was filled.
int32_t gShownLength = 0;
std::string gShownScaleKey;

// State of one run of the dialog. No page is there while page is 0, and shown is then kNoPage;
// SwitchPage keeps the two in step.
struct PreferencesState {
  HWND tabs = 0;
  HWND page = 0;
  int32_t shown = kNoPage;
};

// Gives a reference into the working record itself, so assigning to it changes the settings at
// once. The offset is not checked.
uint8_t& SettingsByte(int32_t at) { return reinterpret_cast<uint8_t*>(&gGeneratorSettings)[at]; }

int32_t SliderValue(HWND page, int32_t item) {
  return int32_t(SendMessage(GetDlgItem(page, item), TBM_GETPOS, 0, 0));
}

// Values above 127 are shown as the name of note 127; the stored value is left alone.
void ShowNote(HWND page, int32_t item, int32_t note) {
  Str255 name{};
  FormatNoteName(name, int16_t(std::clamp(note, 0, kMidiTop)), 0);
  SetDialogItemPString(page, name, item);
}

uint8_t ReadNote(HWND page, int32_t item) {
  char text[32] = "";
  GetDlgItemText(page, item, text, int32_t(sizeof text));
  Str255 name{};
  PascalFromString(text, name);
  return ParseMidiNoteName(name, nullptr);
}

// ClampWithBeep takes the limits before the value, unlike std::clamp. The low limit must not lie
// above the high one.
int32_t ReadClamped(HWND page, int32_t item, int32_t low, int32_t high) {
  return ClampWithBeep(low, high, GetDialogItemNumber(page, item));
}

void FillGeneral(HWND page) {
  const GeneratorSettings& s = gGeneratorSettings;
  const int32_t slots = std::clamp(int32_t(s.slotsPerPart), 1, kMostSlots);
  // The slider counts from 0 and the setting from 1: 1 slot stands at position 0, and StoreGeneral
  // adds the 1 again.
  ReplaceItemWithSlider(page, kGenPrefVariability, 0, 0, kMostSlots - 1, slots - 1);
  ReplaceItemWithSlider(page, kGenPrefChordProbability, 0, 0, kMostPercent, std::min<int32_t>(s.chordProbability, kMostPercent));
  // Starts at 1 where the other percentages start at 0; StoreGeneral holds it to the same range.
  ReplaceItemWithSlider(page, kGenPrefArticulation, 0, 1, kMostPercent, std::clamp<int32_t>(s.articulation, 1, kMostPercent));
  ReplaceItemWithSlider(page, kGenPrefLayerRatio, 0, 0, kMostPercent, std::min<int32_t>(s.layerRatio, kMostPercent));
  SetDlgItemInt(page, kGenPrefDensityFrom, s.densityFrom, false);
  SetDlgItemInt(page, kGenPrefDensityTo, s.densityTo, false);
  // Entries of a string list count from 1, positions in the box from 0, so entry 1 is choice 0.
  for (int32_t i = 1; i <= kDurationChoiceCount; ++i) {
    Str255 text{};
    TbStringListGet(text, kDurationChoices, int16_t(i));
    AddComboText(page, kGenPrefDurationVariability, StringFromPascal(text).c_str());
  }
  SetDialogPopupIndex(page, kGenPrefDurationVariability, std::min<int32_t>(s.durationVariability, kDurationChoiceCount - 1));
  SetDlgItemInt(page, kGenPrefVelocityLow, s.velocityLow, false);
  SetDlgItemInt(page, kGenPrefVelocityHigh, s.velocityHigh, false);
  ShowNote(page, kGenPrefInsertLow, s.insertLow);
  ShowNote(page, kGenPrefInsertHigh, s.insertHigh);
  // Off is kept as 0 but shown as note 127. Reading 127 back gives more than kHighestReducedPitch
  // and is stored as 0 again, so the round trip changes nothing.
  ShowNote(page, kGenPrefReduceAbove, s.reduceAbovePitch == 0 ? kMidiTop : s.reduceAbovePitch);
  // No length allowed reads as all of them.
  const uint32_t allowed = (s.allowedLengths & kEveryLength) == 0 ? kEveryLength : s.allowedLengths;
  for (int32_t i = 0; i < kGeneratorLengthCount; ++i) {
    Str255 text{};
    TbStringListGet(text, kNoteLengthNames, int16_t(i + 1));
    const std::string name = StringFromPascal(text);
    AddComboText(page, kGenPrefUserPattern, name.c_str());
    SendDlgItemMessage(page, kGenPrefAllowedLengths, LB_ADDSTRING, 0, LPARAM(name.c_str()));
    // Bit i belongs to row i: binary 101 selects rows 0 and 2. This holds as long as the list box
    // keeps its rows in the order they were added, as StoreGeneral expects too.
    SendDlgItemMessage(page, kGenPrefAllowedLengths, LB_SETSEL, WPARAM((allowed >> i) & 1u), LPARAM(i));
  }
  SetDialogPopupIndex(page, kGenPrefUserPattern, std::min<int32_t>(s.userPatternLength, kGeneratorLengthCount - 1));
}

void StoreGeneral(HWND page) {
  GeneratorSettings& s = gGeneratorSettings;
  s.slotsPerPart = uint8_t(std::min(SliderValue(page, kGenPrefVariability) + 1, kMostSlots));
  s.densityFrom = uint16_t(ReadClamped(page, kGenPrefDensityFrom, 1, kMostDensity));
  // The lower end is stored first and then bounds the upper: from 40 to 20 becomes 40 to 40. As it
  // is at most kMostDensity itself, the range cannot turn empty.
  s.densityTo = uint16_t(ReadClamped(page, kGenPrefDensityTo, s.densityFrom, kMostDensity));
  s.durationVariability =
      uint8_t(std::clamp(GetDialogPopupIndex(page, kGenPrefDurationVariability), 0, kDurationChoiceCount - 1));
  s.velocityLow = uint8_t(ReadClamped(page, kGenPrefVelocityLow, 0, kMidiTop));
  // Bounded by the low velocity just stored, in the same way as the densities.
  s.velocityHigh = uint8_t(ReadClamped(page, kGenPrefVelocityHigh, s.velocityLow, kMidiTop));
  s.chordProbability = uint8_t(std::clamp(SliderValue(page, kGenPrefChordProbability), 0, kMostPercent));
  s.articulation = uint16_t(std::clamp(SliderValue(page, kGenPrefArticulation), 1, kMostPercent));
  s.layerRatio = uint16_t(std::clamp(SliderValue(page, kGenPrefLayerRatio), 0, kMostPercent));
  s.insertLow = ReadNote(page, kGenPrefInsertLow);
  s.insertHigh = ReadNote(page, kGenPrefInsertHigh);
  const uint8_t above = ReadNote(page, kGenPrefReduceAbove);
  // 126 is kept as 126, 127 becomes 0. Note 0 also comes out as 0 and so means off.
  s.reduceAbovePitch = above > kHighestReducedPitch ? 0 : above;
  s.userPatternLength =
      uint16_t(std::clamp(GetDialogPopupIndex(page, kGenPrefUserPattern), 0, kGeneratorLengthCount - 1));
  // None chosen is stored as 0, which the generator reads as all.
  uint32_t allowed = 0;
  for (int32_t i = 0; i < kGeneratorLengthCount; ++i) {
    // The reply is positive for a selected row, 0 for an unselected one and negative on an error,
    // so an error counts as not selected.
    if (SendDlgItemMessage(page, kGenPrefAllowedLengths, LB_GETSEL, WPARAM(i), 0) > 0) allowed |= 1u << i;
  }
  s.allowedLengths = allowed;
}

// Adds entries 1 to count in order, so that in an unsorted box the position is the entry number
// less one.
void AddStringListToCombo(HWND page, int32_t item, int16_t list, int32_t count) {
  for (int32_t i = 1; i <= count; ++i) {
    Str255 text{};
    TbStringListGet(text, list, int16_t(i));
    AddComboText(page, item, StringFromPascal(text).c_str());
  }
}

// Reads the settings at gShownControllerPage, so a caller sets that first. Values beyond a field's
// range show as its limit.
void ShowControllerPage(HWND page) {
  const GeneratorSettings& s = gGeneratorSettings;
  const int32_t p = gShownControllerPage;
  SetDlgItemInt(page, kGenPrefControllerAmount, std::min<uint32_t>(s.controllerPercent[p], kMostPercent), false);
  SetDlgItemInt(page, kGenPrefControllerLow, std::min<uint32_t>(s.controllerLow[p], kMidiTop), false);
  SetDlgItemInt(page, kGenPrefControllerHigh, std::min<uint32_t>(s.controllerHigh[p], kMidiTop), false);
  SetDialogPopupIndex(page, kGenPrefModType, std::min<int32_t>(s.controllerKind[p], kModTypeCount - 1));
}

// Writes to the slot gShownControllerPage names, so it has to run before that variable moves on.
// The low and high values are each held to 0..127 on their own.
void StoreControllerPage(HWND page) {
  GeneratorSettings& s = gGeneratorSettings;
  const int32_t p = gShownControllerPage;
  s.controllerPercent[p] = uint8_t(ReadClamped(page, kGenPrefControllerAmount, 0, kMostPercent));
  s.controllerLow[p] = uint8_t(ReadClamped(page, kGenPrefControllerLow, 0, kMidiTop));
  s.controllerHigh[p] = uint8_t(ReadClamped(page, kGenPrefControllerHigh, 0, kMidiTop));
  s.controllerKind[p] = uint8_t(std::clamp(GetDialogPopupIndex(page, kGenPrefModType), 0, kModTypeCount - 1));
}

// Returns 64 bits so that a full unsigned 32-bit value fits and the subtraction in ShownLeadValue
// can go below zero.
int64_t LeadFieldValue(const LeadNumberField& field) {
  const void* record = &gGeneratorSettings;
  if (field.bytes == sizeof(uint32_t)) return LoadField<uint32_t>(record, field.at);
  if (field.bytes == sizeof(uint16_t)) return LoadField<uint16_t>(record, field.at);
  return LoadField<uint8_t>(record, field.at);
}

int32_t ShownLeadValue(const LeadNumberField& field) {
  // In a field kept one above what it shows, a kept 0 gives -1 and a kept 1 gives 0; both show as
  // 0. A percentage kept as 150 shows as 100.
  return int32_t(std::clamp<int64_t>(LeadFieldValue(field) - field.shownBelowKept, 0, field.most));
}

void ShowLeadNumbers(HWND page, const LeadNumberField* fields, size_t count) {
  for (size_t i = 0; i < count; ++i) SetDlgItemInt(page, fields[i].item, uint32_t(ShownLeadValue(fields[i])), false);
}

// A field left as shown keeps its value, also one it cannot show (a 0
// kept one above what is shown).
void StoreLeadNumbers(HWND page, const LeadNumberField* fields, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const LeadNumberField& field = fields[i];
    const int32_t typed = ReadClamped(page, field.item, 0, field.most);
    // The record still holds the old value here, so this repeats the number the page was filled
    // with. For lead40, a kept 0 shows 0 and stays 0 if left alone, while typing 5 stores 6.
    if (typed == ShownLeadValue(field)) continue;
    const auto kept = uint32_t(typed + field.shownBelowKept);
    void* record = &gGeneratorSettings;
    // The same choice of width as in LeadFieldValue; the two must agree or a field's neighbours
    // would be overwritten.
    if (field.bytes == sizeof(uint32_t)) {
      StoreField<uint32_t>(record, field.at, kept);
    } else if (field.bytes == sizeof(uint16_t)) {
      StoreField<uint16_t>(record, field.at, uint16_t(kept));
    } else {
      StoreField<uint8_t>(record, field.at, uint8_t(kept));
    }
  }
}

std::string ScaleKeyText(HWND page) {
  char text[32] = "";
  GetDlgItemText(page, kGenPrefUseScale, text, int32_t(sizeof text));
  return text;
}

// The key shown is that of the key byte kept one above it.
void ShowScaleKey(HWND page) {
  // 0 means no key, which is why a key byte is kept one higher: key byte 0 is kept as 1.
  const uint8_t kept = gGeneratorSettings.useScaleKey;
  if (kept == 0) {
    SetDlgItemText(page, kGenPrefUseScale, kNoScaleKey);
  } else {
    SetDialogItemKeyName(page, uint8_t(kept - 1), kGenPrefUseScale);
  }
  // Read back from the item rather than taken from what was set, so StoreScaleKey compares two
  // texts that came the same way.
  gShownScaleKey = ScaleKeyText(page);
}

// A key left as shown stays as kept: a name does not tell a minor key or
// its spelling back.
void StoreScaleKey(HWND page) {
  const std::string text = ScaleKeyText(page);
  if (text == gShownScaleKey) return;
  // An emptied field means the same as the text for no key.
  if (text.empty() || text == kNoScaleKey) {
    gGeneratorSettings.useScaleKey = 0;
    return;
  }
  uint8_t keyByte = 0;
  GetDialogItemKeySignature(page, &keyByte, kGenPrefUseScale);
  gGeneratorSettings.useScaleKey = uint8_t(keyByte + 1);
}

// An empty mask allows every length. The length must be a valid row number, as it is used as a
// shift.
bool LengthAllowed(int32_t length) {
  const uint32_t allowed = gGeneratorSettings.allowedLengths & kEveryLength;
  return allowed == 0 || ((allowed >> length) & 1u) != 0;
}

void ShowLengthWeight(HWND page) {
  SetDlgItemInt(page, kGenPrefLengthWeight, gGeneratorSettings.lengthWeights[gShownLength], false);
  SetDialogCheck(page, kGenPrefLengthAllowed, LengthAllowed(gShownLength));
}

// The mask changes only when the check box says otherwise than the mask
// (none allowed meaning all), so that leaving the page changes nothing
// untouched.
void StoreLengthWeight(HWND page) {
  GeneratorSettings& s = gGeneratorSettings;
  // The weight, unlike the mask, is stored without comparing, within 0..255.
  s.lengthWeights[gShownLength] = uint8_t(ReadClamped(page, kGenPrefLengthWeight, 0, kMostByte));
  const bool allowed = GetDialogCheck(page, kGenPrefLengthAllowed) != 0;
  if (allowed == LengthAllowed(gShownLength)) return;
  // An empty mask is written out in full before one bit is taken from it; flipping a bit of 0
  // would instead allow just the length that was unticked.
  const uint32_t mask = (s.allowedLengths & kEveryLength) == 0 ? kEveryLength : s.allowedLengths;
  // A flip is enough because this point is reached when box and mask disagree. Unticking the last
  // length allowed gives 0, which reads as all of them again.
  s.allowedLengths = mask ^ (1u << gShownLength);
}

void FillLead1(HWND page) {
  ShowLeadNumbers(page, kLead1Numbers, std::size(kLead1Numbers));
  ShowScaleKey(page);
  // Reset along with the page, since the list starts on its first row and the store functions
  // write to the length this names.
  gShownLength = 0;
  for (int32_t i = 0; i < kGeneratorLengthCount; ++i) {
    Str255 text{};
    TbStringListGet(text, kNoteLengthNames, int16_t(i + 1));
    SendDlgItemMessage(page, kGenPrefLengthList, LB_ADDSTRING, 0, LPARAM(StringFromPascal(text).c_str()));
  }
  SendDlgItemMessage(page, kGenPrefLengthList, LB_SETCURSEL, WPARAM(gShownLength), 0);
  ShowLengthWeight(page);
  // The box below starts at position 0, so the variable has to agree before the fields are shown.
  gShownControllerPage = 0;
  AddStringListToCombo(page, kGenPrefControllerPage, kControllerPageNames, kControllerPages);
  AddStringListToCombo(page, kGenPrefModType, kModTypeNames, kModTypeCount);
  SetDialogPopupIndex(page, kGenPrefControllerPage, 0);
  ShowControllerPage(page);
  const uint8_t flags = gGeneratorSettings.flags41;
  SetDialogCheck(page, kGenPrefPreferSevenths, (flags & kPreferSeventhsBit) != 0);
  SetDialogCheck(page, kGenPrefPreferRoot, (flags & kPreferRootBit) != 0);
  // This bit and the one for extending into rests are kept the other way round: the box is ticked
  // while the bit is clear. StoreLead1 turns them back with the same test.
  SetDialogCheck(page, kGenPrefPredominantScales, (flags & kPredominantScalesBit) == 0);
  SetDialogCheck(page, kGenPrefExtendIntoRests, (SettingsByte(kExtendIntoRestsAt) & kExtendIntoRestsBit) == 0);
}

// Changes one bit and keeps the rest of the byte: 0x21 with bit 0x20 off becomes 0x01.
void SetBit(uint8_t* byte, uint8_t bit, bool on) { *byte = on ? uint8_t(*byte | bit) : uint8_t(*byte & ~bit); }

void StoreLead1(HWND page) {
  StoreLeadNumbers(page, kLead1Numbers, std::size(kLead1Numbers));
  StoreScaleKey(page);
  // This and the controller store write to the length and controller page in view; the others were
  // stored when the choice moved away from them.
  StoreLengthWeight(page);
  StoreControllerPage(page);
  uint8_t& flags = gGeneratorSettings.flags41;
  SetBit(&flags, kPreferSeventhsBit, GetDialogCheck(page, kGenPrefPreferSevenths) != 0);
  SetBit(&flags, kPreferRootBit, GetDialogCheck(page, kGenPrefPreferRoot) != 0);
  SetBit(&flags, kPredominantScalesBit, GetDialogCheck(page, kGenPrefPredominantScales) == 0);
  SetBit(&SettingsByte(kExtendIntoRestsAt), kExtendIntoRestsBit, GetDialogCheck(page, kGenPrefExtendIntoRests) == 0);
}

void FillLead2(HWND page) {
  // Kept as the complement of what is shown: 30 shows as 70, and typing 70 stores 30. A kept value
  // above 100 shows as 0.
  SetDlgItemInt(page, kGenPrefRepeat, uint32_t(kMostPercent - std::min<int32_t>(SettingsByte(kRepeatAt), kMostPercent)),
                false);
  ShowNote(page, kGenPrefChordInsertLow, gGeneratorSettings.chordInsertLow);
  ShowNote(page, kGenPrefChordInsertHigh, gGeneratorSettings.chordInsertHigh);
  ShowLeadNumbers(page, kLead2Numbers, std::size(kLead2Numbers));
}

void StoreLead2(HWND page) {
  SettingsByte(kRepeatAt) = uint8_t(kMostPercent - ReadClamped(page, kGenPrefRepeat, 0, kMostPercent));
  gGeneratorSettings.chordInsertLow = ReadNote(page, kGenPrefChordInsertLow);
  gGeneratorSettings.chordInsertHigh = ReadNote(page, kGenPrefChordInsertHigh);
  StoreLeadNumbers(page, kLead2Numbers, std::size(kLead2Numbers));
}

void FillPage(HWND page, int32_t index) {
  if (index == 0) FillGeneral(page);
  if (index == 1) FillLead1(page);
  if (index == 2) FillLead2(page);
}

// The mirror of FillPage; an index without a page, such as kNoPage, stores nothing.
void StorePage(HWND page, int32_t index) {
  if (index == 0) StoreGeneral(page);
  if (index == 1) StoreLead1(page);
  if (index == 2) StoreLead2(page);
}

PreferencesState* StateOf(const DialogContext* context) { return static_cast<PreferencesState*>(context->data); }

// A note length chosen: the weight and the check box of the length shown
// are stored, the chosen length's shown.
intptr_t ChooseShownLength(HWND page) {
  const auto chosen = int32_t(SendDlgItemMessage(page, kGenPrefLengthList, LB_GETCURSEL, 0, 0));
  // Without a selection the list box answers with a negative number. Choosing the length already
  // shown changes nothing, so an unfinished entry stays as typed.
  if (chosen < 0 || chosen >= kGeneratorLengthCount || chosen == gShownLength) return 1;
  // Has to come before gShownLength changes, or the fields on screen would be stored under the
  // newly chosen length.
  StoreLengthWeight(page);
  gShownLength = chosen;
  ShowLengthWeight(page);
  return 1;
}

// A controller page or a note length chosen: the fields of the one shown
// are stored, the chosen one's shown.
intptr_t GeneratorPreferencesPage(HWND page, UINT message, WPARAM wParam, LPARAM) {
  if (message != WM_COMMAND) return 0;
  // The low word names the item, the high word what happened to it; the other notifications are
  // left unhandled.
  if (LOWORD(wParam) == kGenPrefLengthList && HIWORD(wParam) == LBN_SELCHANGE) return ChooseShownLength(page);
  if (LOWORD(wParam) != kGenPrefControllerPage || HIWORD(wParam) != CBN_SELCHANGE) return 0;
  const int32_t chosen = GetDialogPopupIndex(page, kGenPrefControllerPage);
  if (chosen < 0 || chosen >= kControllerPages || chosen == gShownControllerPage) return 1;
  // Stored while gShownControllerPage still names the page on screen, then the fields are reused
  // for the new one.
  StoreControllerPage(page);
  gShownControllerPage = chosen;
  ShowControllerPage(page);
  return 1;
}

// The chosen tab's page in place of the one shown, which stores its
// fields first; closing, only the store.
void SwitchPage(HWND dialog, PreferencesState* state, bool closing) {
  if (state->page != 0) {
    // The controls must still exist for this, so the page is destroyed afterwards.
    StorePage(state->page, state->shown);
    DestroyWindow(state->page);
    state->page = 0;
  }
  // If the new page cannot be made, the dialog is left with none, and the next switch has nothing
  // to store.
  state->shown = kNoPage;
  if (closing) return;
  const auto selected = int32_t(SendMessage(state->tabs, TCM_GETCURSEL, 0, 0));
  // The tab control answers -1 when no tab is selected.
  if (selected < 0 || selected >= kGeneratorPreferencesPages) return;
  DialogTemplate parsed;
  if (ReadResourceRecord(FourCC("KDLG"), kPageTemplates[selected], ParseDialogTemplate, &parsed) != noErr) return;
  DialogRecord record = DialogRecordFromTemplate(parsed, kPageTemplates[selected]);
  // Replaces the template's whole style. The page becomes a child of the dialog and starts hidden,
  // so it can be placed before ShowWindow, and it is created even if one of its controls fails.
  record.style = WS_CHILD | DS_NOFAILCREATE;
  state->page = CreateDialogIndirectParam(gAppInstance, record, dialog, GeneratorPreferencesPage, 0);
  if (state->page == 0) return;
  RECT area{};
  GetWindowRect(state->tabs, &area);
  POINT corner{area.left, area.top};
  ScreenToClient(dialog, &corner);
  RECT display{0, 0, area.right - area.left, area.bottom - area.top};
  // Turns the tab control's outer rectangle, taken from its own corner, into the area below the
  // tabs; the corner within the dialog is added when the page is moved.
  SendMessage(state->tabs, TCM_ADJUSTRECT, 0, LPARAM(&display));
  MoveWindow(state->page, corner.x + display.left, corner.y + display.top, display.right - display.left,
             display.bottom - display.top, true);
  ShowWindow(state->page, SW_SHOW);
  // Set once the page exists, so shown and page name the same one when StorePage is called.
  state->shown = selected;
  FillPage(state->page, selected);
}

intptr_t GeneratorPreferencesDialog(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  DialogContext* context = GetDialogContext(dialog, message, wParam, lParam);
  if (context == nullptr) return 0;
  PreferencesState* state = StateOf(context);
  switch (message) {
    case WM_INITDIALOG: {
      // The tab control takes the place of its layout item.
      const HWND place = GetDlgItem(dialog, kGeneratorPreferencesTabs);
      RECT r{};
      GetWindowRect(place, &r);
      POINT corner{r.left, r.top};
      ScreenToClient(dialog, &corner);
      // Removed before the tab control is made, which takes over its id and place.
      DestroyWindow(place);
      state->tabs = CreateWindowEx(0, WC_TABCONTROL, "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, corner.x, corner.y,
                                   r.right - r.left, r.bottom - r.top, dialog, uint32_t(kGeneratorPreferencesTabs),
                                   gAppInstance, nullptr);
      for (int32_t page = 0; page < kGeneratorPreferencesPages; ++page) {
        TCITEM item{};
        item.mask = TCIF_TEXT;
        char label[32] = "";
        // Copies one less than the buffer holds, and the buffer starts zeroed, so a label is
        // terminated even when cut. The copy is needed because the item takes a writable text
        // pointer.
        std::strncpy(label, kTabLabels[page], sizeof label - 1);
        item.pszText = label;
        SendMessage(state->tabs, TCM_INSERTITEM, WPARAM(page), LPARAM(&item));
      }
      SendMessage(state->tabs, TCM_SETCURSEL, 0, 0);
      // Selecting a tab by message sends no change notification, so the first page is created
      // directly.
      SwitchPage(dialog, state, false);
      return 1;
    }
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      // The notification arrives after the selection has moved, so SwitchPage can ask the tab
      // control for the new page.
      if (header != nullptr && header->hwndFrom == state->tabs && header->code == TCN_SELCHANGE)
        SwitchPage(dialog, state, false);
      return 0;
    }
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK:
          // Stores the page still open; pages left earlier were stored when they were switched
          // away from.
          SwitchPage(dialog, state, true);
          EndDialog(dialog, IDOK);
          return 1;
        // The open page is dropped without a store; what earlier pages wrote is undone in
        // OpenGeneratorPreferences.
        case IDCANCEL: EndDialog(dialog, IDCANCEL); return 1;
        default: return 0;
      }
    default: return 0;
  }
}

}  // namespace

bool OpenGeneratorPreferences() {
  // Copies the record with its handles as plain values; the blocks behind them are not copied.
  const GeneratorSettings kept = gGeneratorSettings;
  PreferencesState state;
  DialogContext context{};
  context.data = &state;
  const int32_t result = RunModalDialog(kGeneratorPreferencesTemplate, GeneratorPreferencesDialog, &context);
  // Any result but OK counts as Cancel, also one from a dialog that did not open.
  if (result != IDOK) {
    // The nested blocks are the record's own: the handles stay.
    const Handle lead = LoadField<Handle>(&gGeneratorSettings, kGeneratorLeadDataOffset);
    const Handle musicCode = gGeneratorSettings.musicCode;
    // Overwrites the whole record, so the two handles are read before it and put back after it.
    gGeneratorSettings = kept;
    StoreField<Handle>(&gGeneratorSettings, kGeneratorLeadDataOffset, lead);
    gGeneratorSettings.musicCode = musicCode;
    return false;
  }
  // A value that a page brought into range counts as a change too: slotsPerPart kept as 0 comes
  // back from the first page as 1.
  return std::memcmp(&kept, &gGeneratorSettings, sizeof kept) != 0;
}
