/*
 * Works out what a paste does to each note and how many times the clip is laid down.
 * PreparePasteNoteOptions reads the edit options, the held modifier and the two keys once and puts
 * the result into a lookup table of pitches. ApplyPasteNoteOptions then rewrites the notes in
 * place from that table alone. The destination must already be the current track and section when
 * the options are prepared, since both are consulted there. PasteRepeatEnd yields the tick that
 * PasteCopyCount turns into a number of copies.
 */
#include "commands/paste_options.h"

#include <algorithm>
#include <cstring>

#include "commands/clipboard_editor_hooks.h"
#include "commands/event_walk.h"
#include "commands/transpose.h"
#include "core/arithmetic.h"
#include "core/key_signatures.h"
#include "core/note_names.h"
#include "model/conductor_state.h"
#include "model/current_state.h"
#include "model/event_list.h"
#include "model/midi_bytes.h"
#include "model/scale_choosers.h"
#include "model/section.h"
#include "model/track_event.h"
#include "platform/memory.h"
#include "platform/win/manager/toolbox_windows.h"
#include "ui/toolkit/key_map.h"

uint8_t gPasteWarnings = 0;

namespace {

constexpr uint8_t kLoudestPastedVelocity = 127;
// Roots more than this many semitones apart are taken an octave closer.
constexpr int32_t kFarthestRoots = 7;

// The key in force at the tick, an event at the tick included.
uint8_t KeyInForceAt(int32_t tick) {
  ConductorState state{};
  return GetKeyAt(tick + 1, &state);
}

TransposeScale ScaleOfKey(uint8_t key) { return ScaleOfId((key & kKeyMinor) != 0 ? kScaleMinor : kScaleMajor); }

// Semitones from one root to the other, within a fifth either way.
int32_t RootDistance(int32_t from, int32_t to) {
  // The result stays within -7..7. From pitch class 0 to 9 the difference 9 is too far and becomes
  // -3, while 0 to 7 stays 7.
  int32_t d = PitchClassOf(to) - PitchClassOf(from);
  if (d > kFarthestRoots) d -= kSemitonesPerOctave;
  if (d < -kFarthestRoots) d += kSemitonesPerOctave;
  return d;
}

}  // namespace

PasteNoteOptions PreparePasteNoteOptions(int32_t clipStart, int32_t pasteStart) {
  PasteNoteOptions options;
  if ((gEditOptions & kEditOptionPasteMapsPitch) == 0 || gCurrentSection == nullptr) return options;
  options.active = true;
  // This sits behind the pitch mapping test, so random velocities need that option as well.
  if ((gEditOptions & kEditOptionRandomVelocity) != 0) {
    options.randomVelocity = true;
    gClipboardEditorHooks.RandomVelocityRange(&options.velocityLow, &options.velocityHigh);
  }
  const uint8_t from = KeyInForceAt(clipStart), to = KeyInForceAt(pasteStart);
  const int32_t fromRoot = ScaleTonicOfSignature(from), toRoot = ScaleTonicOfSignature(to);
  // Tested before the drum set, so a plain shift by semitones also applies to a drum track.
  if ((gKeyModifiers & kModifierOption) != 0) {
    const int32_t shift = RootDistance(fromRoot, toRoot);
    for (int32_t p = 0; p < kPitchCount; ++p) options.pitchMap[p] = uint8_t(FoldNoteIntoMidiRange(p + shift));
    options.mapPitches = true;
    return options;
  }
  // The options stay active with mapPitches off, so random velocities still reach the drum notes.
  if (gCurrentTrack != nullptr && gCurrentTrack->drumSet != 0) {
    gPasteWarnings |= kPasteWarningNoScaleSteps;
    return options;
  }
  // The transpose's own map is the user's (its "Using map" mode edits it):
  // it is lent for the build and given back.
  uint8_t kept[kPitchCount];
  std::memcpy(kept, gTransposeMap, sizeof kept);
  BuildTransposeMap(ScaleOfKey(from), ScaleOfKey(to), fromRoot, toRoot);
  std::memcpy(options.pitchMap, gTransposeMap, sizeof options.pitchMap);
  std::memcpy(gTransposeMap, kept, sizeof kept);
  options.mapPitches = true;
  return options;
}

void ApplyPasteNoteOptions(const PasteNoteOptions& options, Handle events) {
  if (!options.active || events == 0) return;
  const EventBlock block = EventBlockOf(events);
  for (auto* e = reinterpret_cast<TrackEvent*>(block.start);;) {
    const int32_t length = CheckedEventLength(e, block.end);
    // A length of 0 gives no way forward, and going on would loop on the same event.
    if (length == 0 || e->time == 0) break;
    if ((e->status & 0xF0) == kEventKindNote) {
      auto* note = reinterpret_cast<NoteEvent*>(e);
      // The mask keeps a stray high bit from indexing past the table.
      if (options.mapPitches) note->pitch = options.pitchMap[note->pitch & kMidiDataMask];
      if (options.randomVelocity) {
        note->velocity = uint8_t(std::clamp(RandomBetween(options.velocityLow, options.velocityHigh), 0,
                                            int32_t(kLoudestPastedVelocity)));
      }
    }
    e = EventAfter(e, length);
  }
}

int32_t PasteRepeatEnd(int32_t selectionEndAsItWas) {
  if ((gEditOptions & kEditOptionPasteRepeats) == 0) return 0;
  switch ((gEditOptions & kEditOptionRepeatModeMask) >> kEditOptionRepeatModeShift) {
    case kPasteRepeatToSelectionEnd: return selectionEndAsItWas;
    case kPasteRepeatToSectionEnd: return gCurrentSection != nullptr ? gCurrentSection->sectionLength : 0;
    default: return 0;
  }
}

int32_t PasteCopyCount(int32_t start, int32_t end, int32_t clipLength) {
  // An end of 0, meaning no repeat, leaves here with one copy, and a clip of no length never
  // reaches the division.
  if (clipLength <= 0 || end <= start) return 1;
  // The -1 drops a copy that would start exactly at the end: with start 1 and length 480, end 961
  // gives 2 copies and end 962 gives 3.
  return 1 + (end - start - 1) / clipLength;
}
