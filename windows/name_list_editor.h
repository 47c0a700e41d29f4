// The name list editor: the 128 names of a program-name list (dialog 158,
// "Program Name Editor") or, in its second form, the user's names of the
// MIDI devices (dialog 1582, "MIDI Device Name Editor"), typed in place
// into a two-column list. User-interface thread only.
#pragma once
#include <cstdint>

#include "model/program_name_lists.h"
#include "platform/win/manager/win_types.h"

constexpr int16_t kProgramNameEditorDialog = 158;
constexpr int16_t kDeviceNameEditorDialog = 1582;
// Items.
constexpr int32_t kNameEditorList = 3;
// The longest name a cell takes.
constexpr int32_t kNameCellLength = 255;

// Gives the entry an empty names list when it has none and runs the editor
// on entry->names; true when it ended with OK. OK drops the empty names
// at the end of the list (a list left empty is freed and entry->names is
// then 0); Cancel leaves the names as they were typed.
bool RunNameListEditor(ProgramNameEntry* entry, int16_t dialogId);
intptr_t NameListEditorProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
