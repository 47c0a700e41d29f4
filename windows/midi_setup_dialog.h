// The "MIDI Setup" dialog (dialog 156): the inputs to record from, the
// input that gives sync, the outputs that receive sync, a few device
// options and the song's clocks per quarter note. Its results are the
// setup records of the MIDI devices, saved as 'BMID' 144 "Win".
// User-interface thread only.
#pragma once
#include <cstdint>

#include "core/ui_hooks.h"

constexpr int16_t kMidiSetupDialog = 156;
// Items.
constexpr int32_t kSetupRenameInputs = 3, kSetupRenameOutputs = 4, kSetupIgnoreUsbPort = 5;
constexpr int32_t kSetupSyncInput = 1000, kSetupSendSongPosition = 1002, kSetupNoGsWavetable = 1003;
constexpr int32_t kSetupClocksPerQuarter = 1010, kSetupRecordFrom = 1012, kSetupSendSyncTo = 1014;
// The lists keep at most this many rows selected.
constexpr int32_t kSetupMostSelected = 8;

// Runs the dialog; the item that ended it.
int32_t RunMidiSetupDialog();
intptr_t MidiSetupDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Fills the three device lists from the devices and the setup records; the
// number of inputs selected.
int32_t FillMidiSetupLists(HWND dialog);
// The Setup menu's MIDI command: playback and the clock stop around the
// dialog, and the time base and the section follow what it changed.
void RunMidiSetupFromMenu();
