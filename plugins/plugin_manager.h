// The Plug-Ins window's commands that insert its selected plug-in: on the
// first aux bus without plug-ins, on the current track, on a new track or
// on the output selected in the mixer.
#pragma once
#include <cstdint>

#include "platform/types.h"

// PluginManagerCommand's commands.
constexpr int32_t kManagerToUnusedAux = 0;
constexpr int32_t kManagerToCurrentTrack = 1;
constexpr int32_t kManagerToNewTrack = 2;
constexpr int32_t kManagerToLastUnusedAux = 99;
constexpr int32_t kManagerToSelectedOutput = 100;
// Commands from this one on toggle a category (from 0, the category list's
// entry 2 first) in the set of categories whose instruments do not
// record-arm their track when inserted.
constexpr int32_t kManagerFirstNoArmCategory = 6;
constexpr int32_t kManagerNoArmCategories = 32;

// That set: bit c for category c. Kept while the program runs.
uint32_t PluginNoArmCategories();

// The Plug-Ins window's selected plug-in as its list index; -1 none.
extern int32_t gSelectedPluginEntry;

// Runs a manager command for the plug-in of the list index; 0 or the
// insertion's status. A category's command needs no plug-in.
OSErr PluginManagerCommand(int32_t command, int32_t listIndex);
// The insertion every command ends in: the plug-in into the target channel
// data, as one undoable step (with no undo for the metronome's port 254).
OSErr InsertFromManager(Handle target, int32_t listIndex, int32_t synthPort);
