// Which lane kinds a pane may show and switching a pane to one: an output
// pane shows the output's own lanes, a MIDI track its MIDI lanes (the audio
// automation falling back to the matching controller lane), an audio track
// its audio lanes. User-interface thread only.
#pragma once
#include <bitset>
#include <cstddef>
#include <cstdint>

struct Track;

constexpr size_t kMidiControllerCount = 128;
// The controller numbers the track's events use. A damaged record ends the
// walk: what lies before it still counts.
std::bitset<kMidiControllerCount> ControllersOfTrack(const Track* track);

// Whether the track plays a frozen rendering of itself (its notes are then
// not edited).
bool IsTrackFrozen(const Track* track);
// The kind a MIDI track that is neither audio nor routed to audio shows for
// a kind above the tempo lane; *controller receives the controller to show
// when the kind becomes a controller lane.
uint8_t FallbackLaneKindForMidi(uint8_t kind, int16_t* controller);
// The kind the current pane shows when asked for kind (negative: none
// asked), for the current pane's slot and the current track; a controller
// lane chosen in place of an audio lane sets the pane's parameter.
uint8_t ValidateLaneKind(int16_t kind);
// The current pane switched to the kind (validated first), with its per-kind
// set-up; the time origin follows.
void SetGraphicEditorLaneKind(uint8_t kind);
// The user's choice of a kind for the current pane (its popup or a key): a
// track pane's track keeps it as its lane kind, and the selection is taken
// again through the new kind's filter.
void ChooseCurrentPaneLaneKind(uint8_t kind);
// The current track's lane kind applied to the current pane, unless the
// track has several panes and the kind would turn a note-like pane into a
// data pane or back against what the track can carry.
void ApplyLaneKind(uint8_t kind);
