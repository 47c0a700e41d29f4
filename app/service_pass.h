// The frame timer's tick and the service pass it runs, 30 times a second by
// default. User-interface thread only.
#pragma once
#include <cstdint>

#include "windows/drag_drop.h"

// Device arrivals and changes since the last tick.
extern uint8_t gDeviceChangePending;
// gIdleHoldOffTick, which a drag leaving the program sets, holds the pass
// back for a while (windows/drag_drop.h).

// While a modal operation or an error message holds the program, only the
// play procedure and the meters keep moving (and only while the song or
// the jukebox plays). Otherwise the tick ends the editors' hover state four
// seconds after it began unless a mouse button is down, and runs the
// service pass while there is a live current section and no drag is over
// the program; each tick that runs the pass also watches, every 1800
// ticks, the drawing objects the process holds and its memory; each warning
// is given once per run and may quit the program.
void FrameTimerTick();
extern uint32_t gLastResourceCheck;
extern uint8_t gGdiWarningShown, gLowMemoryWarned;
// Asks once per run whether to quit when the process holds more memory than
// it safely can; the answer, or IDNO when nothing was asked.
int32_t CheckLowMemory();
// The service pass: pending window redraws, play procedures, the front
// window's idle step, plug-ins and meters, the polls of MIDI input and of
// the external song position, transport requests, the note-offs due while
// the clock is off, the machine's record strobe, the wake-up of the audio
// drivers, and the audio devices. The current port and resource file are
// given back.
void RunIdleUpdates();
// The front editor that reads MIDI input (the Graphic Editor's step entry,
// the Event Editor) takes what already waits in the input queues, as its
// idle step would; other windows leave the queues alone.
void ProcessEditorInputQueues();
// Work that rides on every frame tick after the service pass (a script,
// the headless player); at most a few.
void AddFrameTickTask(void (*task)());

// What the tick and the pass ask of the windows, editors, generators,
// plug-in host, audio engine and audio files, and the first-note poll of
// recording, in one record filled with their routines, so that a test can
// watch the order of the steps and stand in for a neighbour's answer.
struct ServicePassCalls {
  void (*ShowKeyboardOctave)();
  void (*RedrawKeyboardKeys)();
  bool (*IsOverviewBuildRunning)();
  int16_t (*GraphicEditorToolMode)();
  void (*GraphicEditorIdle)();
  void (*AnimateSelectionOutline)();
  bool (*EventEditorIdle)();
  void (*ServicePluginsOnMainThread)();
  void (*ReWireIdle)();
  void (*UpdateEffectsWindowDisplays)();
  void (*UpdateMixerMeters)();
  bool (*PollInputForFirstNote)(uint8_t* pitch, uint8_t* velocity);
  void (*RefillVelocityRows)();
  int32_t (*CollectInputStartKeys)(int32_t* keys, int32_t capacity);
  int32_t (*CountSynthPorts)(bool includeHidden);
  bool (*TracksWindowFollowsPlayback)();
  void (*RebuildPluginWindowMenuItems)();
  void (*UpdateGeneratorControls)();
  bool (*HandleAsioResetRequest)();
  void (*CheckAudioDeviceChange)(int32_t flag);
};
extern ServicePassCalls gServicePassCalls;
