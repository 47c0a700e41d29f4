// The popups of the track list's cells: the record input (InpSel), the
// quantize length (Q) and the status cell's subsections, and the bank and
// program boxes the graphic editor shares with the list. Each acts on the
// current track. User-interface thread only.
#pragma once
#include <cstdint>

#include "platform/types.h"
#include "platform/win/manager/menu.h"

struct Track;

// The record input of the current track. An audio track (or one routed to
// audio) is offered its audio inputs first: "L", "R", "L+R" of the audio
// setup's record channels, then the left, right and both channels of every
// input pair of the default audio driver (pairs past the driver's inputs
// disabled), "Output Master Direct" L, R and L+R for the drivers that mix
// their output to an input, "None" and a separator. Then, for every track,
// the MIDI input destinations ("All" for the one that takes every input).
// The track's current input is checked. With a menu, the items go into it
// (the context menu's submenu) with commands kInputSelectFirstCommand +
// the item's code, which the menu's owner hands to ApplyTrackInputChoice;
// without one the popup opens over gScratchRect (the cell, local to the
// current port). Codes below kInputSelectAudioItems name a MIDI
// destination by its index, the others the audio items in their order.
constexpr UINT kInputSelectFirstCommand = 0x7300;
constexpr int32_t kInputSelectMidiItems = 64;
constexpr int32_t kInputSelectAudioItems = kInputSelectMidiItems;
// The input pairs offered (64 device channels).
constexpr int32_t kInputSelectMaxPairs = 32;
constexpr int32_t kInputSelectMaxItems = kInputSelectAudioItems + 3 * (kInputSelectMaxPairs + 2) + 1;
void RunInputSelectPopup(HMENU menu);
// The current track takes the input item with the code: a MIDI
// destination (its shown name that destination's input's), or an audio
// item's channel choice and pair, master-direct bit or no audio input.
// Then an armed track's recording is prepared again (an alert on failure)
// or the track's meter follows its input; the cell is redrawn and the song
// marked changed.
void ApplyTrackInputChoice(int32_t code);
// Whether the track records from an audio input rather than MIDI: an audio
// track or one routed to audio whose input is not "None".
bool TrackTakesAudioInput(const Track* track);
// The audio input the InpSel cell shows for the current track: the
// driver's name of the input pair and "L", "R" or "L+R", or "Output Master
// Direct " and the channels.
void GetTrackAudioInputText(StringPtr text);
// The quantize length of the current track from the note lengths (or none).
void RunTrackQuantizePopup();
// True when the current track plays through the outputs table.
bool TrackUsesOutputChannels();
