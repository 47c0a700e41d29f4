// The graphic editor's two pane popups: the track selector (which track,
// the tempo or an aux buss a pane shows) and the lane-kind list of a pane
// heading. Each list is built apart from running it, so that what it
// offers can be read without a popup. User-interface thread only.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/types.h"

// What the track selector lists beside the tracks.
constexpr int16_t kSelectorAuxBusses = 0x01, kSelectorNewTrack = 0x02, kSelectorTempo = 0x04,
                  kSelectorOutputs = 0x08, kSelectorMaster = 0x10, kSelectorGeneratorMarks = 0x20;
// Its results: cancelled, the tempo, a track assigned (aux buss n gives
// kSelectorFirstAux + n, main output i kSelectorFirstOutput + i, past the
// aux busses and the master).
constexpr int16_t kSelectorCancelled = -1000, kSelectorTempoChosen = 0, kSelectorTrackAssigned = -1,
                  kSelectorFirstAux = 5, kSelectorFirstOutput = 100;

struct PopupChoice {
  std::string text;      // "-" for a separator
  int16_t result = 0;    // the selector's result, or the lane kind
  int16_t track = -1;    // the track a track item stands for
  bool checked = false;
  bool enabled = true;
};

// Runs the items at the mouse (gEventRecord's point), in columns of
// perColumn rows (0: the popups' own): the chosen item's index, -1 when
// none was chosen.
int16_t RunPopupChoices(const std::vector<PopupChoice>& items, int16_t perColumn = 0);

// The selector's items: "n name" for each track of the section (n from 1),
// then by the flags "New Track", the main outputs whose device type has a
// driver, the tempo, the aux busses and the master.
// The current track's item is checked, and with kSelectorGeneratorMarks
// every track linked to the generator.
std::vector<PopupChoice> TrackSelectorItems(int16_t currentTrack, int16_t flags);
// Runs the selector at the mouse: a track chosen is assigned (by callback,
// else to the current pane) and kSelectorTrackAssigned returned; otherwise
// the chosen item's result, kSelectorCancelled when none.
using TrackChoice = void (*)(int16_t track);
int16_t RunTrackSelectorPopup(int16_t currentTrack, TrackChoice callback, int16_t flags);

// The generator window's "Tracks" popup at gScratchRect (the current
// port's): "n name" for each track, checked when the track is linked to
// the generator. The chosen track's link flips, the current track staying
// current, and the document is marked changed. Whether one was chosen.
bool RunGeneratorTrackPopup();

// The lane kinds the current pane's heading offers, by heading, the current
// kind checked: a MIDI track's MIDI lanes (and the audio automation when its
// output hosts plug-ins), an audio track's audio lanes, both for a track
// that can carry either; the sends disabled without aux busses.
std::vector<PopupChoice> LaneKindItems();
// What a press on a pane's lane heading is for: the tempo lane's heading
// offers nothing; on the lanes that show a parameter (a controller, a key,
// an effect parameter, an aux bus) the part right of the kind's name
// chooses the parameter; anywhere else the press opens the kind list.
enum class HeadingPress : uint8_t { kNothing, kKindList, kParameter };
HeadingPress ClassifyHeadingPress(int16_t slot, Point where);
// A press on the current pane's heading (gEventRecord, on the screen): the
// kind list run at the mouse, a choice switching the pane and becoming the
// track's remembered kind; or the lane's parameter chosen, the key of a
// poly aftertouch lane dragged.
void RunLaneKindPopup();
