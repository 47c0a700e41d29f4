// The dialog shows the lists of one destination: the current track's when
// it opens, another one chosen under "For Port:". The lists themselves are
// changed in place as the user works; the undo step taken on opening holds
// a copy of them as they were, so that Cancel (or a later Undo) gives every
// list back. Texts typed into the dialog never grow past their fields.
#include "windows/program_names_dialog.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/engine_lock.h"
#include "core/number_formatting.h"
#include "core/pascal_strings.h"
#include "midi/files/instrument_file_save.h"
#include "midi/files/program_name_import.h"
#include "midi/files/program_names.h"
#include "model/current_state.h"
#include "model/device_types.h"
#include "model/editors_hooks.h"
#include "model/event_list.h"
#include "model/output_channel.h"
#include "model/outputs_table_records.h"
#include "model/program_name_lists.h"
#include "model/selection_range.h"
#include "model/track_event.h"
#include "model/undo_exchange.h"
#include "model/undo_menu.h"
#include "model/undo_store.h"
#include "model/windows_hooks.h"
#include "platform/memory.h"
#include "platform/win/controls/common_controls.h"
#include "platform/win/controls/list_controls.h"
#include "platform/win/dialogs/dialog.h"
#include "platform/win/manager/activation.h"
#include "platform/win/manager/input.h"
#include "platform/win/manager/win_keys.h"
#include "platform/win/manager/window.h"
#include "ui/alerts.h"
#include "ui/dialog_items.h"
#include "ui/modal_dialogs.h"
#include "ui/program_list_popups.h"
#include "ui/toolkit/dialog_context.h"
#include "windows/destination_popup.h"
#include "windows/name_cell_edit.h"
#include "windows/name_list_editor.h"

namespace {

// Equals the number of bits in an entry's channelMask. The channel check boxes run from item
// kNamesFirstChannel (6) to 21 in the same order, so bit n and item 6 + n always belong together.
constexpr int32_t kNamedChannels = 16;
constexpr uint8_t kForPortMask = 143;
// A destination whose programs cannot be named (the old multi-port type,
// and outputs that are off).
constexpr uint8_t kDeviceTypeLegacyMulti = 5;
// The entry flags this dialog may change. StoreDialogIntoEntry replaces just these and keeps the
// other bits of an existing entry.
constexpr uint8_t kDialogFlagBits = kProgramFlagSortByName | kProgramFlagNumbersFromOne;
// GetKeyState reports a held key in the top bit of its 16-bit result; the low bit is the toggle
// state and must not count.
constexpr int16_t kKeyStateDown = int16_t(0x8000);

// Lives on the stack of RunProgramNamesDialog and reaches the dialog procedure through
// DialogContext::data. Once BeginProgramNamesStep succeeds, the copy of the lists is in one of two
// places: the undo record (undoTaken is true) or saved.
struct NamesDialogState {
  uint8_t port, type, channel;  // the destination shown
  bool nested;                  // a dialog of its own runs over it
  bool undoTaken;
  bool ended;                   // OK or Cancel ended it (not an answer given before it showed)
  Handle saved;                 // the lists as they were, when no undo step could hold them
};

// Null when no list is current. The pointer leads into the list's own storage, so look it up again
// after a nested dialog or a call that may add, free or bind entries; the index is what stays.
ProgramNameEntry* CurrentEntry() {
  return gCurrentProgramEntry >= 0 ? ProgramEntries(gProgramNameList) + gCurrentProgramEntry : nullptr;
}

// Decides whether New, Open and Edit are enabled.
bool Nameable(uint8_t type) { return type != kDeviceTypeLegacyMulti && type != kDeviceTypeOff; }

// Bit n is set when the box of item kNamesFirstChannel + n is checked: the first and the tenth box
// alone give 1 + 512 = 513.
uint16_t ReadMask(HWND dialog) {
  uint16_t mask = 0;
  for (int32_t n = 0; n < kNamedChannels; ++n)
    if (IsDlgButtonChecked(dialog, kNamesFirstChannel + n)) mask = uint16_t(mask | (1u << n));
  return mask;
}

// Yields just the two options the dialog shows. A new list takes the result whole; an existing one
// has it merged by StoreDialogIntoEntry.
uint8_t ReadFlags(HWND dialog) {
  return uint8_t((IsDlgButtonChecked(dialog, kNamesSort) ? kProgramFlagSortByName : 0) |
                 (IsDlgButtonChecked(dialog, kNamesFromOne) ? kProgramFlagNumbersFromOne : 0));
}

// Writes a length byte followed by the characters, so out must have room for
// kProgramAbbreviationLength + 1 bytes. The whole field is zeroed first, which leaves nothing of a
// longer earlier text behind: "GM" becomes 2, 'G', 'M' and zeros. Longer text is cut to fit.
void ReadAbbreviation(HWND dialog, uint8_t* out) {
  char text[64] = {};
  GetDlgItemText(dialog, kNamesAbbreviation, text, int32_t(sizeof text));
  const auto length = std::min<size_t>(std::strlen(text), kProgramAbbreviationLength);
  std::memset(out, 0, kProgramAbbreviationLength + 1);
  out[0] = uint8_t(length);
  std::memcpy(out + 1, text, length);
}

// The text has a length byte and no terminator, so it is copied into a std::string to get one
// before Windows sees it. A length of 0 empties the item.
void SetItemPString(HWND dialog, int32_t item, ConstStringPtr text) {
  const std::string shown(reinterpret_cast<const char*>(text + 1), text[0]);
  SetDlgItemText(dialog, item, shown.c_str());
}

// Takes over the channels, the two options and the abbreviation. The name, the program names and
// the bank selection are not touched here; their own commands change them.
void StoreDialogIntoEntry(HWND dialog, ProgramNameEntry* entry) {
  entry->channelMask = ReadMask(dialog);
  entry->flags = uint8_t((entry->flags & ~kDialogFlagBits) | ReadFlags(dialog));
  ReadAbbreviation(dialog, entry->abbreviation);
}

// Several of the list calls below take no destination argument, and GetTrackDestination leaves its
// answer in these same globals. Handlers therefore set them from the dialog's state before they
// look up, add or bind a list.
void UseDestination(const NamesDialogState& state) {
  gProgramDestinationPort = state.port;
  gProgramDestinationType = state.type;
  gProgramChannel = state.channel;
}

void EnableProgramNamesButtons(HWND dialog, const NamesDialogState& state);

// Reloads every field from the current entry, so anything typed but not stored is replaced.
// Handlers that must keep the user's input call StoreDialogIntoEntry first, as RenameEntry and
// ChooseAssignedList do.
void FillProgramNamesDialog(HWND dialog, const NamesDialogState& state) {
  UseDestination(state);
  // Setting the current entry to -1 and filling again is how the handlers ask for a fresh choice.
  // The lookup may find nothing; the entry is then null and the fields show empty and unchecked.
  if (gCurrentProgramEntry < 0) SetCurrentProgramEntry(FindEntryForChannel(0));
  const ProgramNameEntry* entry = CurrentEntry();
  const uint8_t none[1] = {0};
  SetItemPString(dialog, kNamesAbbreviation, entry != nullptr ? entry->abbreviation : none);
  CheckDlgButton(dialog, kNamesSort, entry != nullptr && (entry->flags & kProgramFlagSortByName) ? 1 : 0);
  CheckDlgButton(dialog, kNamesFromOne, entry != nullptr && (entry->flags & kProgramFlagNumbersFromOne) ? 1 : 0);
  for (int32_t n = 0; n < kNamedChannels; ++n)
    CheckDlgButton(dialog, kNamesFirstChannel + n, entry != nullptr && ((entry->channelMask >> n) & 1) ? 1 : 0);
  FillDestinationCombo(dialog, kNamesForPort, kForPortMask, state.type, state.port);
  EnableProgramNamesButtons(dialog, state);
}

// The buttons that depend on the lists, and the name of the current one.
void EnableProgramNamesButtons(HWND dialog, const NamesDialogState& state) {
  const ProgramNameEntry* entry = CurrentEntry();
  const uint8_t none[1] = {0};
  SetItemPString(dialog, kNamesAssign, entry != nullptr ? entry->name : none);
  // Clear, Clear All and Save As need at least one named list, New and Open a destination that can
  // have names, and Edit needs both. Bank Selection works on the current entry and needs that
  // alone.
  const bool named = CountNamedEntries() > 0;
  const bool nameable = Nameable(state.type);
  EnableWindow(GetDlgItem(dialog, kNamesBankSelection), entry != nullptr);
  EnableWindow(GetDlgItem(dialog, kNamesClearAll), named);
  EnableWindow(GetDlgItem(dialog, kNamesClear), named);
  EnableWindow(GetDlgItem(dialog, kNamesSaveAs), named);
  EnableWindow(GetDlgItem(dialog, kNamesNew), nameable);
  EnableWindow(GetDlgItem(dialog, kNamesOpen), nameable);
  EnableWindow(GetDlgItem(dialog, kNamesEdit), named && nameable);
}

// Runs a dialog of its own over this one: this one takes no clicks until
// it ends.
template <typename Run>
void RunNested(HWND dialog, NamesDialogState* state, Run run) {
  // Set before the nested dialog starts, so that OnCommand swallows OK, Cancel and Rename while it
  // runs. Ending this dialog then would pull its state from under the nested call.
  state->nested = true;
  EnableWindow(dialog, false);
  run();
  // Enabled again before the focus is set, because a disabled window cannot be activated.
  EnableWindow(dialog, true);
  state->nested = false;
  SetFocus(GetDlgItem(dialog, kItemOk));
}

// New always adds a list; Edit does so only when none is current. The added list takes the checked
// channels and options from the dialog, has an empty name, and becomes current before the editor
// opens on it.
void EditNames(HWND dialog, NamesDialogState* state, bool fresh) {
  if (state->type == kDeviceTypeLegacyMulti) return;
  UseDestination(*state);
  const uint16_t mask = ReadMask(dialog);
  const uint8_t flags = ReadFlags(dialog);
  int32_t index = gCurrentProgramEntry;
  if (fresh || index < 0) {
    OSErr status = noErr;
    const uint8_t empty[1] = {0};
    if (AddProgramNameEntry(mask, &index, empty, &status)) {
      ShowErrorAlert(status);
      return;
    }
    // The entry is found by the index that the add returned, not by a pointer taken earlier.
    ProgramEntries(gProgramNameList)[index].flags = flags;
  }
  SetCurrentProgramEntry(index);
  // The lambda captures the index and looks the entry up when it runs. The same is done once more
  // after the editor returns.
  RunNested(dialog, state, [index] { RunNameListEditor(ProgramEntries(gProgramNameList) + index, kProgramNameEditorDialog); });
  // A list left without a name is no list: its entry is freed whole. The
  // channels and options the user set stay as they are shown.
  ProgramNameEntry* entry = ProgramEntries(gProgramNameList) + index;
  if (entry->names != 0) {
    EnableProgramNamesButtons(dialog, *state);
    return;
  }
  FreeProgramNameEntry(entry);
  FillProgramNamesDialog(dialog, *state);
}

// The dialog's fields are stored first, because the refill at the end would otherwise put the old
// values back over what the user has typed.
void RenameEntry(HWND dialog, NamesDialogState* state) {
  ProgramNameEntry* entry = CurrentEntry();
  if (entry == nullptr) return;
  StoreDialogIntoEntry(dialog, entry);
  RECT r{};
  GetWindowRect(GetDlgItem(dialog, kNamesAssign), &r);
  POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
  // GetWindowRect gives screen coordinates, while the edit is placed inside the dialog. A source
  // window of 0 stands for the screen, so both corners are converted to the dialog's client
  // coordinates.
  MapWindowPoints(0, dialog, corners, 2);
  Str255 name;
  // The edit works on a copy, so an abandoned edit leaves the entry's name alone. The extra byte
  // is the length byte in front of the text.
  std::memcpy(name, entry->name, size_t(entry->name[0]) + 1);
  // The edit sits inside the dialog, which therefore stays enabled, unlike in RunNested. This flag
  // alone keeps OK, Cancel and a second Rename out until the edit ends.
  state->nested = true;
  const CellEditResult result =
      EditTextInPlace(dialog, RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y}, name, kProgramNameLength);
  state->nested = false;
  // An empty name is not taken: the list keeps the one it had. The entry is looked up again, since
  // messages were handled while the edit was open.
  if (result.end == CellEditEnd::kCommitted && name[0] != 0) SetProgramEntryName(CurrentEntry(), name);
  FillProgramNamesDialog(dialog, *state);
}

// The current list gets the dialog's values before the popup opens, since the refill may then show
// another list. Without a current list the popup starts from list id 0.
void ChooseAssignedList(HWND dialog, NamesDialogState* state) {
  ProgramNameEntry* entry = CurrentEntry();
  if (entry != nullptr) StoreDialogIntoEntry(dialog, entry);
  UseDestination(*state);
  // Holding Alt while choosing sets the popup's channelOnly argument.
  const bool channelOnly = (GetKeyState(VK_MENU) & kKeyStateDown) != 0;
  bool changed = false;
  const int32_t chosen = RunProgramListPopup(entry != nullptr ? entry->listId : 0, channelOnly, false, &changed);
  if (changed && chosen >= 0) SetCurrentProgramEntry(chosen);
  FillProgramNamesDialog(dialog, *state);
}

// The sort choice holds for every list of the destination alike.
void ApplySortToDestination(HWND dialog) {
  const ProgramNameEntry* current = CurrentEntry();
  if (current == nullptr) return;
  const bool sort = IsDlgButtonChecked(dialog, kNamesSort) != 0;
  // Works at once on the lists rather than waiting for OK; Cancel still undoes it through the copy
  // taken on opening. Entries without names are passed over, as are those of other destinations.
  const uint8_t port = current->port, type = current->deviceType;
  for (int32_t i = 0; i < ProgramEntryCount(gProgramNameList); ++i) {
    ProgramNameEntry& entry = ProgramEntries(gProgramNameList)[i];
    if (entry.names == 0 || entry.port != port || entry.deviceType != type) continue;
    entry.flags = uint8_t(sort ? entry.flags | kProgramFlagSortByName : entry.flags & ~kProgramFlagSortByName);
  }
}

void OpenNamesFile(HWND dialog, NamesDialogState* state) {
  // No list is current while the file is read. If nothing is imported, the refill at the end picks
  // one again.
  SetCurrentProgramEntry(-1);
  Handle names = 0, events = 0;
  // Emptied first, so that the name copied below has length 0 unless the import puts a file name
  // here. It is copied at once because the scratch buffer is shared.
  gPascalScratch[0] = 0;
  ImportProgramNameFile(&names, &events);
  Str255 fileName;
  std::memcpy(fileName, gPascalScratch, size_t(gPascalScratch[0]) + 1);
  // A file may give names, bank-select events or both; either is enough to make a list. With
  // neither, no entry is added.
  if (names != 0 || events != 0) {
    UseDestination(*state);
    int32_t index = -1;
    OSErr status = noErr;
    if (AddProgramNameEntry(ReadMask(dialog), &index, fileName, &status)) {
      ShowErrorAlert(status);
      // No entry has taken the two handles, so they must be released here.
      if (names != 0) TbHandleDispose(names);
      if (events != 0) TbHandleDispose(events);
    } else {
      ProgramNameEntry* entry = ProgramEntries(gProgramNameList) + index;
      entry->flags = ReadFlags(dialog);
      if (names != 0) {
        // The new entry comes with a names handle of its own, which is released before the
        // imported one takes its place. If the file gave only events, that first handle stays.
        TbHandleDispose(entry->names);
        entry->names = names;
      }
      // The entry now owns the events; 0 means it has no bank selection.
      entry->bankSelect = events;
      // The abbreviation starts as the beginning of the file name. With a limit of n characters, a
      // longer name gives its first n and a shorter one all of them.
      entry->abbreviation[0] = uint8_t(std::min<int32_t>(fileName[0], kProgramAbbreviationLength));
      std::memcpy(entry->abbreviation + 1, fileName + 1, entry->abbreviation[0]);
      SetCurrentProgramEntry(index);
    }
  }
  FillProgramNamesDialog(dialog, *state);
}

void ChooseDestination(HWND dialog, NamesDialogState* state) {
  uint8_t type = 0, port = 0;
  if (!GetDestinationComboPair(dialog, kNamesForPort, &type, &port)) return;
  state->type = type;
  state->port = port;
  // The current list belongs to the destination just left, so it is dropped and the refill looks
  // one up for the new pair. The channel in the state stays the same.
  SetCurrentProgramEntry(-1);
  FillProgramNamesDialog(dialog, *state);
}

// "1-128" is how the outputs of the destination show their programs too.
void ShowProgramsFromOneOnOutputs(const ProgramNameEntry& entry) {
  // Clears the option as well as setting it, so that unchecking the box reaches the outputs too.
  // Only outputs whose first slot has the entry's type and port are touched.
  const bool fromOne = (entry.flags & kProgramFlagNumbersFromOne) != 0;
  for (int32_t i = 0; i < gMainOutputCount; ++i) {
    OutputChannel* output = GetOutputRecord(i);
    if (output == nullptr || output->slotType[0] != entry.deviceType || output->slotPort[0] != entry.port) continue;
    output->options =
        uint8_t(fromOne ? output->options | kOutputProgramsFromOne : output->options & ~kOutputProgramsFromOne);
  }
}

// Only the current list still has values waiting in the dialog; the other lists were changed as
// the user worked. The redraws, the track refresh and the file write happen even without a current
// list, since lists may have been cleared.
void AcceptProgramNames(HWND dialog, const NamesDialogState& state) {
  UseDestination(state);
  if (ProgramNameEntry* entry = CurrentEntry()) {
    StoreDialogIntoEntry(dialog, entry);
    gProgramListFlags = entry->flags;
    // Lists of the software synthesizer and ReWire types skip the binding and the outputs, but are
    // marked as bound below like the rest.
    if (entry->deviceType != kDeviceTypeSoftSynth && entry->deviceType != kDeviceTypeRewire) {
      // Cleared before the binding call and set again after it. The entry is fetched anew each
      // time from here on, as binding works on the list by index.
      entry->bound = 0;
      BindEntryToCurrentDestination(gCurrentProgramEntry);
      ShowProgramsFromOneOnOutputs(*CurrentEntry());
    }
    CurrentEntry()->bound = 1;
  }
  gWindows.InvalidateMixerWindow();
  gEditors.InvalidateGraphicEditor();
  // The tracks' programs and their events' marks change under the clock's
  // feet while the song plays: the engine lock keeps the clock out.
  {
    const EngineEditScope edit;
    RefreshTrackProgramNames();
  }
  // Written after the engine lock is released, so the clock does not wait for the disk. A failed
  // write is reported, but OK still ends the dialog and the lists keep their changes.
  if (OSErr status = WriteProgramNamesFile(); status != noErr) ShowErrorAlert(status);
}

void CancelProgramNames(NamesDialogState* state) {
  // The index refers to the lists about to be replaced, so it is dropped before they go.
  SetCurrentProgramEntry(-1);
  if (state->undoTaken) {
    UndoLastStep();
    return;
  }
  // Without an undo step the edited lists are freed and the saved copy becomes the live one.
  // Ownership moves with it: saved must be 0 afterwards, or RunProgramNamesDialog would free the
  // lists now in use.
  FreeProgramNameList(&gProgramNameList, true);
  gProgramNameList = state->saved;
  state->saved = 0;
}

intptr_t OnCommand(HWND dialog, NamesDialogState* state, int32_t item, int32_t code) {
  // RunNested disables the dialog, but an in-place rename does not, so these commands can still
  // arrive during one. They are reported as handled and do nothing.
  if (state->nested && (item == kItemOk || item == kItemCancel || item == kNamesRename)) return 1;
  // A click on a channel box needs no work: ReadMask collects the boxes when a list is stored or
  // added.
  if (item >= kNamesFirstChannel && item < kNamesFirstChannel + kNamedChannels) return 0;
  switch (item) {
    case kItemOk:
      AcceptProgramNames(dialog, *state);
      state->ended = true;
      EndDialog(dialog, kItemOk);
      return 1;
    case kItemCancel:
      CancelProgramNames(state);
      state->ended = true;
      EndDialog(dialog, kItemCancel);
      return 1;
    case kNamesAll:
    case kNamesNone:
      for (int32_t n = 0; n < kNamedChannels; ++n) CheckDlgButton(dialog, kNamesFirstChannel + n, item == kNamesAll);
      return 1;
    case kNamesNew:
    case kNamesEdit:
      EditNames(dialog, state, item == kNamesNew);
      return 1;
    case kNamesClear:
      // After the entry is freed the index is reset, and the refill shows whichever list the
      // lookup then finds.
      if (ProgramNameEntry* entry = CurrentEntry()) FreeProgramNameEntry(entry);
      SetCurrentProgramEntry(-1);
      FillProgramNamesDialog(dialog, *state);
      return 1;
    case kNamesClearAll:
      FreeProgramNameList(&gProgramNameList, false);
      SetCurrentProgramEntry(-1);
      FillProgramNamesDialog(dialog, *state);
      return 1;
    case kNamesRename:
      RenameEntry(dialog, state);
      return 1;
    case kNamesAssign:
      ChooseAssignedList(dialog, state);
      return 1;
    case kNamesSort:
      ApplySortToDestination(dialog);
      return 1;
    case kNamesOpen:
      OpenNamesFile(dialog, state);
      return 1;
    case kNamesSaveAs:
      if (CurrentEntry() != nullptr) {
        UseDestination(*state);
        SaveProgramNamesAsInstrumentFile();
      }
      return 1;
    case kNamesBankSelection:
      if (CurrentEntry() != nullptr) RunNested(dialog, state, [] { RunBankSelectDialog(); });
      return 1;
    case kNamesForPort:
      // A combo box also sends notices for focus and for opening and closing its list; only a
      // changed choice may switch the destination.
      if (code == CBN_SELCHANGE) ChooseDestination(dialog, state);
      return 1;
    default:
      return 0;
  }
}

// The undo step that holds the lists as they were; false when they cannot
// be copied (the dialog then does not open, so nothing can be lost).
bool BeginProgramNamesStep(NamesDialogState* state) {
  // The copy is made before the undo step is begun, so a failure here leaves no empty step in the
  // undo menu.
  Handle copy = 0;
  if (OSErr status = CloneProgramNameList(&copy); status != noErr) {
    ShowErrorAlert(status);
    return false;
  }
  if (UndoRecord* record = BeginUndoRecord()) {
    // The record's own list is released before the copy replaces it. From then on the record owns
    // the copy.
    FreeProgramNameList(&record->programNames, true);
    record->programNames = copy;
    SetCurrentUndoKind(kUndoKindProgramNames);
    state->undoTaken = true;
  } else {
    // With no undo record to be had the dialog still works; the state owns the copy, and Cancel
    // puts it back by hand.
    state->saved = copy;
  }
  return true;
}

}  // namespace

intptr_t ProgramNamesDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  DialogContext* context = GetDialogContext(dialog, message, wParam, lParam);
  auto* state = context != nullptr ? static_cast<NamesDialogState*>(context->data) : nullptr;
  // Messages that come before the state is attached get the default handling.
  if (state == nullptr) return 0;
  if (message == WM_INITDIALOG) {
    // Limits typing to what the entry can hold; ReadAbbreviation cuts to the same length when it
    // reads the field.
    SendDlgItemMessage(dialog, kNamesAbbreviation, EM_LIMITTEXT, kProgramAbbreviationLength, 0);
    FillProgramNamesDialog(dialog, *state);
    return 1;
  }
  if (message == WM_COMMAND) return OnCommand(dialog, state, LOWORD(wParam), HIWORD(wParam));
  return 0;
}

void RunProgramNamesDialog() {
  NamesDialogState state{};
  // Leaves the current track's destination in the globals. It is copied into the state, which from
  // here on is what the dialog goes by, even if the globals change.
  GetTrackDestination();
  state.port = gProgramDestinationPort;
  state.type = gProgramDestinationType;
  state.channel = gProgramChannel;
  // A list current from elsewhere is not this destination's to show.
  if (const ProgramNameEntry* entry = CurrentEntry();
      entry == nullptr || entry->names == 0 || !EntryMatchesDestination(*entry, state.port, state.type))
    SetCurrentProgramEntry(-1);
  if (!BeginProgramNamesStep(&state)) return;
  DialogContext context{};
  context.data = &state;
  // A dialog that never showed (no template, or answered before it was made)
  // changed nothing: its step goes again.
  RunModalDialog(kProgramNamesDialog, ProgramNamesDialogProc, &context);
  // Cancel already did this and set ended, so the lists are never put back twice.
  if (!state.ended) CancelProgramNames(&state);
  // Reached with a copy only after OK without an undo step: the edited lists stay and the old ones
  // are freed.
  if (state.saved != 0) FreeProgramNameList(&state.saved, true);
}

// --- Bank Selection ------------------------------------------------------

namespace {

// Keeps the list as an index, not a pointer, and looks it up at each use.
struct BankDialogState {
  int32_t entry;
  bool filling;  // the edits are being filled, not typed into
};

// Bank numbers are MIDI data bytes of seven bits, so a typed number is brought into 0 to 127.
int32_t ReadByte(HWND dialog, int32_t item) { return ClampWithBeep(0, 127, GetDialogItemNumber(dialog, item)); }

// The events of the current track in the edit range, moved to begin at
// tick 1, as an event list of their own; 0 when there are none.
Handle CopyRangeEvents() {
  const EventBlock block = CurrentTrackEventBlock();
  if (block.start == nullptr) return 0;
  std::vector<uint8_t> bytes;
  // An event at time 0 ends a list. That is why the copied events begin at tick 1: one moved to
  // tick 0 would be read as the end.
  for (auto* e = reinterpret_cast<TrackEvent*>(block.start); EventHeadInBlock(e, block.end) && e->time != 0;) {
    const int32_t length = CheckedEventLength(e, block.end);
    // A length of 0 means the event cannot be measured within the block; the walk stops, since it
    // could not move on.
    if (length == 0) break;
    // The range includes its start and excludes its end. With a start of 960, an event at 1200 is
    // moved to 1200 - 960 + 1 = 241.
    if (e->time >= gSelectionStartTick && e->time < gSelectionEndTick) {
      const size_t at = bytes.size();
      bytes.insert(bytes.end(), reinterpret_cast<uint8_t*>(e), reinterpret_cast<uint8_t*>(e) + length);
      // The head is changed in a local copy and written back, because the vector holds plain bytes
      // that need not be aligned for a TrackEvent.
      TrackEvent moved;
      std::memcpy(&moved, bytes.data() + at, sizeof moved);
      moved.time = moved.time - gSelectionStartTick + 1;
      std::memcpy(bytes.data() + at, &moved, sizeof moved);
    }
    e = EventAfter(e, length);
  }
  if (bytes.empty()) return 0;
  // The added zero bytes form the end record, whose time of 0 closes the list.
  bytes.resize(bytes.size() + kEventEndRecordSize, 0);
  Handle events = 0;
  if (TbHandleFromBytes(bytes.data(), &events, int32_t(bytes.size())) != noErr) return 0;
  return events;
}

void AcceptBankSelection(HWND dialog, const BankDialogState& state) {
  ProgramNameEntry* entry = ProgramEntries(gProgramNameList) + state.entry;
  if (IsDlgButtonChecked(dialog, kBankUseSelection)) {
    // With no events in the range, or no memory for them, the list keeps the bank selection it
    // had. Otherwise the old handle is released and the entry owns the new one.
    if (const Handle events = CopyRangeEvents(); events != 0) {
      if (entry->bankSelect != 0) TbHandleDispose(entry->bankSelect);
      entry->bankSelect = events;
    }
  } else if (IsDlgButtonChecked(dialog, kBankClear)) {
    if (entry->bankSelect != 0) TbHandleDispose(entry->bankSelect);
    entry->bankSelect = 0;
  } else {
    const int32_t msb = ReadByte(dialog, kBankMsb);
    const int32_t lsb = ReadByte(dialog, kBankLsb);
    // Both bytes are packed into one 14-bit number: MSB 2 and LSB 5 give 2 * 128 + 5 = 261, and
    // the largest is 16383.
    if (OSErr status = SetStandardBankSelect(state.entry, uint16_t(msb * 128 + lsb)); status != noErr)
      ShowErrorAlert(status);
  }
}

// One pair of arrows serves both fields: the one with the focus is stepped, or the LSB when
// neither has it. Each stops at its own limit, so LSB 127 plus 1 stays 127 and does not carry into
// the MSB.
void StepBankValue(HWND dialog, int32_t delta) {
  int32_t item = GetFocusedEditItem();
  if (item != kBankMsb && item != kBankLsb) item = kBankLsb;
  SetDlgItemInt(dialog, item, UINT(std::clamp(GetDialogItemNumber(dialog, item) + delta, 0, 127)), false);
  CheckRadioButton(dialog, kBankUseSelection, kBankStandard, kBankStandard);
}

}  // namespace

intptr_t BankSelectDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  DialogContext* context = GetDialogContext(dialog, message, wParam, lParam);
  auto* state = context != nullptr ? static_cast<BankDialogState*>(context->data) : nullptr;
  if (state == nullptr) return 0;
  switch (message) {
    case WM_INITDIALOG: {
      const ProgramNameEntry& entry = ProgramEntries(gProgramNameList)[state->entry];
      uint8_t msb = 0, lsb = 0;
      // Longer event data may also begin with a readable bank select. The size check makes sure
      // that only a plain one is shown as Standard, as storing it that way would lose the other
      // events.
      const bool standard = ParseBankSelect(entry.bankSelect, &msb, &lsb) &&
                            TbHandleSize(entry.bankSelect) == kStandardBankSelectSize;
      // Setting a field sends EN_CHANGE at once, which the WM_COMMAND case would take for typing
      // and answer by choosing Standard.
      state->filling = true;
      SetDlgItemInt(dialog, kBankMsb, msb, false);
      SetDlgItemInt(dialog, kBankLsb, lsb, false);
      state->filling = false;
      SendDlgItemMessage(dialog, kBankUpDown, UDM_SETRANGE32, 0, 127);
      CheckRadioButton(dialog, kBankUseSelection, kBankStandard, standard ? kBankStandard : kBankUseSelection);
      EnableWindow(GetDlgItem(dialog, kBankClear), entry.bankSelect != 0);
      return 1;
    }
    case WM_NOTIFY: {
      int32_t sender = 0;
      const int32_t delta = GetSpinOrWheelDelta(message, wParam, lParam, &sender);
      if (sender == kBankUpDown && delta != 0) StepBankValue(dialog, delta);
      return 1;
    }
    case WM_COMMAND: {
      const int32_t item = LOWORD(wParam);
      if ((item == kBankMsb || item == kBankLsb) && HIWORD(wParam) == EN_CHANGE && !state->filling) {
        CheckRadioButton(dialog, kBankUseSelection, kBankStandard, kBankStandard);
        return 1;
      }
      if (item == kItemOk) {
        AcceptBankSelection(dialog, *state);
        EndDialog(dialog, kItemOk);
        return 1;
      }
      if (item == kItemCancel) {
        EndDialog(dialog, kItemCancel);
        return 1;
      }
      return 0;
    }
    default:
      return 0;
  }
}

void RunBankSelectDialog() {
  // Needs a current entry. Changes go straight into the live lists, so the copy held by the
  // Program Names dialog covers them and no undo step is begun here.
  if (gCurrentProgramEntry < 0) return;
  BankDialogState state{gCurrentProgramEntry, false};
  DialogContext context{};
  context.data = &state;
  RunModalDialog(kBankSelectDialog, BankSelectDialogProc, &context);
}
