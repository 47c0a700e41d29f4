// The computer keyboard's notes. The scan is the MIDI timer thread's alone:
// the map it froze, the notes it keeps per key and the octave are atomics or
// its own, and the one record it changes (a rotated pattern) it changes only
// when the engine lock is free at once.
#include "windows/keyboard_notes.h"

#include <algorithm>

#include "core/engine_lock.h"
#include "midi/arpeggiator/arpeggiator_record.h"
#include "midi/clock/midi_clock.h"
#include "midi/clock/midi_packet.h"
#include "midi/input/midi_devices_input.h"
#include "midi/playback/velocity.h"
#include "model/midi_bytes.h"
#include "platform/status.h"

// Q 2 W 3 E R 5 T 6 Y 7 U from the octave's C, I 9 O 0 P on; Z S X D C V G
// B H N J M , L . ; / ' an octave higher; ] and [ the octave.
const uint8_t gKeyNoteTable[kNoteKeyCodes] = {
    0,  14, 16, 0,  21, 19, 13, 15, 17, 18, 0,  20, 1,  3,  5,  6,  10, 8,  0,  2,  4,  0,  9,  7,
    0,  14, 11, 0,  0,  16, 254, 15, 12, 255, 13, 17, 0, 26, 23, 30, 0,  28, 0,  25, 29, 22, 24, 27};

std::atomic<uint8_t> gKeyboardChannel{0};
std::atomic<uint8_t> gKeyboardVelocity{100};
std::atomic<uint8_t> gKeyboardOctaveChanged{0};
std::atomic<uint8_t> gKeyboardRandomness{0};
std::atomic<uint8_t> gKeyboardVelocityHeld{0};
std::atomic<uint8_t> gKeyboardTyping{0};

namespace {

std::atomic<uint8_t> gKeyboardOctave{kKeyboardDefaultOctave};
// Per note key: the channel (low 4 bits) and octave (high 4 bits) it went
// down with, so its release ends the same note.
// A key that went down under a modifier began no note, and its release
// ends none.
constexpr uint8_t kNoKeyNote = 0xFF;
uint8_t gKeyNoteMemory[kNoteKeyCodes] = {};
constexpr uint8_t kMemoryChannelMask = 0x0F;
constexpr int32_t kMemoryOctaveShift = 4;
constexpr int32_t kKeyMapWordBits = 32;
constexpr int32_t kArrowWord = 3;
constexpr int32_t kArrowCodesFrom = 96;

const MidiDeviceRecord kComputerKeyboardRecord = {kComputerKeyboardSource, 0, 0, kMidiModeRecord, "Computer keyboard"};

bool IsDown(const KeyMap& map, int32_t code) {
  return (map.words[code / kKeyMapWordBits] & (1u << (code % kKeyMapWordBits))) != 0;
}

// The arrow keys rotate the current arpeggiator's page, when the engine
// lock is free now; otherwise the next scan tries again.
bool RotateWithArrows(const KeyMap& fresh, const KeyMap& frozen) {
  if (fresh.words[kArrowWord] == frozen.words[kArrowWord]) return true;
  if (gRealTimeArpOn.load(std::memory_order_relaxed) == 0) return true;
  if (!TryAcquireSpinLock(&gEngineLock, kEngineOwnerTimer)) return false;
  Arpeggiator* record = gCurrentArpeggiator.get();
  for (int32_t code = kArrowCodesFrom; code < kArrowCodesFrom + kKeyMapWordBits && record != nullptr; ++code) {
    if (!IsDown(fresh, code) || IsDown(frozen, code)) continue;
    if (code == kKeyCodeLeftArrow || code == kKeyCodeRightArrow)
      RotatePatternSteps(record, record->bytes[kArpCurrentPageAt], code == kKeyCodeLeftArrow);
  }
  ReleaseSpinLock(&gEngineLock);
  return true;
}

}  // namespace

void InjectKeyboardEvent(uint8_t status, uint8_t data1, uint8_t data2, int32_t tick) {
  MidiPacket packet = {};
  packet.length = uint8_t(kMidiPacketHeaderSize + 3);
  packet.data[0] = status;
  packet.data[1] = uint8_t(data1 & kMidiDataMask);
  packet.data[2] = uint8_t(data2 & kMidiDataMask);
  RouteMidiInput(&packet, &kComputerKeyboardRecord, tick);
}

int32_t GetKeyboardOctave() { return gKeyboardOctave.load(std::memory_order_relaxed); }

void SetKeyboardOctave(int32_t octave) {
  gKeyboardOctave.store(uint8_t(std::clamp(octave, 0, kKeyboardTopOctave)), std::memory_order_relaxed);
  gKeyboardOctaveChanged.store(1, std::memory_order_relaxed);
}

int32_t ScanKeyMap(const KeyMap& fresh, int32_t tick) {
  KeyMap frozen = {};
  for (int32_t i = 0; i < 4; ++i) frozen.words[i] = gFrozenKeyMap[i].load(std::memory_order_relaxed);
  const bool lowChanged = fresh.words[0] != frozen.words[0];
  const bool highChanged = fresh.words[1] != frozen.words[1];
  const int32_t from = lowChanged ? 0 : kKeyMapWordBits;
  const int32_t to = highChanged ? kNoteKeyCodes : lowChanged ? kKeyMapWordBits : from;
  KeyMap kept = frozen;
  if (RotateWithArrows(fresh, frozen)) kept.words[kArrowWord] = fresh.words[kArrowWord];
  int32_t result = kErrNotHandled;
  const bool modifier = IsDown(fresh, kKeyCodeOption) || IsDown(fresh, kKeyCodeCommand) || IsDown(fresh, kKeyCodeControl);
  for (int32_t code = from; code < to; ++code) {
    const bool down = IsDown(fresh, code);
    if (down == IsDown(frozen, code)) continue;
    const uint8_t value = gKeyNoteTable[code];
    if (down && modifier) {
      gKeyNoteMemory[code] = kNoKeyNote;
      continue;
    }
    if (value == kKeyOctaveUp || value == kKeyOctaveDown) {
      if (down) SetKeyboardOctave(GetKeyboardOctave() + (value == kKeyOctaveUp ? 1 : -1));
      result = noErr;
      continue;
    }
    if (value == 0) continue;
    // A key pressed while another program has the keyboard is not ours;
    // its release then ends nothing.
    if (down && gAppInactiveOrMinimized.load(std::memory_order_relaxed) != 0) {
      gKeyNoteMemory[code] = kNoKeyNote;
      continue;
    }
    uint8_t channel = 0;
    int32_t octave = 0;
    uint8_t velocity = 0;
    if (down) {
      channel = uint8_t(gKeyboardChannel.load(std::memory_order_relaxed) & kMemoryChannelMask);
      octave = GetKeyboardOctave();
      gKeyNoteMemory[code] = uint8_t(channel | octave << kMemoryOctaveShift);
      velocity = GetKeyVelocity();
    } else {
      if (gKeyNoteMemory[code] == kNoKeyNote) continue;
      channel = gKeyNoteMemory[code] & kMemoryChannelMask;
      octave = gKeyNoteMemory[code] >> kMemoryOctaveShift;
    }
    const int32_t note = value + kSemitonesPerOctave * octave - 1;
    if (note >= 0 && note <= kMidiDataMask)
      InjectKeyboardEvent(uint8_t(kKeyboardNoteOn | channel), uint8_t(note), velocity, tick);
    result = noErr;
  }
  kept.words[0] = fresh.words[0];
  kept.words[1] = fresh.words[1];
  FreezeKeyMap(kept);
  return result;
}

uint8_t GetKeyVelocity() {
  int32_t velocity = gKeyboardVelocity.load(std::memory_order_relaxed);
  const int32_t spread = gKeyboardRandomness.load(std::memory_order_relaxed);
  if (gKeyboardVelocityHeld.load(std::memory_order_relaxed) == 0 && spread != 0) {
    // A value in 0..2r-1 less r: as far down as up, but for one. The pool
    // holds ranges up to 127; a wider spread only lowers the velocity.
    const int32_t range = 2 * spread - 1;
    const int32_t drawn = range <= kMidiDataMask ? DrawPooledRandom(uint8_t(range)) : 0;
    velocity += drawn - spread;
  }
  return uint8_t(std::clamp<int32_t>(velocity, 1, kMidiDataMask));
}

int32_t ScanComputerKeyboard() {
  // The keys typed are the number's; the map stays frozen, so that a key
  // let go meanwhile still ends its note afterwards.
  if (gKeyboardTyping.load(std::memory_order_relaxed) != 0) return kErrNotHandled;
  KeyMap fresh = {};
  ReadKeyMap(&fresh);
  return ScanKeyMap(fresh, gTickCount.load(std::memory_order_relaxed));
}

void ResetKeyboardScan() {
  FreezeKeyMap(KeyMap{});
  std::fill(std::begin(gKeyNoteMemory), std::end(gKeyNoteMemory), kNoKeyNote);
}
