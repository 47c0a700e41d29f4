// What the song model and the MIDI side ask of the windows: the tracks
// window, the mixer, the transport window, the sections window, the effects
// window and the output dialogs. The windows lie above every engine layer, so the engine
// reaches them through this record, which the window layer fills at
// start-up. Until then the defaults answer (see model/standin_windows.cpp).
#pragma once
#include <cstdint>

#include "platform/types.h"

// A map of old to new track numbers, built when tracks are renumbered.
struct TrackRenumberContext;
// A track of a section (model/section.h).
struct Track;

struct WindowsHooks {
  // The tracks window. InvalidateTracksWindow marks it for redraw.
  void (*InvalidateTracksWindow)();
  // Builds the current track's event summary (what the window draws of its
  // events) into its summary handle; the other clears and rebuilds every
  // track's.
  void (*BuildTrackEventSummary)();
  void (*RebuildAllTrackSummaries)();
  // Its horizontal scroll bar, in bars; a value is kept within 0..maximum.
  int32_t (*GetTracksScrollValue)();
  void (*SetTracksScrollValue)(int32_t bars);
  void (*SetTracksScrollRange)(int32_t maximumBars);
  // Whether the track activity meters are shown (the window is visible and
  // its meters are on).
  bool (*TrackMetersShown)();
  // The current track's meter takes one channel or two from what the track
  // records or plays (data: a byte, non-zero while its audio is cleared).
  void (*UpdateTrackActivity)(void* data);
  // Play starts: the window prepares its play display.
  void (*TracksWindowPlayStarts)();
  // While playing: its play cursors moved to where the song plays (the
  // play position kept in view), and taken away.
  void (*TracksFollowPlayback)();
  void (*EraseTrackPlayCursors)();
  // A located tick brought into the window's view.
  void (*RevealTracksTime)(int32_t tick);
  // Sets the current track's meter levels and redraws its meter when they
  // changed.
  void (*DrawTrackMeterLevels)(int32_t left, int32_t right);
  // Around one level pass over every track: what its meters share (whether
  // the window paints, the rows it shows, where the levels column lies) is
  // read once at the start and let go at the end.
  void (*StartTrackMeterPass)();
  void (*EndTrackMeterPass)();
  // The window's title (length-prefixed).
  void (*SetTracksWindowTitle)(ConstStringPtr title);
  // A track reference (number + 1, 0 none) after tracks were renumbered.
  uint8_t (*RenumberTrackReference)(const TrackRenumberContext* context, uint8_t reference);

  // The mixer: its redraw; placing its panes and updating its aux-buss menu
  // (when it is open); re-laying out its controls and invalidating it.
  void (*InvalidateMixerWindow)();
  void (*LayoutMixerPanes)();
  // The effects window takes the size its rack asks for (when it is open
  // and shows a rack).
  void (*FitEfxWindowToRack)();
  void (*RefreshMixerLayout)();
  // Its narrowest and widest widths: every bus and the master beside one
  // main strip at least, and every main strip at most.
  int16_t (*MixerMinWidth)();
  int16_t (*MixerMaxWidth)();

  // The transport window: its status area is redrawn when the request
  // changed; its items of the mask are redrawn (bits 0-3 the locator
  // buttons, bit 4 the range item).
  void (*UpdateTransportStatus)();
  void (*RedrawTransportLocators)(uint8_t mask);
  // The tempo scale changed: the tempo slider and readout show the tempo
  // now in effect.
  void (*UpdateTempoSlider)();
  // The sync mode changed: the sync field shows the new one.
  void (*RedrawTransportSyncField)();
  // The transport's counters drawn again where the song position changed
  // them (an idle pass during a wait runs it).
  void (*RefreshTransportPart)();
  // The Record button drawn again (the beat indicator's flash changed).
  void (*InvalidateTransportRecordButton)();

  // The sections window. The chain of sections to play one after another:
  // its mode (0 none, 2 stop, 3 allowed to go back) and the pause in seconds
  // before the next section.
  void (*GetNextChainSection)(int32_t* mode, int32_t* pauseSeconds);
  // Moves the window's selection by the step over the section slots
  // (wrapping, skipping empty slots) and selects that section.
  void (*StepChainSection)(int32_t step);
  // The window's option byte (2: it shows the chain).
  uint8_t (*GetSectionsWindowOption)();
  void (*RedrawSectionsWindow)();
  // Selects the section's row (scrolled into view with the flag).
  void (*SelectSectionRow)(int32_t sectionIndex, bool scroll);
  // While a section plays and the window shows remaining times: its row
  // (and the total) drawn again about once a second, so they count down.
  void (*CountDownSectionTimes)();
  // Its title, which names the open document (length-prefixed).
  void (*SetSectionsWindowTitle)(ConstStringPtr title);

  // Redraws the markers window's list and its scroll bar.
  void (*RedrawMarkersWindow)();

  // The effects-chain window's frame (top, left, height, width), which the
  // undo store reads before a step and gives back on undo.
  void (*GetEffectsWindowFrame)(int16_t frame[4]);
  void (*SetEffectsWindowFrame)(const int16_t frame[4]);
  // Frees a saved effect rack with what its records hold and clears the
  // variable.
  void (*DisposeSavedRack)(Handle* rack);

  // The output dialogs: gives the track (slot 7 with forSlot7) an output of
  // the device type and port.
  void (*AssignOutputToTrack)(Track* track, int32_t type, int32_t port, bool forSlot7);
  // Makes a new output for the device type, port and channel and, with a
  // track, points the track at it.
  void (*AssignNewOutputToTrack)(Track* track, int32_t type, int32_t port, int32_t channel);
  // The Change Ports dialog with its flags (bit 2: the proposals for the
  // missing destinations applied at once); whether the song changed.
  bool (*RunChangePortsDialog)(int16_t flags);
  // The Looping Options dialog for loop `loop` of the current track (a
  // click on its bracket in the graphic editor); the item that ended it.
  int32_t (*RunLoopDialogForLoop)(int32_t loop);

  // The effects side's pending parameter edit ends: its range is written
  // into the edited instance's automation list and the edit is cleared.
  // User-interface thread.
  void (*FlushParameterEditRecording)();
  // The pending parameter edit's range is written into the edited
  // instance's automation list; the edit stays pending.
  void (*WritePendingAutomationRange)();
  // The pending parameter edit is dropped before a mouse edit in a plug-in's
  // editor starts a new one.
  void (*ResetParameterEditRecording)();
  // The effects window applies the instance's settings after the plug-in
  // switched to a program of its preset list; an instance that receives
  // MIDI also sends the program to its port.
  void (*ApplyNewPluginDefaults)(void* instance, const void* settings);
  void (*ApplyPresetProgramToPort)(void* instance, const void* settings);
  // The text of an output assignment (a port of a kind) as menus show it
  // and as its port record is found by: from the plug-in's list name, the
  // port and kind, and the port's name (length-prefixed strings).
  void (*GetOutputName)(ConstStringPtr listName, int32_t port, StringPtr text, int32_t kind, ConstStringPtr portName,
                        int32_t item, int32_t flags);
  // The Movie window: brought up (made the first time) when a movie opens
  // beside the song, and drawn again when the frame it shows changes.
  void (*ShowMovieWindow)();
  void (*InvalidateMovieWindow)();
};
extern WindowsHooks gWindows;
