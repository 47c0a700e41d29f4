// The generator window. Every value it shows is the generator's working
// settings record or the current track's generator state; each command
// ends by storing the record back into the track, so a track chosen later
// and the saved song keep what the window set.
#include "windows/generator_window.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "core/note_names.h"
#include "core/win32_helpers.h"
#include "editors/editor_popups.h"
#include "generators/generator_block.h"
#include "generators/generator_performance.h"
#include "generators/generator_patterns.h"
#include "generators/generator_presets.h"
#include "generators/generator_settings.h"
#include "generators/seed_history.h"
#include "model/current_state.h"
#include "model/editors_hooks.h"
#include "midi/clock/transport_state.h"
#include "midi/playback/edit_while_playing.h"
#include "midi/playback/play_procedures.h"
#include "midi/playback/transport.h"
#include "model/event_list_merge.h"
#include "model/locators.h"
#include "model/tempo_table.h"
#include "model/section.h"
#include "model/selection_range.h"
#include "model/track_event.h"
#include "model/track_generator_block.h"
#include "platform/draw/port.h"
#include "platform/memory.h"
#include "platform/time.h"
#include "core/user_feedback.h"
#include "midi/clock/midi_clock.h"
#include "platform/win/controls/common_controls.h"
#include "platform/win/controls/controls.h"
#include "platform/win/dialogs/dialog.h"
#include "platform/win/dialogs/string_table.h"
#include "platform/win/gdi/gdi.h"
#include "platform/win/manager/menu.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/paint.h"
#include "platform/win/manager/win_messages.h"
#include "platform/win/manager/window.h"
#include "platform/win/manager/window_ports.h"
#include "ui/drawing_ports.h"
#include "ui/toolkit/key_map.h"
#include "ui/toolkit/menu_helpers.h"
#include "core/ui_hooks.h"
#include "ui/window_creation.h"
#include "ui/window_records.h"
#include "windows/effects_window.h"
#include "windows/generator_preferences.h"

// Indexed by algorithm number. DrawPartStrip tests the number against kGenColouredAlgorithms
// before it reads here, so an algorithm past the end, or an empty slot, is painted in the
// empty-slot colour instead.
const uint32_t kGenAlgorithmColours[kGenColouredAlgorithms] = {
    RGB(0, 153, 0),     RGB(0, 239, 0),    RGB(128, 223, 96),  RGB(255, 102, 102), RGB(239, 0, 48),
    RGB(242, 104, 32),  RGB(255, 216, 102), RGB(255, 255, 0),  RGB(143, 255, 192), RGB(16, 255, 255),
    RGB(128, 143, 175), RGB(88, 72, 120),  RGB(192, 192, 224), RGB(112, 80, 208),  RGB(128, 48, 160),
    RGB(104, 16, 104),  RGB(82, 64, 136),  RGB(146, 64, 104),  RGB(120, 80, 84),   RGB(255, 98, 8),
    RGB(255, 210, 24),  RGB(192, 192, 255)};

namespace {

WindowRecord gGeneratorRecord{};
// The part whose slot holds the track's former own events since the last Apply, or -1.
// ApplyShownPart sets it, and SelectPart reads it to keep a bass track from starting playback on
// that part.
int32_t gAppliedPart = -1;
// The Jam state: on while parts advance with playback.
bool gJamOn = false;
// The preferences dialog changed the settings since the preset was chosen.
bool gSettingsDifferFromPreset = false;
// The track the window was last filled for; the idle pass fills it again
// when another becomes current.
const Track* gShownTrack = nullptr;
constexpr int32_t kOctave = 12;
constexpr int32_t kTrackTypes = 4;
constexpr UINT kFirstTrackTypeString = 210;  // Keyboard, Bass, Guitar, Drums
constexpr uint8_t kJamBit = 0x01;
// The music-code option: bit 0 of the settings' byte 228.
constexpr int32_t kMusicCodeOptionAt = 228;
// A segment's outline is its own colour with each channel scaled by 197/256: a channel of 255
// becomes 196, one of 239 becomes 183, and 0 stays 0.
constexpr int32_t kSeparatorShade = 197, kShadeScale = 256;
constexpr int32_t kCurrentFrameWidth = 3;
constexpr COLORREF kOtherFrameColour = RGB(192, 192, 192);
constexpr COLORREF kLayerMarkColours[] = {RGB(255, 0, 0), RGB(0, 0, 255), RGB(255, 0, 255)};
constexpr int32_t kLayerMarkSize = 6;
const char kCheckMark[] = "\xE2\x9C\x93";

// Null until the window has been created, so Item and the refresh routines test it first; the
// settings can change while there is no window.
HWND Dialog() { return gGeneratorWindow != nullptr ? gGeneratorWindow->window : 0; }
HWND Item(int32_t item) { return Dialog() != 0 ? GetDlgItem(Dialog(), item) : 0; }

// gDummyTrack can stand in gCurrentTrack when no real track is current. It counts as no track
// here, so commands that ask HasTrack first never write to it.
bool HasTrack() { return gCurrentTrack != nullptr && gCurrentTrack != &gDummyTrack; }
GeneratorState* WindowState() { return HasTrack() ? GeneratorStateOf(gCurrentTrack->generatorState) : nullptr; }

bool TrackHasEvents() { return HasTrack() && gCurrentTrack->eventList != 0 && TbHandleSize(gCurrentTrack->eventList) > 0; }

// The buffer starts empty, so an id with no string gives an empty result rather than stray bytes.
// Longer strings are cut at 255 characters.
std::string LoadText(UINT id) {
  char text[256] = "";
  LoadString(gAppInstance, id, text, sizeof text);
  return text;
}

void SetChecked(int32_t item, WPARAM state) {
  if (const HWND control = Item(item)) SendMessage(control, BM_SETCHECK, state, 0);
}
bool IsChecked(int32_t item) {
  const HWND control = Item(item);
  return control != 0 && SendMessage(control, BM_GETCHECK, 0, 0) == LRESULT(BST_CHECKED);
}

// A popup under the item's button; the command chosen, 0 for none.
UINT PopUnder(int32_t item, HMENU menu) {
  // Takes over the menu and destroys it, so a caller must not use it afterwards. TPM_RETURNCMD
  // makes the choice come back as the return value instead of as a command message, which is why
  // menu ids here need not differ from the window's item numbers.
  RECT r{};
  GetWindowRect(Item(item), &r);
  const intptr_t chosen = TrackPopupMenu(menu, TPM_RETURNCMD, r.left, r.bottom, 0, Dialog(), nullptr);
  DestroyMenu(menu);
  return UINT(chosen);
}

// The list the track shows is checked: a part, or "0" its own events.
bool Shows(const GeneratorState* state, Handle list) {
  // Compares handles, not contents: two lists with the same events are still different parts. A
  // slot with no list never matches, even when the track has no events either.
  return state != nullptr && state->source != 0 && list != 0 && HasTrack() && gCurrentTrack->eventList == list;
}

void ShowPartButtons(const GeneratorState* state) {
  for (int32_t p = 0; p < kGeneratorParts; ++p) UpdatePartButton(p);
  std::string source = "0";
  if (state != nullptr && Shows(state, state->source)) source = kCheckMark + source;
  SetDlgItemText(Dialog(), kGenSourceButton, source.c_str());
}

// The enabled states of the buttons that need a track, its events or a
// generation to act on.
// A button whose state changes is drawn again in it.
void Enable(int32_t item, bool on) {
  // The early return matters because JamIdle calls this on each idle pass while the window is
  // visible; without it the buttons would be repainted over and over.
  const HWND control = Item(item);
  if (control == 0 || IsWindowEnabled(control) == on) return;
  EnableWindow(control, on);
  InvalidateRect(control, nullptr, true);
}

void EnableGeneratorButtons() {
  const GeneratorState* state = WindowState();
  const bool generated = state != nullptr && state->source != 0;
  Enable(kGenRegenerate, generated && TrackHasEvents());
  // Going back needs an earlier set as well as the latest one, hence at least two entries in the
  // history.
  Enable(kGenPrevious, SeedHistoryCount() >= 2 && TrackHasEvents());
  Enable(kGenRecord, generated);
  // The same test ApplyShownPart makes before it acts: the current part must be a real part, not
  // -1 or the scratch slot, and its list must be the one the track shows.
  Enable(kGenApply, generated && state->currentPart >= 0 && state->currentPart < kGeneratorParts &&
                        Shows(state, state->parts[state->currentPart]));
  // A rangeStart of 0 means no stored range. The button is also off when the stored range already
  // equals the selection, as restoring it would change nothing.
  Enable(kGenSelection, gGeneratorSettings.rangeStart != 0 && (gGeneratorSettings.rangeStart != gSelectionStartTick ||
                                                               gGeneratorSettings.rangeEnd != gSelectionEndTick));
}

// A playback start requested that the transport has not applied yet.
constexpr uint32_t kPlaybackStarts = kTransportPlay | kTransportCue;
// Start bits that are requested but not yet in the transport state. A play request made while the
// state already has the play bit is not pending; a cue request while only play is set is.
bool PlaybackStartPending() { return (gTransportRequest.load() & kPlaybackStarts & ~uint32_t(gTransportState)) != 0; }
// Clears just the start bits the transport has not taken up. Bits already in its state, and
// requests such as stop, are left alone.
void CancelPendingPlaybackStart() { ClearTransportRequestBits(kPlaybackStarts & ~uint32_t(gTransportState)); }

bool SelectionIsPlayRange() { return gCueStart.tick == gSelectionStartTick && gCueEnd.tick == gSelectionEndTick; }
// The selection becomes the transport's range, which a cue plays round.
void PlaySelectionRange() {
  PositionRecord start{}, end{};
  GetSelectionLocators(&start, &end);
  SetCurrentRange(&start, &end);
}

void ShowJam() {
  // Three states: unchecked when the settings' bit is off, checked when the bit is on and Jam is
  // running, and the third state when Jam is allowed but has not been started by choosing a part.
  const bool bit = (gGeneratorSettings.flags29 & kJamBit) != 0;
  SetChecked(kGenJam, !bit ? BST_UNCHECKED : gJamOn ? BST_CHECKED : BST_INDETERMINATE);
}

void ShowTrackType() {
  const uint8_t type = HasTrack() ? gCurrentTrack->generatorKind : kTrackTypeKeyboard;
  // An unset or out-of-range type is shown as the first string, Keyboard, without being written to
  // the track. The strings must stay in the order of the type values: the third type reads string
  // 212.
  const int32_t index = type >= kTrackTypeKeyboard && type <= kTrackTypeDrums ? type - kTrackTypeKeyboard : 0;
  SetDlgItemText(Dialog(), kGenTrackType, LoadText(kFirstTrackTypeString + UINT(index)).c_str());
}

void ShowPresetName() {
  const std::string& name = SelectedGeneratorPreset();
  std::string text = name.empty() ? LoadText(kSavePresetAsString) : name;
  // The star marks settings changed in the preferences dialog since a preset was last saved or
  // loaded.
  if (gSettingsDifferFromPreset) text = "*" + text;
  SetDlgItemText(Dialog(), kGenPresets, text.c_str());
}

void RefreshWindow() {
  if (Dialog() == 0) return;
  // Recorded before the controls are filled so that JamIdle sees no difference on its next pass
  // and does not fill the window again.
  gShownTrack = HasTrack() ? gCurrentTrack : nullptr;
  SetDlgItemText(Dialog(), kGenTrackLabel, GeneratorTrackLabel().c_str());
  ShowTrackType();
  ShowPartButtons(WindowState());
  ShowJam();
  // The box is the opposite of the flag: checked means the generator does not follow the current
  // track. Command inverts it the same way when the box is clicked.
  SetChecked(kGenAuto, gGeneratorFollowsCurrentTrack ? BST_UNCHECKED : BST_CHECKED);
  ShowPresetName();
  EnableGeneratorButtons();
  ShowAlgorithmList();
}

// The type derived from the track when it has none: "GUIT" or "BASS" in
// its name, a drum track, else Keyboard.
uint8_t DerivedTrackType(const Track* track) {
  std::string name = TrimmedTrackName(track);
  // The character goes through unsigned char because toupper is undefined for negative values,
  // which a plain char can hold for letters outside ASCII.
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::toupper(c)); });
  // The order decides mixed cases: a name holding both words counts as Guitar, and a name match
  // wins over the track's drum set.
  if (name.find("GUIT") != std::string::npos) return kTrackTypeGuitar;
  if (name.find("BASS") != std::string::npos) return kTrackTypeBass;
  if (track->drumSet != 0) return kTrackTypeDrums;
  return kTrackTypeKeyboard;
}

void GenerateButton(char mode) {
  if (!HasTrack()) return;
  // A new set can be made on an empty track, but the other modes work from events already there,
  // so they do nothing without them.
  if (mode != kGenerateNew && !TrackHasEvents()) return;
  if (!GenerateCurrentTrack(mode, false)) return;
  gEditors.RedrawTrackViews(true);
}

// Generate with Option held: new sets one after another, the program
// going on between them, until Shift is held, a command to the window
// ends the run, or the track has no parts any more; the frame's title
// counts the parts made.
bool gRepeatingGenerate = false;

// Runs a message loop of its own, so clicks, keys and repaints are handled between sets while this
// call is still on the stack. A command arriving that way reaches Command, which clears the flag
// and does nothing else; the loop then ends at its next test.
void RepeatGenerate() {
  gRepeatingGenerate = true;
  int32_t patterns = 0;
  while (gRepeatingGenerate && !IsKeyDown(kKeyCodeShift) && HasTrack()) {
    if (!GenerateCurrentTrack(kGenerateNew, false)) break;
    // Fetched again in each round: a message handled in the previous one may have made another
    // track current, so a pointer kept from before could belong to the wrong track.
    const GeneratorState* state = WindowState();
    if (state == nullptr || state->source == 0) break;
    // Counts parts, not rounds: with eight parts to a set, the third round shows "24 patterns".
    patterns += kGeneratorParts;
    if (const HWND frame = gProgram.GetFrameWindow())
      SetWindowText(frame, (std::to_string(patterns) + " patterns").c_str());
    MSG message;
    while (PeekMessage(&message, 0, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessage(&message);
    }
  }
  gRepeatingGenerate = false;
  gEditors.RedrawTrackViews(true);
}

void ChooseAlgorithm() {
  const HMENU menu = CreatePopupMenu();
  const uint32_t mask = gGeneratorSettings.enabledAlgorithms;
  // Command ids are the algorithm number plus one, because 0 means the menu was dismissed.
  for (int32_t a = 0; a < kAlgorithmCount; ++a)
    AppendMenu(menu, MF_STRING | ((mask >> a) & 1u ? MF_CHECKED : 0), UINT(a + 1), kGeneratorAlgorithms[a].name);
  const UINT chosen = PopUnder(kGenAlgorithms, menu);
  // The exclusive-or flips one bit and leaves the rest: with mask 5 (algorithms 0 and 2), choosing
  // id 2 flips bit 1 and gives 7; choosing it again gives 5.
  if (chosen >= 1 && chosen <= UINT(kAlgorithmCount)) gGeneratorSettings.enabledAlgorithms ^= 1u << (chosen - 1);
}

void ChooseTrackType() {
  if (!HasTrack()) return;
  const HMENU menu = CreatePopupMenu();
  for (int32_t t = 0; t < kTrackTypes; ++t) {
    const uint8_t type = uint8_t(kTrackTypeKeyboard + t);
    AppendMenu(menu, MF_STRING | (gCurrentTrack->generatorKind == type ? MF_CHECKED : 0), UINT(type),
               LoadText(kFirstTrackTypeString + UINT(t)).c_str());
  }
  const UINT chosen = PopUnder(kGenTrackType, menu);
  if (chosen < kTrackTypeKeyboard || chosen > kTrackTypeDrums || chosen == gCurrentTrack->generatorKind) return;
  gCurrentTrack->generatorKind = uint8_t(chosen);
  // Runs only when the type really changes, since choosing the present type returns above; picking
  // the checked entry therefore leaves the insert range as it was.
  DeriveInsertRange(uint8_t(chosen), true);
}

void ChoosePreset() {
  const HMENU menu = CreatePopupMenu();
  // Read before the menu is built, because the menu's commands are numbered from this value and
  // building it may move the counter on. A choice is turned back into an index by subtracting it.
  const UINT first = UINT(gNextMenuCommandId);
  BuildPresetsMenu(menu, SelectedGeneratorPreset());
  const UINT chosen = PopUnder(kGenPresets, menu);
  if (chosen < first) return;
  // The separator takes no command: the presets follow "Save As..." at once.
  const int32_t index = int32_t(chosen - first);
  // Index 0 is "Save As...", so presets are shifted by one: if first is 1000, command 1003 gives
  // index 3 and loads preset 2.
  const OSErr status = index == 0 ? SavePresetAs() : LoadPreset(index - 1);
  // A save or load that returns an error keeps the star, as the settings still differ from the
  // preset shown.
  if (status == noErr) gSettingsDifferFromPreset = false;
}

// The tracks' popup under its button.
void ChooseLinkedTrack() {
  RECT button{};
  GetWindowRect(Item(kGenTracks), &button);
  // The button's place comes in screen coordinates, while the rectangle left in gScratchRect for
  // the popup is in the window's own, so the corner is converted first.
  POINT corner{button.left, button.bottom};
  ScreenToClient(Dialog(), &corner);
  // The current drawing port is shared by the whole program, so it is put back after the popup
  // closes.
  TbPort* const kept = TbPortCurrentGet();
  SetPortToWindow(gGeneratorWindow);
  gScratchRect = Rect{int16_t(corner.y), int16_t(corner.x), int16_t(corner.y + 1), int16_t(corner.x + 1)};
  RunGeneratorTrackPopup();
  TbPortCurrentSet(kept);
}

// Apply: the shown part becomes the track's own events as one undo step;
// the old events take the part's place.
void ApplyShownPart(GeneratorState* state) {
  if (state == nullptr || state->source == 0) return;
  const int32_t p = state->currentPart;
  if (p < 0 || p >= kGeneratorParts || !Shows(state, state->parts[p])) return;
  Handle old = 0;
  // The copy of the track's own events must be taken before ApplyPartToTrack replaces them. If it
  // cannot be made, nothing has changed yet and the command simply ends.
  if (TbHandleFromBytes(TbHandleDeref(state->source), &old, TbHandleSize(state->source)) != noErr) return;
  if (ApplyPartToTrack(state, p) != noErr) {
    TbHandleDispose(old);
    return;
  }
  // By this point nothing may still use the part's list, as it is freed here. The slot then takes
  // ownership of the copy, so old must not be disposed after this.
  TbHandleDispose(state->parts[p]);
  state->parts[p] = old;
  state->currentPart = -1;
  // Applying the same part twice swaps the events back, so the mark is cleared: applying part 2
  // sets 2, applying it again sets -1, while applying part 5 instead moves the mark to 5.
  gAppliedPart = gAppliedPart == p ? -1 : p;
  gEditors.RedrawTrackViews(true);
}

// A tip for each strip, its text asked for when it shows.
void AddStripTips() {
  // Owned by the dialog, so it is destroyed along with it and its handle need not be kept.
  const HWND tip = CreateWindowEx(WS_EX_TOPMOST, TOOLTIPS_CLASS, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, 0,
                                  0, 0, 0, Dialog(), 0, 0, nullptr);
  if (tip == 0) return;
  for (int32_t p = 0; p < kGeneratorParts; ++p) {
    TOOLINFO tool{};
    tool.cbSize = sizeof tool;
    // TTF_IDISHWND makes uId the strip's window handle, and the text callback sends
    // TTN_GETDISPINFO to the dialog. The WM_NOTIFY case finds the strip by that handle, so the two
    // places must agree.
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = Dialog();
    tool.uId = uintptr_t(Item(kGenFirstStrip + p));
    tool.lpszText = LPSTR_TEXTCALLBACK;
    SendMessage(tip, TTM_ADDTOOL, 0, LPARAM(&tool));
  }
}

// The octave buttons: every list moves, and a recording logs the shift with
// the part playing.
void ShiftOctave(GeneratorState* state, int32_t delta) {
  // The shift is in semitones: the buttons pass 12 or -12.
  if (state == nullptr || state->source == 0) return;
  TransposeParts(state, delta);
  LogPartSwitch(state->currentPart, delta, 0);
  gEditors.RedrawTrackViews(true);
}

// No Pattern: the track falls silent inside the selection (a copy of its
// own events with the range cleared, kept in the state's scratch slot).
void SelectNoPattern(GeneratorState* state) {
  // Works only while part switches are recorded, as the silence is logged like a switch to another
  // part.
  if (state == nullptr || state->source == 0 || !IsRecordingPartSwitches()) return;
  Handle& silent = state->parts[kGeneratorParts];
  if (silent != 0) TbHandleDispose(silent);
  silent = 0;
  if (TbHandleFromBytes(TbHandleDeref(state->source), &silent, TbHandleSize(state->source)) != noErr) return;
  const Handle shown = gCurrentTrack->eventList;
  // MergeEventsInRange is given no list, so the copy is put into the track as its event list for
  // the call. The byte count must change with it, and both are put back before SelectPart runs.
  gCurrentTrack->eventList = silent;
  gCurrentTrack->eventBytes = TbHandleSize(silent);
  MergeEventsInRange(state->selectionStart, state->selectionEnd, 0, true);
  // Read back from the track because the merge may have put another handle there; the old value of
  // silent could then be stale.
  silent = gCurrentTrack->eventList;
  gCurrentTrack->eventList = shown;
  gCurrentTrack->eventBytes = shown != 0 ? TbHandleSize(shown) : 0;
  // kGeneratorParts is one past the last part: the scratch slot, which SelectPart shows and logs
  // like any other.
  SelectPart(state, kGeneratorParts);
}

void StartStopRecording(bool on) {
  GeneratorState* state = WindowState();
  if (on) {
    // Read before recording starts, since starting it may change the state. The same part is then
    // selected at the selection's start, so the log opens with what is sounding there.
    const int32_t current = state != nullptr ? state->currentPart : -1;
    if (StartPartRecording(state) != noErr) {
      // The click has already pressed the button in, so a failed start has to release it again.
      SetChecked(kGenRecord, BST_UNCHECKED);
      return;
    }
    SelectPart(state, current, gSelectionStartTick);
    ShowWindow(Item(kGenNoPattern), SW_SHOW);
    return;
  }
  StopRecordingRender(state);
  ShowWindow(Item(kGenNoPattern), SW_HIDE);
  gEditors.RedrawTrackViews(true);
}

void Command(int16_t item) {
  // A command while new sets are being made ends the run, and only that.
  if (gRepeatingGenerate) {
    gRepeatingGenerate = false;
    return;
  }
  // May be null when there is no track or no generator state. The handlers given this pointer test
  // for it themselves, and a new one must do the same.
  GeneratorState* state = WindowState();
  if (item >= kGenFirstPartButton && item < kGenFirstPartButton + kGeneratorParts) {
    PartStripClick(item - kGenFirstPartButton, 0);
    return;
  }
  if (item >= kGenFirstStrip && item < kGenFirstStrip + kGeneratorParts) {
    PartStripClick(item - kGenFirstStrip, 0);
    return;
  }
  switch (item) {
    case kGenApply: ApplyShownPart(state); break;
    case kGenAlgorithms: ChooseAlgorithm(); break;
    case kGenAll: gGeneratorSettings.enabledAlgorithms = kGenAllAlgorithms; break;
    case kGenNone: gGeneratorSettings.enabledAlgorithms = 0; break;
    case kGenSourceButton: PartStripClick(-1, 0); break;
    case kGenRegenerate: GenerateButton(kRegenerate); break;
    case kGenPrevious: GenerateButton(kGeneratePrevious); break;
    case kGenGenerate:
      if (IsKeyDown(kKeyCodeOption)) {
        RepeatGenerate();
      } else {
        GenerateButton(kGenerateNew);
      }
      break;
    case kGenPresets: ChoosePreset(); break;
    case kGenTrackType: ChooseTrackType(); break;
    case kGenOctaveDown:
    case kGenOctaveUp: ShiftOctave(state, item == kGenOctaveUp ? kOctave : -kOctave); break;
    case kGenRecord: StartStopRecording(IsChecked(kGenRecord)); break;
    case kGenNoPattern: SelectNoPattern(state); break;
    case kGenJam:
      // Jam's box does not change by itself, so the bit is flipped here and the refresh after the
      // command draws it. Turning the bit on does not start Jam; selecting a part does, through
      // SetJamState. Turning it off stops Jam at once.
      gGeneratorSettings.flags29 ^= kJamBit;
      if ((gGeneratorSettings.flags29 & kJamBit) == 0) gJamOn = false;
      break;
    case kGenAuto: gGeneratorFollowsCurrentTrack = !IsChecked(kGenAuto); break;
    case kGenSelection:
      if (gGeneratorSettings.rangeStart != 0) {
        gSelectionStartTick = gGeneratorSettings.rangeStart;
        gSelectionEndTick = gGeneratorSettings.rangeEnd;
        gEditors.RedrawTrackViews(true);
      }
      break;
    case kGenClose: ResetTrackGenerator(0); break;
    case kGenTracks: ChooseLinkedTrack(); break;
    case kGenPreferences:
      if (OpenGeneratorPreferences()) gSettingsDifferFromPreset = true;
      break;
    default: break;
  }
}

int32_t TrackIndexOf(const Track* track) {
  for (int32_t t = 0; gCurrentSection != nullptr && t < gCurrentSection->trackCount; ++t)
    if (GetTrackByIndex(t) == track) return t;
  return -1;
}

// Both must hold: the song may be marked as playing while the clock has already stopped, and then
// the tick no longer moves.
bool StillPlaying() { return gPlaying != 0 && IsMidiClockPlaying(); }

// Jam, on the generator's track: near the end of the play range the next
// part takes over; after the eighth a new set of parts is made (or, while
// switches are recorded, the recording's pass ends the song).
void JamOnTrack() {
  GeneratorState* state = WindowState();
  if (state == nullptr || state->source == 0) return;
  // At least 1, so that a very small clock resolution still leaves a window to act in.
  const int32_t sixteenth = std::max(gClocksPerQuarter / 4, 1);
  const int32_t end = gCueEnd.tick;
  int32_t tick = gTickCount.load();
  // Acts only in the last two sixteenths of the range. With 480 clocks per quarter and an end at
  // 7680, a sixteenth is 120: ticks 7440 to 7679 pass, and the loop below waits until 7560.
  if (tick < end - 2 * sixteenth || tick >= end) return;
  // Waits for the last sixteenth, or for the range to start again; the
  // wait ends too when the song stops, where the tick would never come.
  for (int32_t last = tick; tick < end - sixteenth; last = tick) {
    if (!StillPlaying()) return;
    TimeSleepMilliseconds(1);
    tick = gTickCount.load();
    // A tick lower than the last one means playback has jumped back to the start of the range, so
    // the end was missed by a moment and the switch must happen now.
    if (tick < last) break;
  }
  // From -1, the track's own events, this moves to part 0. The last part, and the scratch slot
  // after it, fall through to the code below. Leaving out the transport service lets playback run
  // on through the switch.
  if (state->currentPart < kGeneratorParts - 1) {
    SelectPart(state, state->currentPart + 1, 0, kPartNoService);
    return;
  }
  if (IsRecordingPartSwitches()) {
    SetTransportRequestBits(kTransportStop);
    return;
  }
  if (gSelectionEndTick <= gSelectionStartTick) {
    // Jam goes off before the message, so later idle passes return at once in AdvanceJam instead
    // of reporting the empty selection again.
    SetJamState(false);
    ReportAppMessage(kMsgNothingSelected);
    return;
  }
  // Playback goes on: the new parts replace the lists the clock walks as
  // an edit of the played track.
  BeginTrackEdit();
  const bool made = GenerateCurrentTrack(kGenerateNew, true);
  EndTrackEdit();
  if (made) gEditors.RedrawTrackViews(true);
}

void AdvanceJam() {
  if (!gJamOn || (gGeneratorSettings.flags29 & kJamBit) == 0 || gPlaying == 0) return;
  if (gGeneratorTrack == kNoGeneratorTrack) return;
  const int32_t index = TrackIndexOf(GetTrackByNumber(gGeneratorTrack));
  if (index < 0) return;
  // JamOnTrack and what it calls work on the current track, so the generator's track is made
  // current for the call and the user's own track is restored afterwards.
  const int32_t was = GetCurrentTrackIndex();
  if (index != was) SetCurrentTrackIndex(index);
  JamOnTrack();
  if (index != was) SetCurrentTrackIndex(was);
}

// The part menu's items, by their commands.
enum PartMenuItem : UINT { kPartMenuDetails = 1, kPartMenuDebug = 2, kPartMenuPlayFromStart = 3 };

// The menu over a part's strip: the details of a part whose slot carries
// a text (none does: no lead generator writes one), an item that does
// nothing here, and playing the part from the selection's start.
void OpenPartMenu(int32_t part, POINT at) {
  const GeneratorState* state = WindowState();
  if (state == nullptr || state->source == 0) return;
  // A part whose first slot names no algorithm has nothing to play or describe, so no menu opens
  // over it.
  if (state->slots[part][0].algorithm >= kAlgorithmCount) return;
  const HMENU menu = CreatePopupMenu();
  AppendMenu(menu, MF_STRING, kPartMenuDetails, "Get Details...");
  AppendMenu(menu, MF_STRING, kPartMenuDebug, "Debug MMC...");
  AppendMenu(menu, MF_STRING, kPartMenuPlayFromStart, "Play From Beginning");
  const UINT chosen = UINT(TrackPopupMenu(menu, TPM_RETURNCMD, at.x, at.y, 0, Dialog(), nullptr));
  DestroyMenu(menu);
  if (chosen == kPartMenuPlayFromStart) {
    PartStripClick(part, kPartOfTrack);
    // This path does not pass through CommandGeneratorWindow, so it must store the settings and
    // refresh the window itself.
    SyncTrackGeneratorSettings(false);
    RefreshWindow();
  }
}

void DrawPartStrip(const DRAWITEMSTRUCT* draw) {
  const int32_t p = int32_t(draw->CtlID) - kGenFirstStrip;
  const GeneratorState* state = WindowState();
  const RECT& r = draw->rcItem;
  // Clamped because it divides the strip below: a stored 0 would divide by zero, and a larger
  // count would read past the part's slots.
  const int32_t slots = std::clamp(int32_t(gGeneratorSettings.slotsPerPart), 1, kGeneratorMaxSlots);
  const bool layered = state != nullptr && state->layered[p] != 0;
  const int32_t width = r.right - r.left, height = r.bottom - r.top;
  for (int32_t s = 0; s < slots; ++s) {
    RECT segment = r;
    if (layered) {
      // Layered slots are stacked from top to bottom, others stand side by side in time. Each edge
      // is computed from the whole size, so rounding leaves no gaps: three slots in a width of 100
      // span 0-33, 33-66 and 66-100.
      segment.top = r.top + height * s / slots;
      segment.bottom = r.top + height * (s + 1) / slots;
    } else {
      segment.left = r.left + width * s / slots;
      segment.right = r.left + width * (s + 1) / slots;
    }
    const uint8_t algorithm = state != nullptr && state->source != 0 ? state->slots[p][s].algorithm : kNoAlgorithm;
    const COLORREF colour =
        algorithm < kGenColouredAlgorithms ? COLORREF(kGenAlgorithmColours[algorithm]) : COLORREF(kGenEmptySlotColour);
    const HBRUSH fill = CreateSolidBrush(colour);
    FillRect(draw->hDC, &segment, fill);
    DeleteObject(fill);
    const COLORREF line = RGB(GetRValue(colour) * kSeparatorShade / kShadeScale,
                              GetGValue(colour) * kSeparatorShade / kShadeScale,
                              GetBValue(colour) * kSeparatorShade / kShadeScale);
    const HBRUSH edge = CreateSolidBrush(line);
    FrameRect(draw->hDC, &segment, edge);
    DeleteObject(edge);
  }
  // The first segment's mark: what the drum beat added to it.
  if (state != nullptr && state->source != 0) {
    const uint8_t flags = state->slots[p][0].flags;
    // Bit 2 wins when both are set: it gives the blue mark, bit 4 alone the magenta one. With
    // neither, no mark is drawn.
    const int32_t mark = (flags & 2) ? 1 : (flags & 4) ? 2 : -1;
    if (mark >= 0) {
      // Set in by the width of the thickest frame, so the ring drawn afterwards does not cover it.
      const RECT corner{r.left + kCurrentFrameWidth, r.top + kCurrentFrameWidth,
                        r.left + kCurrentFrameWidth + kLayerMarkSize, r.top + kCurrentFrameWidth + kLayerMarkSize};
      const HBRUSH brush = CreateSolidBrush(kLayerMarkColours[mark]);
      FillRect(draw->hDC, &corner, brush);
      DeleteObject(brush);
    }
  }
  const bool current = state != nullptr && Shows(state, state->parts[p]);
  const HBRUSH frame = CreateSolidBrush(current ? COLORREF(kGenCurrentFrameColour) : kOtherFrameColour);
  RECT ring = r;
  // Draws one-pixel rings, each one pixel further in: three for the part the track shows, one for
  // the others.
  for (int32_t i = 0; i < (current ? kCurrentFrameWidth : 1); ++i) {
    FrameRect(draw->hDC, &ring, frame);
    InflateRect(&ring, -1, -1);
  }
  DeleteObject(frame);
}

}  // namespace

int32_t AppliedGeneratorPart() { return gAppliedPart; }

std::string EnabledAlgorithmNames(uint32_t mask) {
  std::string names;
  for (int32_t a = 0; a < kAlgorithmCount; ++a) {
    // Bit a stands for algorithm a, so mask 5 lists algorithms 0 and 2 with a comma between them.
    // An empty mask gives an empty text, and so an empty button.
    if (((mask >> a) & 1u) == 0) continue;
    if (!names.empty()) names += ", ";
    names += kGeneratorAlgorithms[a].name;
  }
  return names;
}

std::string GeneratorWindowTooltip(const GeneratorState& state, int32_t part) {
  if (part < 0 || part >= kGeneratorParts || state.source == 0) return {};
  std::string text;
  for (const PartSlotEntry& entry : state.slots[part]) {
    // Skips slots without an algorithm, so a part with one used slot gives a single line, and a
    // wholly empty part gives no text.
    if (entry.algorithm >= kAlgorithmCount) continue;
    if (!text.empty()) text += "\n";
    text += kGeneratorAlgorithms[entry.algorithm].name;
    std::vector<const char*> added;
    if (entry.flags & kBeatExtraHits) added.push_back(" Extra Hits");
    if (entry.flags & kBeatGhostNotes) added.push_back(" Ghost Notes");
    if (entry.flags & kBeatRides) added.push_back(" Rides");
    if (added.empty()) continue;
    text += " with";
    for (size_t i = 0; i < added.size(); ++i) {
      // Two additions read " with Extra Hits and Rides", three read " with Extra Hits, Ghost
      // Notes, Rides". The words carry their own leading space, so the separators have none after
      // them.
      if (i > 0) text += added.size() == 2 ? " and" : ",";
      text += added[i];
    }
  }
  return text;
}

void ShowAlgorithmList() {
  if (Dialog() == 0) return;
  SetDlgItemText(Dialog(), kGenAlgorithms, EnabledAlgorithmNames(gGeneratorSettings.enabledAlgorithms).c_str());
}

std::string GeneratorTrackLabel() {
  if (!HasTrack()) return "Track";
  std::string label = "Track " + std::to_string(GetCurrentTrackIndex() + 1);
  // The option is read by its byte offset, so any change to the layout of the settings record
  // before byte 228 must be matched in kMusicCodeOptionAt.
  if (reinterpret_cast<const uint8_t*>(&gGeneratorSettings)[kMusicCodeOptionAt] & 1) label += " MC";
  return label;
}

void SelectPart(GeneratorState* state, int32_t index, int32_t time, int32_t flags) {
  if (state == nullptr || state->source == 0) return;
  // No part chosen before counts as the first.
  const int32_t previous = std::max(state->currentPart, 0);
  LogPartSwitch(index, 0, time);
  const bool bassApplied = HasTrack() && gCurrentTrack->generatorKind == kTrackTypeBass && index == gAppliedPart;
  // Decided once, before anything below touches the transport. A start still pending blocks a
  // second one, a quiet call never starts playback, and neither does the applied part on a bass
  // track.
  const bool plays = !PlaybackStartPending() && (flags & kPartQuiet) == 0 && !bassApplied;
  bool changed = false;
  {
    // The song stops before the list it plays from is changed under it;
    // a list changed while the song goes on is an edit of the played track.
    if (plays && gPlaying != 0) RunPlayProcedures();
    // Tested again after the stop above: the song still runs here when this call is not to start
    // playback, and then the change must be bracketed as an edit.
    const bool bracket = gPlaying != 0;
    if (bracket) BeginTrackEdit();
    changed = ShowGeneratorList(state, index);
    if (bracket) EndTrackEdit();
  }
  // A click on the part already chosen, while the selection differs from the play range, moves the
  // range to the selection. This happens even when the call starts no playback; recording keeps
  // its range.
  if (!IsRecordingPartSwitches() && !SelectionIsPlayRange() && (flags & kPartClicked) != 0 &&
      std::max(index, 0) == previous) {
    RunPlayProcedures();
    PlaySelectionRange();
  }
  if ((flags & kPartQuiet) == 0) SyncLinkedTracks(state, true);
  if (plays) {
    // The range must be set before the cue is requested, since the cue plays round whatever range
    // is current when it is taken up.
    RunPlayProcedures();
    PlaySelectionRange();
    SetTransportRequestBits(kTransportCue);
  }
  SetJamState(true);
  if (changed) gEditors.RedrawTrackViews(true);
  // Carries out the requests now rather than at the program's next turn. Jam passes kPartNoService
  // to leave that out while the song runs on.
  if ((flags & kPartNoService) == 0) {
    ProcessTransportRequests();
    RunPlayProcedure(false);
  }
}

void UpdatePartButton(int32_t p) {
  if (Dialog() == 0 || p < 0 || p >= kGeneratorParts) return;
  const GeneratorState* state = WindowState();
  std::string text = std::to_string(p + 1);
  if (state != nullptr && Shows(state, state->parts[p])) text = kCheckMark + text;
  SetDlgItemText(Dialog(), kGenFirstPartButton + p, text.c_str());
  // No background erase is needed, as DrawPartStrip fills the whole strip; erasing first would
  // only make it flicker.
  if (const HWND strip = Item(kGenFirstStrip + p)) InvalidateRect(strip, nullptr, false);
}

void SelectPartOfTrack(GeneratorState* state, int32_t index, int32_t flags) {
  // A playback start still waiting is given up, so the click's own start
  // is the one that plays.
  CancelPendingPlaybackStart();
  SelectPart(state, index, 0, flags | kPartClicked);
}

void PartStripClick(int32_t index, int32_t flags) {
  GeneratorState* state = WindowState();
  if (state == nullptr || state->source == 0) return;
  if (index < 0) {
    // The track's own events are selected without the clicked flag, so choosing them again does
    // not move the play range by itself.
    SelectPart(state, -1, 0, flags);
    return;
  }
  if (state->selectionStart != gCueStart.tick || state->selectionEnd != gCueEnd.tick) SetJamState(false);
  // This route cancels a waiting start first. Without that, SelectPart would find the start
  // pending and show the part without cueing it.
  if ((flags & kPartOfTrack) != 0) {
    SelectPartOfTrack(state, index, flags);
    return;
  }
  SelectPart(state, index, 0, flags | kPartClicked);
}

void SetJamState(bool on) {
  gJamOn = on;
  ShowJam();
}

bool JamIsOn() { return gJamOn; }

void SyncLinkedTracks(GeneratorState* state, bool same) {
  // Linked tracks matter only while Auto is checked, that is, while the generator does not follow
  // the current track.
  if (gGeneratorFollowsCurrentTrack || gCurrentSection == nullptr) return;
  std::vector<int32_t> linked;
  for (int32_t t = 0; t < gCurrentSection->trackCount; ++t)
    if (IsGeneratorLinkedTrack(GetTrackByIndex(t))) linked.push_back(t);
  if (linked.empty()) return;
  const int32_t current = GetCurrentTrackIndex();
  // A negative trackNumber means the state has no track of its own; own is then null and none of
  // the linked tracks is passed over.
  const Track* own = state != nullptr && state->trackNumber >= 0 ? GetTrackByNumber(state->trackNumber) : nullptr;
  for (const int32_t t : linked) {
    const Track* track = GetTrackByIndex(t);
    if (same && track == own) continue;
    // GetTrackGeneratorState takes no track and works on the current one, so each linked track is
    // made current in turn. The user's track comes back before the settings are stored, or they
    // would go to the last linked track.
    SetCurrentTrackIndex(t);
    GetTrackGeneratorState();
  }
  SetCurrentTrackIndex(current);
  SyncTrackGeneratorSettings(false);
}

void OpenGeneratorWindow(bool init) {
  if (Dialog() == 0) return;
  if (init) {
    UpgradeGeneratorSettings(gGeneratorSettings.version);
    // A valid type is kept, so a choice made in the window is not replaced by one guessed from the
    // track's name.
    if (HasTrack() && (gCurrentTrack->generatorKind < kTrackTypeKeyboard || gCurrentTrack->generatorKind > kTrackTypeDrums))
      gCurrentTrack->generatorKind = DerivedTrackType(gCurrentTrack);
  }
  RefreshWindow();
}

void JamIdle() {
  // Jam goes on while the window is hidden: it was started from the
  // window, and only its own box or the transport ends it.
  AdvanceJam();
  if (Dialog() == 0 || !IsWindowVisible(Dialog())) return;
  const Track* current = HasTrack() ? gCurrentTrack : nullptr;
  // Compared by pointer with what RefreshWindow last recorded. The full refill is saved for a
  // change of track; otherwise only the buttons are updated, because the selection, the events and
  // the seed history can change outside this window.
  if (current != gShownTrack) {
    OpenGeneratorWindow(false);
    return;
  }
  EnableGeneratorButtons();
}

void CommandGeneratorWindow(int16_t item) {
  Command(item);
  // The command may change both the settings and the current track, so they are stored after it,
  // and the window is drawn last from what remains.
  SyncTrackGeneratorSettings(false);
  RefreshWindow();
}

HWND CreateGeneratorWindow(OSErr* status) {
  OSErr made = noErr;
  const HWND window = CreateFloatingWindow(&gGeneratorWindow, &gGeneratorRecord, kTemplateGenerator, kKindGenerator, &made);
  if (window == 0) {
    // A failure without its own error code is reported as out of memory, so a caller that passes
    // status never sees success together with a null window.
    if (status != nullptr) *status = made != noErr ? made : kErrMemFull;
    return 0;
  }
  gGeneratorWindow->port = TbPortFromHwnd(window);
  gSettingsDifferFromPreset = false;
  gJamOn = false;
  // The strips tell their clicks; Jam shows a third state, Record is pressed
  // in while it records.
  for (int32_t p = 0; p < kGeneratorParts; ++p)
    if (const HWND strip = Item(kGenFirstStrip + p))
      SetWindowLongPtr(strip, GWL_STYLE, GetWindowLongPtr(strip, GWL_STYLE) | SS_NOTIFY);
  if (const HWND jam = Item(kGenJam))
    SetWindowLongPtr(jam, GWL_STYLE, (GetWindowLongPtr(jam, GWL_STYLE) & ~LONG_PTR(BS_TYPEMASK)) | BS_3STATE);
  if (const HWND record = Item(kGenRecord))
    SetWindowLongPtr(record, GWL_STYLE, GetWindowLongPtr(record, GWL_STYLE) | BS_PUSHLIKE);
  ShowWindow(Item(kGenNoPattern), SW_HIDE);
  AddStripTips();
  // Corrects a missing or oversized slot count before the first refresh, so the record itself
  // holds a usable value and not just the drawing code.
  if (gGeneratorSettings.slotsPerPart == 0 || gGeneratorSettings.slotsPerPart > kGeneratorMaxSlots)
    gGeneratorSettings.slotsPerPart = 1;
  RefreshWindow();
  if (status != nullptr) *status = noErr;
  return window;
}

bool HandleGeneratorWindowMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  (void)dialog;
  *result = 0;
  switch (message) {
    case WM_COMMAND: {
      const int16_t item = int16_t(LOWORD(wParam));
      // Items outside this range are left to the caller. A new control with a command here needs a
      // number between kGenApply and kGenTracks, or Command never sees it.
      if (item < kGenApply || item > kGenTracks) return false;
      CommandGeneratorWindow(item);
      return true;
    }
    case WM_DRAWITEM: {
      const auto* draw = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      if (draw == nullptr || int32_t(draw->CtlID) < kGenFirstStrip ||
          int32_t(draw->CtlID) >= kGenFirstStrip + kGeneratorParts)
        return false;
      DrawPartStrip(draw);
      *result = 1;
      return true;
    }
    case WM_SHOWWINDOW:
      // Handled only on showing, and false is returned so the message still gets its default
      // treatment.
      if (wParam != 0) OpenGeneratorWindow(true);
      return false;
    case WM_CONTEXTMENU:
      for (int32_t p = 0; p < kGeneratorParts; ++p) {
        // wParam is the window under the pointer, so a click elsewhere in the dialog falls out of
        // the loop. The position is already in screen coordinates, as TrackPopupMenu expects, and
        // is read as signed for screens left of or above the main one.
        if (Item(kGenFirstStrip + p) != HWND(wParam)) continue;
        OpenPartMenu(p, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return true;
      }
      return false;
    case WM_NOTIFY: {
      auto* info = reinterpret_cast<NMTTDISPINFO*>(lParam);
      if (info == nullptr || info->hdr.code != TTN_GETDISPINFO) return false;
      const auto control = HWND(info->hdr.idFrom);
      for (int32_t p = 0; p < kGeneratorParts; ++p) {
        if (Item(kGenFirstStrip + p) != control) continue;
        const GeneratorState* state = WindowState();
        // Static because the tip reads the text after this function has returned; a local string
        // would be gone by then. The next request overwrites it.
        static std::string shown;
        shown = state != nullptr ? GeneratorWindowTooltip(*state, p) : std::string();
        info->lpszText = shown.data();
        return true;
      }
      return false;
    }
    default: return false;
  }
}

bool GeneratorWindowKey(uint16_t character, bool shift) {
  // The digits work even with the window hidden, as long as the track shows one of the generator's
  // lists. '0' gives -1, the track's own events, and '3' gives index 2; Shift adds kPartOfTrack.
  if (character >= '0' && character <= '8' && HasTrack() && FindGeneratorPartIndex(gCurrentTrack->eventList) != 0) {
    PartStripClick(character == '0' ? -1 : character - '1', shift ? kPartOfTrack : 0);
    SyncTrackGeneratorSettings(false);
    RefreshWindow();
    return true;
  }
  if (Dialog() == 0 || !IsWindowVisible(Dialog())) return false;
  if (character == 'J') {
    gGeneratorSettings.flags29 ^= kJamBit;
    // Passes the present state, so Jam neither starts nor stops here; the call just redraws the
    // box for the flipped bit.
    SetJamState(gJamOn);
  } else if (character == '9') {
    GenerateButton(kGenerateNew);
  } else {
    return false;
  }
  SyncTrackGeneratorSettings(false);
  RefreshWindow();
  return true;
}

void UpdateGeneratorWindowControls() { RefreshWindow(); }
