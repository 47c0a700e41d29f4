// The contents of the main windows (Sections, Tracks, Mixer, Effects and
// Markers): drawing, presses and the commands that act on them.
#pragma once
#include <cstdint>

#include "platform/types.h"
#include "platform/win/manager/toolbox_windows.h"

void DrawSectionsWindow();
void ClickSectionsWindow(EventRecord* event);
void DrawTracksWindow();
void ClickTracksWindow();
// Shows the section the current track leads to. With `ref` < 0 or `choose`
// -1 the user picks at the Tracks window's status cell: from a popup of the
// current section and the subsections the current track refers to, or,
// while a subsection is shown and its track refers to none, by a press
// there that goes back to the parent section. Otherwise subsection
// reference `ref` of the current track is entered (nothing changes when
// there is no such reference). A change makes the section live again; with
// `follow` the Tracks window and the editor's views show it at once, with
// `refresh` the status line is redrawn at once (else both wait for their
// repaint). Nothing changes when the popup is dismissed. Only a section's
// own tracks lead into subsections.
void ChooseCurrentTrack(int16_t ref, int16_t refresh, int16_t choose, int16_t follow);
// The action of the Tracks window's track-choice buttons (and of the track
// header's notification): with the window current and drawing clipped to
// it, the status line's rectangle in gScratchRect, the user picks at the
// status cell where the current track leads (ChooseCurrentTrack). The
// arguments are those of a tool-strip button's action.
void RefreshAfterTrackMenu(int32_t index, int32_t flag);
void DrawMixerWindow();
// The meter and clip light of output `index`'s strip alone, when it is
// shown.
void DrawMixerMeterAt(int32_t index);
// Redraws output `index`'s strip alone, when it is shown.
void DrawMixerStripAt(int32_t index);
// After the outputs table or the shown strips changed: the strips' columns
// numbered again, the scroll value kept within the shown strips, a window
// wider than every shown strip narrowed to them (its height stays: it does
// not depend on the strips), and the whole window drawn again.
void RefreshMixerLayout();
// 1 when the press was taken.
int16_t ClickMixerWindow();
// The Mixer's tool buttons: its child windows with these ids, in order
// (all notes off, the page, automation playback and recording, the
// snapshot, a new output, a new aux bus).
constexpr int32_t kMixerToolButtonFirst = 7012, kMixerToolButtonCount = 7;
// Runs the action of Mixer tool button `button` (0-based).
void HandleMixerToolbarButton(int16_t button, int16_t code);
// After the outputs table changed: the page button's menu offers "Main"
// and one page per aux bus there is (the others greyed), a page whose bus
// is gone gives way to "Main", and the window is drawn again. Nothing while
// the Mixer is not open.
void LayoutMixerPanes();
void DrawEffectsWindow();
void ClickEffectsWindow(int16_t clicks);
// The Transport's and the floating Mixer's own handling of a command,
// timer or scroll-bar message; true when the window took it.
bool HandleMainFloatingMessage(HWND dialog, int16_t kind, UINT message, WPARAM wParam, LPARAM lParam);
void DrawMarkersWindow();
void ClickMarkersWindow();
// Options > MIDI Messages: sends the item's message to every output.
void SendMidiMessageCommand(int16_t item);
// Applies the plug-in with the identifier to the time selection; >= 0 done.
OSErr ApplyPluginToSelection(intptr_t identifier);
// Steps of the service pass: the Mixer's level meters, the plug-in
// displays of the visible Effects window, and the Tracks window's moving
// selection outline while it is the front window.
void UpdateMixerMeters();
void UpdateEffectsWindowDisplays();
void AnimateSelectionOutline();
// The Tracks window's follow flag: its view follows playback.
bool TracksWindowFollowsPlayback();
// Drops on the main windows: a dragged section (the bytes of its pseudo
// name) becomes a subsection reference on the graphic-editor track under
// the pointer; the Mixer draws where a drop would land; the Effects window
// gives the chain position for a dragged plug-in at a height.
void DropSectionData(const uint8_t* data, int32_t size);
void ShowMixerDropFeedback();
int16_t GetPluginInsertIndex(int32_t y);
