// The generator window: the current track's eight generated parts, each a
// button and a strip of its slots' algorithms, the buttons that generate,
// show and apply them, the track's type, the enabled algorithms, the
// presets, Jam and Auto, and the tracks linked to the generated one. Its
// values are the generator's working settings, stored back into the
// track's own after every command. User-interface thread only.
#pragma once
#include <cstdint>
#include <string>

#include "generators/generator_engine.h"
#include "platform/status.h"
#include "platform/win/manager/win_types.h"

// The window's items, by their numbers in its layout.
enum GeneratorWindowItem : int16_t {
  kGenApply = 3,
  kGenFirstStrip = 10,   // 10-17: the parts' strips
  kGenFirstPartButton = 21,  // 21-28: "1"-"8"
  kGenAlgorithms = 29,
  kGenAll = 31,
  kGenNone = 32,
  kGenPreferences = 33,
  kGenSourceButton = 34,
  kGenSourceLabel = 35,
  kGenRegenerate = 36,
  kGenPresets = 37,
  kGenRecord = 38,
  kGenNoPattern = 39,
  kGenTrackType = 40,
  kGenOctaveDown = 41,
  kGenOctaveUp = 42,
  kGenPrevious = 43,
  kGenGenerate = 50,
  kGenJam = 51,
  kGenAuto = 52,
  kGenSelection = 53,
  kGenTrackLabel = 54,
  kGenClose = 55,
  kGenTracks = 56,
};

// "All" enables Pat 8ths alone.
constexpr uint32_t kGenAllAlgorithms = 1u << kPatternEighthsIndex;
// The segment colours of the strips, by algorithm; a slot with none, the
// current part's frame.
constexpr int32_t kGenColouredAlgorithms = 22;
extern const uint32_t kGenAlgorithmColours[kGenColouredAlgorithms];  // COLORREF
constexpr uint32_t kGenEmptySlotColour = 0xECECEC;                    // RGB(236,236,236)
constexpr uint32_t kGenCurrentFrameColour = 0xFFBE96;                 // RGB(150,190,255)

// Made hidden at start-up; the Window menu shows it.
HWND CreateGeneratorWindow(OSErr* status = nullptr);
// Filled for the current track: with init the settings are brought up to
// date and the track's type derived when it has none.
void OpenGeneratorWindow(bool init);
bool HandleGeneratorWindowMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
// The idle pass: while the window is shown it follows the current track
// (filled again when another track becomes current) and the selection
// (Selection enabled while the stored range differs from it).
void JamIdle();
// One of the window's commands, as its button gives it; the settings are
// stored back into the current track afterwards.
void CommandGeneratorWindow(int16_t item);
// The Algs button shows the enabled algorithms' names, comma separated.
void ShowAlgorithmList();
std::string EnabledAlgorithmNames(uint32_t mask);
// How a part is chosen: by a click on its strip or button; without
// playing it or the linked tracks following; without serving the
// transport at once (the idle pass's Jam); for the state's own track, a
// pending playback start given up.
constexpr int32_t kPartClicked = 0x01;
constexpr int32_t kPartQuiet = 0x02;
constexpr int32_t kPartNoService = 0x04;
constexpr int32_t kPartOfTrack = 0x08;
// The current track shows the state's part index (0-7; 8 the source with
// the selection silent), or its own events (negative); a recording logs
// the switch at the time (0: now); the linked tracks follow. Unless quiet
// and while no playback start waits, the selection is played from its
// start as the transport's range (a Bass track's applied part excepted).
void SelectPart(GeneratorState* state, int32_t index, int32_t time = 0, int32_t flags = 0);
// The click on part index (0-7) of the state's own track: a playback
// start still waiting is given up first.
void SelectPartOfTrack(GeneratorState* state, int32_t index, int32_t flags);
// Part button p (0-7) shown again: checked while the track shows the part,
// and its strip redrawn.
void UpdatePartButton(int32_t p);
// A click on a part's strip (index 0-7) or on the source's button (-1):
// Jam stops when the generated range is no longer the play range.
void PartStripClick(int32_t index, int32_t flags);
// Jam: parts advance with playback; shown in the Jam box's third state
// while its option is set but Jam is idle.
void SetJamState(bool on);
bool JamIsOn();
// While Auto is on: every track linked to the generated one gets a
// generator state (the state's own track too unless same).
void SyncLinkedTracks(GeneratorState* state, bool same);
// A strip's tip: each slot's algorithm on a line of its own, a drum beat
// with what it added ("Pat 8ths with Extra Hits and Rides"); empty for a
// part not generated.
std::string GeneratorWindowTooltip(const GeneratorState& state, int32_t part);
// The part Apply last made the track's own; -1 none.
int32_t AppliedGeneratorPart();
// The label of item 54: "Track n" and "MC" when the music-code option is on.
std::string GeneratorTrackLabel();
// The window's keys, as the front window's key handler passes them on
// (upper case): while the track shows a generated list, 0 its own events
// and 1-8 the parts (Shift giving up a playback start still waiting);
// while the window is shown, J toggles Jam and 9 generates. False when
// the key is not the window's.
bool GeneratorWindowKey(uint16_t character, bool shift);
// The window's controls shown again from the working settings and the
// current track (nothing while the window is not made).
void UpdateGeneratorWindowControls();
