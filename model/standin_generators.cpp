// STAND-IN(generators): the defaults until the generator, the arpeggiator,
// the keyboard window and the remote control fill gGenerators at start-up.
// No chord or scale tables are loaded: no name parses as a chord, no chord
// has a scale, a scale changes no chord number and the upgrade option is
// clear. No generator runs, so no state is attached to a track, no track is
// generated and play start and stop have nothing to tell it; no input stream
// ever starts; nothing is key-mapped; no remote-control entry exists, so
// every received message passes and no window shows one; the keyboard window's
// arpeggiator is never on, and the keyboard window is never there. The tonic of a key is read from the circle of
// fifths without touching a chooser's step cursor, and with no scale tables
// the scale chooser shows only the default major and minor scales. No
// recorder takes the MIDI that plug-ins send.
#include "core/hook_slots.h"
#include "core/thread_roles.h"
#include "model/generators_hooks.h"

#include "core/key_signatures.h"
#include "core/note_names.h"
#include "model/scale_choosers.h"
#include "platform/status.h"

namespace {

int16_t ParseChordNameStandIn(ConstStringPtr, uint16_t*, uint8_t*) { return 1; }
uint16_t ScaleOfChordStandIn(uint16_t) { return 0; }
uint8_t ChordNumberOfScaleStandIn(uint16_t, uint8_t chord) { return chord; }
bool IsChordUpgradeOptionSetStandIn() { return false; }
void ResetTrackGeneratorStandIn(Handle) {}
int32_t FindGeneratorPartIndexStandIn(Handle) { return 0; }
void ConfirmGeneratorTrackChangeStandIn() {}
int32_t PollKeyboardMapStandIn() {
  AssertOnClockThread("PollKeyboardMap");
  return kErrNotHandled;
}
void GeneratorPlayStartsStandIn() {}
void GeneratorPlayEndsStandIn() {}
void StopInputStreamsStandIn() {}
void RemoteControlStopHookStandIn() {}
void RefreshRemoteControlPortsStandIn(int32_t) {}
int32_t MatchRemoteControlInputStandIn(MidiInputQueue*, InputEvent*, SentBefore*) { return 1; }
void SetRealTimeArpeggiatorOnStandIn(uint8_t) {}
// STAND-IN(arpeggiators): no arpeggiator owns the document's block: the
// block read is kept and written back unchanged.
OSErr BuildArpeggiatorBlockStandIn(Handle*) { return noErr; }
OSErr TakeArpeggiatorBlockStandIn(Handle*) { return noErr; }
void DisposeAllArpeggiatorsStandIn() {}
// STAND-IN(generators): without the generator the block read is carried
// and written back as the file held it.
OSErr BuildGeneratorBlockStandIn(Handle*) { return noErr; }
OSErr TakeGeneratorBlockStandIn(Handle*) { return noErr; }
// STAND-IN(remote control): nothing owns the document's remote-control
// list: the block read is kept and written back unchanged.
OSErr WriteDocumentRemoteListStandIn(Handle*) { return noErr; }
OSErr ReadDocumentRemoteListStandIn(Handle*, uint16_t) { return noErr; }

int16_t KeyFromKeySignatureStandIn() {
  constexpr int32_t kFifth = 7, kMajorToRelativeMinor = 9;
  int32_t tonic = (kFifth * (gKeyByte & kKeyPositionMask)) % 12;
  if (gKeyByte & kKeyMinor) tonic = (tonic + kMajorToRelativeMinor) % 12;
  gSpellingPreference = (gKeyByte & kKeyFlatSide) ? kPreferFlats : kPreferSharps;
  return int16_t(tonic);
}
bool IsDefaultScaleInUseStandIn() { return gCurrentScale == &gScaleChooser; }
bool KeyboardWindowExistsStandIn() { return false; }
// No recorder listens to plug-ins yet: their MIDI is dropped.
void RecordPluginMidiStandIn(uint8_t, uint8_t, uint8_t, int32_t, void*, int32_t) {}

constexpr auto kGeneratorsSlots = [](auto&& slot) {
  slot("ParseChordName", &GeneratorHooks::ParseChordName, ParseChordNameStandIn);
  slot("ScaleOfChord", &GeneratorHooks::ScaleOfChord, ScaleOfChordStandIn);
  slot("ChordNumberOfScale", &GeneratorHooks::ChordNumberOfScale, ChordNumberOfScaleStandIn);
  slot("IsChordUpgradeOptionSet", &GeneratorHooks::IsChordUpgradeOptionSet, IsChordUpgradeOptionSetStandIn);
  slot("ResetTrackGenerator", &GeneratorHooks::ResetTrackGenerator, ResetTrackGeneratorStandIn);
  slot("FindGeneratorPartIndex", &GeneratorHooks::FindGeneratorPartIndex, FindGeneratorPartIndexStandIn);
  slot("ConfirmGeneratorTrackChange", &GeneratorHooks::ConfirmGeneratorTrackChange, ConfirmGeneratorTrackChangeStandIn);
  slot("PollKeyboardMap", &GeneratorHooks::PollKeyboardMap, PollKeyboardMapStandIn);
  slot("GeneratorPlayStarts", &GeneratorHooks::GeneratorPlayStarts, GeneratorPlayStartsStandIn);
  slot("GeneratorPlayEnds", &GeneratorHooks::GeneratorPlayEnds, GeneratorPlayEndsStandIn);
  slot("StopInputStreams", &GeneratorHooks::StopInputStreams, StopInputStreamsStandIn);
  slot("RemoteControlStopHook", &GeneratorHooks::RemoteControlStopHook, RemoteControlStopHookStandIn);
  slot("RefreshRemoteControlPorts", &GeneratorHooks::RefreshRemoteControlPorts, RefreshRemoteControlPortsStandIn);
  slot("MatchRemoteControlInput", &GeneratorHooks::MatchRemoteControlInput, MatchRemoteControlInputStandIn);
  slot("SetRealTimeArpeggiatorOn", &GeneratorHooks::SetRealTimeArpeggiatorOn, SetRealTimeArpeggiatorOnStandIn);
  slot("BuildArpeggiatorBlock", &GeneratorHooks::BuildArpeggiatorBlock, BuildArpeggiatorBlockStandIn);
  slot("TakeArpeggiatorBlock", &GeneratorHooks::TakeArpeggiatorBlock, TakeArpeggiatorBlockStandIn);
  slot("DisposeAllArpeggiators", &GeneratorHooks::DisposeAllArpeggiators, DisposeAllArpeggiatorsStandIn);
  slot("WriteDocumentRemoteList", &GeneratorHooks::WriteDocumentRemoteList, WriteDocumentRemoteListStandIn);
  slot("ReadDocumentRemoteList", &GeneratorHooks::ReadDocumentRemoteList, ReadDocumentRemoteListStandIn);
  slot("BuildGeneratorBlock", &GeneratorHooks::BuildGeneratorBlock, BuildGeneratorBlockStandIn);
  slot("TakeGeneratorBlock", &GeneratorHooks::TakeGeneratorBlock, TakeGeneratorBlockStandIn);
  slot("KeyFromKeySignature", &GeneratorHooks::KeyFromKeySignature, KeyFromKeySignatureStandIn);
  slot("IsDefaultScaleInUse", &GeneratorHooks::IsDefaultScaleInUse, IsDefaultScaleInUseStandIn);
  slot("KeyboardWindowExists", &GeneratorHooks::KeyboardWindowExists, KeyboardWindowExistsStandIn);
  slot("RecordPluginMidi", &GeneratorHooks::RecordPluginMidi, RecordPluginMidiStandIn);
};

}  // namespace

KESTEL_RECORD_OF_STAND_INS(GeneratorHooks, gGenerators, kGeneratorsSlots);
