// The "Program Names" dialog (159): the program-name lists of one
// destination, which channels use each, how they show and select their
// bank, their names typed in the Program Name Editor and lists read from
// files; and the "Bank Selection" dialog (145) of one list. Everything the
// dialog changes is one undo step ("Program Names"), which Cancel takes
// back. User-interface thread only.
#pragma once
#include <cstdint>

#include "platform/win/manager/win_types.h"

constexpr int16_t kProgramNamesDialog = 159;
constexpr int16_t kBankSelectDialog = 145;
// Items of the Program Names dialog.
constexpr int32_t kNamesAll = 3, kNamesClear = 5, kNamesFirstChannel = 6, kNamesNew = 22, kNamesEdit = 23,
                  kNamesClearAll = 24, kNamesRename = 28, kNamesAssign = 34, kNamesNone = 36, kNamesOpen = 37,
                  kNamesSaveAs = 38, kNamesSort = 39, kNamesBankSelection = 40, kNamesFromOne = 41,
                  kNamesAbbreviation = 42, kNamesForPort = 58;
// Items of the Bank Selection dialog.
constexpr int32_t kBankUseSelection = 3, kBankClear = 4, kBankStandard = 5, kBankMsb = 6, kBankLsb = 7,
                  kBankUpDown = 9;

// Runs the dialog for the current track's destination.
void RunProgramNamesDialog();
intptr_t ProgramNamesDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Runs the Bank Selection dialog for the current program-name entry.
void RunBankSelectDialog();
intptr_t BankSelectDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
