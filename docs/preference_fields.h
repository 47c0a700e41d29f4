// The settings the preferences stream carries: 108 fields of fixed widths
// in a fixed order (the first the format version), kept here in memory
// order until the subsystems that use them read them; and the head of the
// settings block that the stream stores after the window layout.
#pragma once
#include <cstdint>

#include "model/menu_switches.h"

constexpr int32_t kPreferenceFieldCount = 108;
constexpr int32_t kPreferenceFieldBytes = 347;  // the widths of fields 1 to 108
constexpr int32_t kSettingsHeadBytes = 96;

// Fields that the stream's reader treats by name. Those named by their number
// carry settings of parts of the program that do not read them yet; the
// stream only keeps them and applies their defaults.
enum PreferenceField : int32_t {
  kFieldVersion = 1,
  kFieldGridKind = 2,              // the note editors' grid: 0 none, 1 fifths and octave, 2 white keys, 3 shaded
  kFieldVerticalGrid = 3,          // the vertical note-editor grid switch
  kFieldEngineSetting5 = 5,
  kFieldWindowSetting8 = 8,
  kFieldWindowSettingCopy = 9,
  kFieldEngineOptions35 = 35,
  kFieldOldRecordCriteria = 36,    // the record criteria's low 16 bits, as older streams keep them
  kFieldFollowPlayback = 39,
  kFieldEventListDisplay = 42,
  kFieldWindowSetting46 = 46,
  kFieldNoteNameOptions = 47,
  kFieldPortAndSnapDrags = 48,     // a port setting; its second byte is 1 while external drags do not snap
  kFieldKept50 = 50,
  kFieldSysexInputBufferSize = 51,  // bytes
  kFieldAlwaysZero = 52,
  kFieldEditorSwitch54 = 54,
  kFieldClockSource = 55,
  kFieldColourScheme = 70,
  kFieldEditSetting71 = 71,
  kFieldEditorSetting72 = 72,
  kFieldAudioSetting73 = 73,
  kFieldAudioFilesSetting75 = 75,
  kFieldBackgroundColour = 81,
  kFieldRecordCriteria = 97,  // what recording takes: one bit per kind of event, and audio
  kFieldUndoLevels = 102,
  kFieldShellSetting104 = 104,  // older streams: 1
};

// The stored values, field after field in the stream's order and widths.
extern uint8_t gPreferenceFields[kPreferenceFieldBytes];
// The first 96 bytes of the settings block, carried through the stream as
// they are: the sixteen channel colours the editors paint notes in (three
// 16-bit components each; the first two are also the editor colours of
// the selection-colour mode). The same bytes the editors read, so that
// what the preferences keep is what the notes show.
static_assert(kSettingsHeadBytes <= kSettingsBlockBytes);
inline uint8_t (&gSettingsHead)[kSettingsHeadBytes] =
    *reinterpret_cast<uint8_t (*)[kSettingsHeadBytes]>(gSettingsBlock);

int32_t PreferenceFieldWidth(int32_t field);   // 0 outside 1..108
int32_t PreferenceFieldOffset(int32_t field);  // in gPreferenceFields
uint8_t* PreferenceFieldBytes(int32_t field);  // null outside 1..108
// Fields of 1, 2 and 4 bytes, zero-extended; 0 for the wider ones.
uint32_t GetPreferenceField(int32_t field);
void SetPreferenceField(int32_t field, uint32_t value);

// A first start records every kind of event but tempo changes, and audio.
constexpr uint32_t kDefaultRecordCriteria = 0x05BF;
// Streams before this one keep the record criteria's low 16 bits in field 36 only.
constexpr uint16_t kRecordCriteriaFieldSince = 919;

// The values a start without a readable preferences file keeps.
void SetPreferenceDefaults();
// The rules the reader applies to the values of a stream of `version`
// (fields not read keep what they held before).
void NormalisePreferenceFields(uint16_t version);
