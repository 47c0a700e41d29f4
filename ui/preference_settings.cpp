// The preferences' own settings. The tag defaults are a copy of the stored
// list, so that the dialog's edits reach the file only when it saves them.
#include "ui/preference_settings.h"

#include <algorithm>
#include <ctime>
#include <cstring>
#include <iterator>
#include <utility>

#include "core/stored_records.h"
#include "docs/plugin_folder_setting.h"
#include "docs/preference_fields.h"
#include "docs/preferences_resources.h"
#include "midi/input/input_queues.h"
#include "model/audiofiles_hooks.h"
#include "platform/bytes.h"
#include "platform/memory.h"

uint8_t gThruOptions = 0;
uint8_t gCheckOptions = 0;
uint8_t gJukeboxFlags[2] = {0, kJukeboxSleepOff};
int32_t gSleepTimerSeconds = 0;
int32_t gPlaybackAllocationBytes = 64 * 1024;
int32_t gMidiInputBufferSize = 1024;
int32_t gTempoEventSpace = 1000;
uint8_t gRealtimePriorityIndex = 0;
Rgb8 gSelectionHighlightColour = {0xCC, 0xCC, 0xFF};
Rgb8 gEditorHighlightColour = gSelectionHighlightColour;
Rgb8 gPlayBarColour = {0xFF, 0, 0};
Rgb8 gContinuousDataColour = {0xF0, 0xF0, 0xF0};
uint8_t gOverviewKeys = 0;
uint8_t gOverviewQuality = 0;
uint16_t gOverviewFlags = 0;
int16_t gHorizontalScrollButton = -1;
uint8_t gAltAudioPath[256] = {};
Mp3EncoderSettings gMp3ExportSettings = {};
static_assert(kEncoderPathBytes <= kMp3SettingsBytes);

char* Mp3EncoderPath() {
  gMp3ExportSettings[kEncoderPathBytes - 1] = 0;
  return reinterpret_cast<char*>(gMp3ExportSettings);
}

namespace {

// The encoder's configuration until the user sets one: LAME's kind and
// layout, joint stereo at 128 kbit/s, no preset, MPEG-1, an original
// stream with a VBR header and without a bit reservoir.
constexpr int32_t kLameConfigKind = 256, kLameLayoutVersion = 1, kLameLayoutSize = 331, kJointStereoMode = 1,
                  kDefaultMp3BitRate = 128, kNoPreset = -1, kMpeg1 = 1;

}  // namespace

// Records this program saved before it set the configuration's kind carry
// the user's choices with kind 0: a record with a bit rate keeps them and
// only gains the kind and layout.
uint8_t* GetMp3EncoderSettings() {
  uint8_t* settings = gMp3ExportSettings;
  if (LoadField<int32_t>(settings, kMp3ConfigKindAt) != 0) return settings;
  if (LoadField<int32_t>(settings, kMp3BitRateAt) == 0) {
    std::memset(settings + kMp3ConfigKindAt, 0, kMp3SettingsBytes - kMp3ConfigKindAt);
    const std::pair<int32_t, int32_t> defaults[] = {
        {kMp3ModeAt, kJointStereoMode}, {kMp3BitRateAt, kDefaultMp3BitRate}, {kMp3PresetAt, kNoPreset},
        {kMp3MpegVersionAt, kMpeg1},    {kMp3OriginalFlagAt, 1},             {kMp3ConstantFlagAt, 1},
        {kMp3NoReservoirAt, 1}};
    for (const auto& [at, value] : defaults) StoreField<int32_t>(settings, at, value);
  }
  StoreField<int32_t>(settings, kMp3ConfigKindAt, kLameConfigKind);
  StoreField<int32_t>(settings, kMp3LayoutVersionAt, kLameLayoutVersion);
  StoreField<int32_t>(settings, kMp3LayoutSizeAt, kLameLayoutSize);
  return settings;
}

namespace {

constexpr int16_t kSchemeColourEntries[] = {96, 97, 113, 114, 115, 116};
ColourSetting gSchemeColours[std::size(kSchemeColourEntries)] = {};

constexpr int32_t kTagDefaultEntries = 256;
Handle gTagDefaults = 0;

int32_t SchemeColourSlot(int16_t entry) {
  const auto* found = std::find(std::begin(kSchemeColourEntries), std::end(kSchemeColourEntries), entry);
  return found == std::end(kSchemeColourEntries) ? -1 : int32_t(found - std::begin(kSchemeColourEntries));
}

// A list of 256 empty entries: the count, then 256 empty strings.
Handle NewTagDefaults() {
  const Handle list = TbHandleNewZeroed(2 + kTagDefaultEntries);
  if (list != 0) StoreField<uint16_t>(static_cast<uint8_t*>(TbHandleDeref(list)), 0, kTagDefaultEntries);
  return list;
}

}  // namespace

// The editor colours are the first two colours of the settings block.
void SetEditorColors(const TbRGBColor* first, const TbRGBColor* second) {
  const TbRGBColor* colours[] = {first, second};
  for (int32_t i = 0; i < 2; ++i) {
    StoreField<uint16_t>(gSettingsHead, i * 6, colours[i]->red);
    StoreField<uint16_t>(gSettingsHead, i * 6 + 2, colours[i]->green);
    StoreField<uint16_t>(gSettingsHead, i * 6 + 4, colours[i]->blue);
  }
}

void StoreSchemeColor(int16_t entry, const uint8_t bytes[4]) {
  const int32_t slot = SchemeColourSlot(entry);
  if (slot >= 0) gSchemeColours[slot] = ColourSetting{bytes[0], bytes[1], bytes[2], bytes[3]};
}

bool OpenPreferencesResources() {
  UsePreferencesFile(kResPermReadWrite);
  return gPrefsResFile != -1;
}

void ApplyThruProgramOption() {
  const bool noPrograms = (gThruOptions & kThruOptionNoPrograms) != 0;
  for (MidiInputQueue* queue = gMidiInputList; queue != nullptr; queue = queue->next)
    queue->thru.options = uint8_t(noPrograms ? queue->thru.options | kThruNoPrograms
                                             : queue->thru.options & ~kThruNoPrograms);
}

ColourSetting GetSchemeColourSetting(int16_t entry) {
  const int32_t slot = SchemeColourSlot(entry);
  return slot < 0 ? ColourSetting{0, 0, 0, 0} : gSchemeColours[slot];
}

int32_t CurrentYear() {
  constexpr int32_t kTmYearBase = 1900;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local.tm_year + kTmYearBase;
}

Handle GetTagDefaults(bool makeCurrent) {
  if (gTagDefaults != 0) return gTagDefaults;
  if (makeCurrent) UsePreferencesFile(kResPermReadWrite);
  gTagDefaults = LoadBmidRecord(kTagDefaultsRecordId);
  if (gTagDefaults != 0) return gTagDefaults;
  gTagDefaults = NewTagDefaults();
  if (gTagDefaults != 0)
    SaveBmidRecord(kTagDefaultsRecordId, TbHandleDeref(gTagDefaults), TbHandleSize(gTagDefaults), nullptr);
  return gTagDefaults;
}

void ReleaseTagDefaults() {
  if (gTagDefaults != 0) TbHandleDispose(gTagDefaults);
  gTagDefaults = 0;
}


namespace {

// A length-prefixed path record into a 256-byte buffer, bounded by the
// record's own size.
void LoadPathRecord(int16_t id, uint8_t (&path)[256]) {
  const Handle record = LoadBmidRecord(id);
  if (record == 0) return;
  const int32_t size = TbHandleSize(record);
  const auto* bytes = static_cast<const uint8_t*>(TbHandleDeref(record));
  if (size >= 1 && bytes[0] < size) std::memcpy(path, bytes, size_t(bytes[0]) + 1);
  TbHandleDispose(record);
}

}  // namespace

void LoadPreferenceRecords() {
  LoadBmidRecordOfSize(kMp3SettingsRecordId, gMp3ExportSettings, kMp3SettingsBytes);
  LoadPathRecord(kVstPluginPathRecordId, gVstPluginPath);
  LoadPathRecord(kAltAudioPathRecordId, gAltAudioPath);
  uint8_t overview[kOverviewRecordBytes];
  if (LoadBmidRecordOfSize(kWindowOverviewRecordId, overview, kOverviewRecordBytes)) {
    gOverviewKeys = overview[0];
    gOverviewQuality = overview[1];
    gOverviewFlags = LoadField<uint16_t>(overview, 2);
  }
}
