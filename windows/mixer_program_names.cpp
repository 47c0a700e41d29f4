/*
 * Finds the program-name list that fits an output and lets the user pick a program from it. The
 * lookup copies the output's slot-0 destination into globals, then searches gProgramNameList for
 * an entry index. That index serves both the list's name and the popup, with -1 meaning no list.
 */
#include "windows/mixer_program_names.h"

#include <string>

#include "core/pascal_string_lists.h"
#include "core/pascal_strings.h"
#include "midi/files/program_names.h"
#include "model/program_name_lists.h"
#include "platform/win/manager/input.h"
#include "ui/popup_menus.h"

namespace {

constexpr int32_t kMidiChannelMask = 0x0F;

// The program-name routines look for the current destination: the
// output's slot 0.
void MakeOutputTheProgramDestination(const OutputChannel& output) {
  gProgramDestinationType = output.slotType[0];
  gProgramDestinationPort = output.slotPort[0];
  // Only the low four bits count: a stored 17 becomes channel 1.
  gProgramChannel = uint8_t(output.slotChannel[0] & kMidiChannelMask);
}

}  // namespace

int32_t OutputProgramNamesEntry(const OutputChannel& output) {
  MakeOutputTheProgramDestination(output);
  int32_t entry = output.programListId != 0 ? FindEntryById(output.programListId) : -1;
  // Reached both when the output chose no list (id 0) and when its chosen id gives no entry.
  if (entry < 0) entry = FindEntryForChannel(0);
  if (entry < 0 || entry >= ProgramEntryCount(gProgramNameList)) return -1;
  // An entry without names also gives -1; no later entry is tried.
  return ProgramEntries(gProgramNameList)[entry].names != 0 ? entry : -1;
}

std::string OutputProgramListName(const OutputChannel& output) {
  const int32_t entry = OutputProgramNamesEntry(output);
  return entry < 0 ? std::string() : StringFromPascal(ProgramEntries(gProgramNameList)[entry].name);
}

int32_t RunProgramNamesPopup(int32_t entry, const OutputChannel& output) {
  if (entry < 0 || entry >= ProgramEntryCount(gProgramNameList)) return -1;
  const int32_t firstNumber = (output.options & kOutputProgramsFromOne) != 0 ? 1 : 0;
  ResetPopupMenu();
  for (int32_t program = 0; program < kProgramNamesPerList; ++program) {
    uint8_t name[256];
    // The names block may move while the popup grows: it is read afresh.
    GetPStringListItem(ProgramEntries(gProgramNameList)[entry].names, name, program);
    // An unnamed program 0 reads "1" when the output counts from one, else "0".
    if (name[0] == 0) PascalFromString(std::to_string(program + firstNumber), name);
    AddPopupItem(name);
  }
  const int16_t current = output.startProgram < kProgramNamesPerList ? int16_t(output.startProgram) : int16_t(0);
  // A startProgram of 200 opens the menu at item 0 but checks nothing.
  if (output.startProgram < kProgramNamesPerList) CheckPopupItem(current);
  ComputePopupColumns(int16_t(kProgramNamesPerList));
  POINT mouse{};
  GetCursorPos(&mouse);
  if (RunPopupMenu(int16_t(mouse.y), int16_t(mouse.x), current, false) == 0) return -1;
  return gPopupSelection >= 0 && gPopupSelection < kProgramNamesPerList ? gPopupSelection : -1;
}
