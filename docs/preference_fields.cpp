// One table of widths gives every field its place; the stream is the fields
// laid end to end, so reading and writing walk the same table.
#include "docs/preference_fields.h"

#include <array>
#include <cstring>
#include <iterator>

#include "platform/bytes.h"

uint8_t gPreferenceFields[kPreferenceFieldBytes];

namespace {

constexpr uint8_t kWidths[kPreferenceFieldCount] = {
    2, 1, 1, 4, 4, 4, 4, 4, 4, 4, 4, 1, 1, 4, 4, 4, 4, 1, 2, 2, 4, 4, 2, 2, 4, 4, 1, 1, 1, 1, 4, 2, 2, 4, 2, 2,
    2, 1, 1, 4, 2, 1, 1, 1, 4, 4, 1, 4, 4, 2, 4, 1, 1, 1, 1, 1, 1, 2, 1, 1, 1, 1, 2, 2, 2, 2, 2, 16, 4, 2, 4, 1,
    4, 1, 4, 4, 2, 4, 1, 1, 4, 24, 1, 4, 4, 4, 1, 1, 4, 4, 4, 4, 4, 40, 1, 4, 4, 4, 2, 4, 1, 4, 2, 1, 4, 4, 2, 2,
};

constexpr std::array<int32_t, kPreferenceFieldCount + 1> Offsets() {
  std::array<int32_t, kPreferenceFieldCount + 1> offsets{};
  for (int32_t i = 0; i < kPreferenceFieldCount; ++i) offsets[size_t(i) + 1] = offsets[size_t(i)] + kWidths[i];
  return offsets;
}
constexpr auto kOffsets = Offsets();
static_assert(kOffsets[kPreferenceFieldCount] == kPreferenceFieldBytes);

bool Known(int32_t field) { return field >= 1 && field <= kPreferenceFieldCount; }

constexpr uint32_t kEngineSetting5Limit = 31;
constexpr uint32_t kEngineOptionsBit4 = 0x10;
constexpr uint32_t kEngineOptionsDefaultBits = 0x1C;  // bits 2, 3 and 4
constexpr uint32_t kRecordAudioBit = 0x400;  // the record criteria's "record audio"
constexpr uint32_t kDefaultWindowSetting46 = 6;
constexpr uint32_t kDefaultKept50 = 4;
constexpr uint32_t kDefaultSysexInputBufferSize = 0x2000;
constexpr uint32_t kDefaultAudioSetting73 = 0xF000;
constexpr uint32_t kDefaultAudioFilesSetting75 = 0x20000;

// A fresh settings file's channel colours, as 8-bit RGB: sixteen hues apart
// enough to tell the channels' notes from each other, dark enough to read
// on a light lane and bright enough on a dark one. Channel 1's blue and
// channel 2's red are also the plain and selected notes of the
// selection-colour mode.
constexpr uint32_t kDefaultChannelColours[] = {
    0x1F5FBF, 0xD02020, 0x20A040, 0xE08000, 0x8040C0, 0x00A0A0, 0xC04080, 0x808000,
    0x4040FF, 0xA05020, 0x2090D0, 0xFF4060, 0x60A000, 0xC0A000, 0x6060A0, 0x505050,
};
constexpr size_t kColourComponentBytes = 2, kColourBytes = 3 * kColourComponentBytes;
static_assert(std::size(kDefaultChannelColours) * kColourBytes == size_t(kSettingsHeadBytes));

void SetDefaultChannelColours() {
  for (size_t channel = 0; channel < std::size(kDefaultChannelColours); ++channel) {
    const uint32_t rgb = kDefaultChannelColours[channel];
    for (size_t component = 0; component < 3; ++component) {
      // A 16-bit component repeats its byte, so that its high byte is the colour.
      const uint16_t byte = uint16_t((rgb >> (16 - 8 * component)) & 0xFF);
      StoreField<uint16_t>(gSettingsHead, channel * kColourBytes + component * kColourComponentBytes,
                           uint16_t(byte << 8 | byte));
    }
  }
}

// Fields whose 0 stands for "never set": they take their default.
void FillUnsetValues() {
  if (GetPreferenceField(kFieldWindowSetting46) == 0) SetPreferenceField(kFieldWindowSetting46, kDefaultWindowSetting46);
  if (GetPreferenceField(kFieldKept50) == 0) {
    SetPreferenceField(kFieldKept50, kDefaultKept50);
    SetPreferenceField(kFieldSysexInputBufferSize, kDefaultSysexInputBufferSize);
  }
  if (GetPreferenceField(kFieldEditorSetting72) == 0) {
    SetPreferenceField(kFieldEditorSetting72, 1);
    SetPreferenceField(kFieldEditSetting71, 1);
  }
  if (GetPreferenceField(kFieldAudioSetting73) == 0) SetPreferenceField(kFieldAudioSetting73, kDefaultAudioSetting73);
  if (GetPreferenceField(kFieldAudioFilesSetting75) == 0)
    SetPreferenceField(kFieldAudioFilesSetting75, kDefaultAudioFilesSetting75);
}

}  // namespace

int32_t PreferenceFieldWidth(int32_t field) { return Known(field) ? kWidths[field - 1] : 0; }

int32_t PreferenceFieldOffset(int32_t field) { return Known(field) ? kOffsets[size_t(field) - 1] : 0; }

uint8_t* PreferenceFieldBytes(int32_t field) {
  return Known(field) ? gPreferenceFields + kOffsets[size_t(field) - 1] : nullptr;
}

uint32_t GetPreferenceField(int32_t field) {
  const uint8_t* bytes = PreferenceFieldBytes(field);
  switch (PreferenceFieldWidth(field)) {
    case 1:
      return bytes[0];
    case 2:
      return LoadField<uint16_t>(bytes, 0);
    case 4:
      return LoadField<uint32_t>(bytes, 0);
    default:
      return 0;
  }
}

void SetPreferenceField(int32_t field, uint32_t value) {
  uint8_t* bytes = PreferenceFieldBytes(field);
  switch (PreferenceFieldWidth(field)) {
    case 1:
      bytes[0] = uint8_t(value);
      break;
    case 2:
      StoreField<uint16_t>(bytes, 0, uint16_t(value));
      break;
    case 4:
      StoreField<uint32_t>(bytes, 0, value);
      break;
    default:
      break;
  }
}

void SetPreferenceDefaults() {
  std::memset(gPreferenceFields, 0, sizeof gPreferenceFields);
  SetDefaultChannelColours();
  SetPreferenceField(kFieldShellSetting104, 1);
  SetPreferenceField(kFieldRecordCriteria, kDefaultRecordCriteria);
  FillUnsetValues();
}

void NormalisePreferenceFields(uint16_t version) {
  constexpr uint16_t kVerticalGridSplit = 922;
  constexpr uint16_t kRecordAudioBitUntil = 789;
  constexpr uint16_t kFollowInvertedUntil = 916;
  // Older streams kept one grid switch, and the vertical grid told its kind.
  if (version < kVerticalGridSplit) {
    const uint32_t grid = GetPreferenceField(kFieldGridKind);
    SetPreferenceField(kFieldGridKind, grid == 0 ? 0 : (GetPreferenceField(kFieldVerticalGrid) == 0 ? 2 : 1));
  }
  if (GetPreferenceField(kFieldEngineSetting5) > kEngineSetting5Limit) SetPreferenceField(kFieldEngineSetting5, 1);
  const uint32_t options = GetPreferenceField(kFieldEngineOptions35);
  if ((options & kEngineOptionsBit4) == 0) SetPreferenceField(kFieldEngineOptions35, options | kEngineOptionsDefaultBits);
  if (version < kRecordAudioBitUntil)
    SetPreferenceField(kFieldOldRecordCriteria, GetPreferenceField(kFieldOldRecordCriteria) | kRecordAudioBit);
  if (version < kRecordCriteriaFieldSince) {
    const uint32_t high = GetPreferenceField(kFieldRecordCriteria) & 0xFFFF0000u;
    SetPreferenceField(kFieldRecordCriteria, high | GetPreferenceField(kFieldOldRecordCriteria));
  }
  if (version < kFollowInvertedUntil)
    SetPreferenceField(kFieldFollowPlayback, GetPreferenceField(kFieldFollowPlayback) == 0 ? 1 : 0);
  SetPreferenceField(kFieldEditorSwitch54, 0);
  FillUnsetValues();
}
