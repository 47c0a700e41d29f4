// The names of undo steps and the texts of the Edit menu's Undo and Redo
// items. A step's kind k is named by entry k + 1 of the string list "Undos";
// the items read "Undo " / "Redo " (string list "Undo") + the name + the
// item's shortcut text.
#pragma once
#include <cstdint>

#include "model/undo_store.h"
#include "platform/types.h"

constexpr int16_t kUndoPrefixList = 145;  // "Undo": "Undo ", "Redo "
constexpr int16_t kUndoNameList = 501;    // "Undos"
constexpr int16_t kUndoPrefix = 0;
constexpr int16_t kRedoPrefix = 1;
constexpr int16_t kEditMenu = 429;
constexpr int16_t kEditUndoItem = 1;
constexpr int16_t kEditRedoItem = 2;

// Kinds with a meaning of their own to the store, and those the song model
// names itself.
constexpr int32_t kUndoKindNameEdit = 0;
constexpr int32_t kUndoKindRecord = 1;
constexpr int32_t kUndoKindClear = 2;
constexpr int32_t kUndoKindQuantize = 3;
constexpr int32_t kUndoKindPaste = 4;
constexpr int32_t kUndoKindMergeData = 5;
constexpr int32_t kUndoKindTranspose = 6;
constexpr int32_t kUndoKindDelete = 7;
constexpr int32_t kUndoKindDuration = 8;
constexpr int32_t kUndoKindExtract = 9;
constexpr int32_t kUndoKindScaleTime = 10;
constexpr int32_t kUndoKindInsert = 11;
constexpr int32_t kUndoKindVelocity = 12;
constexpr int32_t kUndoKindCut = 13;
constexpr int32_t kUndoKindShift = 15;
constexpr int32_t kUndoKindChannel = 17;
constexpr int32_t kUndoKindContinuous = 20;
constexpr int32_t kUndoKindPitchBend = 21;
constexpr int32_t kUndoKindTempo = 23;
constexpr int32_t kUndoKindSignatures = 24;
constexpr int32_t kUndoKindDrag = 25;
constexpr int32_t kUndoKindGrow = 26;
constexpr int32_t kUndoKindChangePorts = 27;
constexpr int32_t kUndoKindLimit = 28;
constexpr int32_t kUndoKindThin = 29;
constexpr int32_t kUndoKindCadrille = 30;
constexpr int32_t kUndoKindNamesToTracks = 31;
constexpr int32_t kUndoKindNormalize = 34;
constexpr int32_t kUndoKindScaleAmplitude = 36;
constexpr int32_t kUndoKindPluginEffect = 37;
constexpr int32_t kUndoKindSplitStereo = 42;
constexpr int32_t kUndoKindModifyOutputs = 38;
constexpr int32_t kUndoKindPassedOver = 39;  // Undo moves past it without a change
constexpr int32_t kUndoKindFade = 44;
constexpr int32_t kUndoKindCombine = 45;
constexpr int32_t kUndoKindRemoveSilence = 46;
constexpr int32_t kUndoKindMixAudio = 47;
constexpr int32_t kUndoKindMarkerEdit = 48;
constexpr int32_t kUndoKindProgramNames = 49;
constexpr int32_t kUndoKindInsertPlugin = 54;
constexpr int32_t kUndoKindFreeze = 55;
constexpr int32_t kUndoKindNormalizeFaders = 58;
constexpr int32_t kUndoKindImport = 59;
constexpr int32_t kUndoKindDuplicate = 60;
constexpr int32_t kUndoKindGap = 62;
constexpr int32_t kUndoKindBypass = 63;
constexpr int32_t kUndoKindHighest = 64;  // kinds above are never applied

// The Edit menu items' shortcut texts (length-prefixed, at most 15
// characters), read from the menu at start-up.
extern uint8_t gUndoShortcutText[16];
extern uint8_t gRedoShortcutText[16];

// Entry n + 1 of "Undo" in the shared string buffer gPascalScratch.
StringPtr GetUndoPrefix(int16_t n);
// Item 1 from the record's kind.
void SetUndoMenuText(const UndoRecord* record);
// Item 1 from the Undo record; item 2 from the Redo record when there are
// undone steps.
void UpdateUndoRedoMenus();
// The bare "Undo " and "Redo " items.
void ResetUndoMenuTexts();

// Names the current record's step and updates item 1; the other
// subsystems name their own kinds through it.
void SetCurrentUndoKind(int32_t kind);
// The song model's kind-setting operations, passed to the RunUndoable...
// wrappers so that the snapshot is taken and named before a command
// changes the song.
void SetUndoKindNameEdit();
void SetUndoKindRecord();
void SetUndoKindClear();
void SetUndoKindTranspose();
void SetUndoKindDelete();
void SetUndoKindInsert();
void SetUndoKindContinuous();
void SetUndoKindPitchBend();
void SetUndoKindTempo();
void SetUndoKindSignatures();
void SetUndoKindDrag();
void SetUndoKindGrow();
void SetUndoKindChangePorts();
void SetUndoKindCadrille();
void SetUndoKindInsertPlugin();
void SetUndoKindMarkerEdit();
