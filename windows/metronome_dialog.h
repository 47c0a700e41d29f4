// The "Metronome" dialog (dialog 582): where the MIDI click goes, its bar
// and beat notes, the three accents, "Record only metronome", and the
// audio output of the `Metronome` plug-in. User-interface thread only.
#pragma once
#include <cstdint>

#include "core/ui_hooks.h"

constexpr int16_t kMetronomeDialog = 582;
// Items: the destination lists, the bar click's channel, note, duration and
// velocity, the beat click's, the accents' boxes, beats and velocities.
constexpr int32_t kClickPortItem = 4, kClickAudioItem = 5, kFactoryClickItem = 6;
constexpr int32_t kBarChannelItem = 7, kBeatChannelItem = 11;
constexpr int32_t kFirstAccentBox = 15, kFirstAccentBeat = 18, kFirstAccentVelocity = 21;
constexpr int32_t kClickArrowsItem = 25, kRecordOnlyClickItem = 36;
// The destination lists' masks: MIDI ports and soft synths; audio devices.
constexpr uint8_t kClickPortMask = 0x8A, kClickAudioMask = 0x04;

// Runs the dialog, with the flag that it is open set meanwhile; the item
// that ended it.
int32_t RunMetronomeDialog();
intptr_t MetronomeDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Set while the dialog is open.
extern bool gMetronomeDialogOpen;
