// The Keyboard window. Its strip draws from the held-note bits the input
// threads keep and from the note its own mouse holds; the fields write the
// atomics the MIDI timer's key scan reads.
#include "windows/keyboard_window.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "editors/step_entry_values.h"
#include "generators/chord_names.h"
#include "midi/arpeggiator/arpeggiator_engine.h"
#include "midi/arpeggiator/arpeggiator_record.h"
#include "midi/clock/midi_clock.h"
#include "midi/input/held_input_keys.h"
#include "model/document_header.h"
#include "model/midi_bytes.h"
#include "model/track_outputs.h"
#include "platform/win/controls/common_controls.h"
#include "platform/win/controls/controls.h"
#include "platform/win/dialogs/dialog.h"
#include "platform/win/gdi/gdi.h"
#include "platform/win/manager/activation.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/paint.h"
#include "platform/win/manager/win_messages.h"
#include "platform/win/manager/window.h"
#include "platform/win/manager/window_ports.h"
#include "ui/modal_dialogs.h"
#include "ui/toolkit/screen_helpers.h"
#include "ui/window_creation.h"
#include "ui/window_records.h"
#include "windows/keyboard_display.h"
#include "windows/keyboard_notes.h"
#include "windows/keyboard_step_grid.h"

namespace {

// Where each semitone of an octave begins along the top of the strip, where
// the black keys lie between the white ones; the last entry is the
// octave's end.
constexpr int32_t kSemitoneEdges[kSemitonesPerOctave + 1] = {1, 9, 16, 21, 28, 37, 45, 52, 57, 64, 69, 76, 84};
// The semitones of the white keys, left to right.
constexpr int32_t kWhiteSemitones[] = {0, 2, 4, 5, 7, 9, 11};
constexpr int32_t kWhiteKeysPerOctave = int32_t(std::size(kWhiteSemitones));
// The black keys reach down three fifths of the strip.
constexpr int32_t kBlackKeyDepthFifths = 3;
constexpr int32_t kFifths = 5;
constexpr int32_t kLowestShownOctave = -kKeyboardOctaveShownOffset;
constexpr int32_t kHighestShownOctave = kKeyboardTopOctave - kKeyboardOctaveShownOffset;
constexpr int32_t kChannelCount = 16;
constexpr int32_t kMostRandomness = kMidiDataMask;
// The preset arrows keep no value: any step up or down opens a file.
constexpr int32_t kPresetArrowsRange = 32767;
constexpr COLORREF kWhiteKeyColour = RGB(0xFF, 0xFF, 0xFF);
constexpr COLORREF kBlackKeyColour = RGB(0x20, 0x20, 0x20);
constexpr COLORREF kHeldKeyColour = RGB(0x90, 0xC8, 0xFF);
constexpr COLORREF kKeyEdgeColour = RGB(0x60, 0x60, 0x60);
// The ends of the current arpeggiator's input and output ranges, while the
// arpeggiators are on.
constexpr COLORREF kRangeEndColour = RGB(0xA0, 0xA0, 0xA0);

int32_t gMouseNote = -1;
constexpr uint8_t kKeyboardPitchBend = 0xE0;
constexpr uint8_t kKeyboardController = 0xB0;
constexpr uint8_t kModulationController = 1;
constexpr int32_t kBendCentre = 8192;
WNDPROC gModWheelProc = nullptr;
bool gFilling = false;
WNDPROC gStripProc = nullptr;
HeldInputKeys gDrawnKeys{};

HWND KeyboardDialog() { return gKeyboardWindow != nullptr ? gKeyboardWindow->window : 0; }
HWND Strip() { return KeyboardDialog() != 0 ? GetDlgItem(KeyboardDialog(), kKeyboardStripItem) : 0; }

bool IsBlack(int32_t semitone) {
  return std::find(std::begin(kWhiteSemitones), std::end(kWhiteSemitones), semitone) == std::end(kWhiteSemitones);
}

bool NoteShownHeld(int32_t note) { return note == gMouseNote || IsInputKeyHeld(note); }

// Whether the note ends one of the current arpeggiator's ranges: the input
// range once it has a high end, the output range unless it spans every note.
bool NoteEndsArpRange(int32_t note) {
  if (gRealTimeArpOn.load(std::memory_order_relaxed) == 0) return false;
  const Arpeggiator* record = gCurrentArpeggiator.get();
  if (record == nullptr) return false;
  const uint8_t* b = record->bytes;
  if (b[kArpInHighAt] != 0 && (note == b[kArpInLowAt] || note == b[kArpInHighAt])) return true;
  const bool wholeOutput = b[kArpOutLowAt] == 0 && (b[kArpOutHighAt] == 0 || b[kArpOutHighAt] == kArpTopKey);
  return !wholeOutput && (note == b[kArpOutLowAt] || note == b[kArpOutHighAt]);
}

// The chord the held notes make, named as chord recognition names it
// (empty while nothing is held).
void ShowHeldChordName(HWND dialog) {
  std::vector<int32_t> intervals;
  int32_t lowest = -1;
  for (int32_t note = 0; note <= kMidiDataMask; ++note) {
    if (!NoteShownHeld(note)) continue;
    if (lowest < 0) lowest = note;
    intervals.push_back(note - lowest);
  }
  const std::string name = lowest < 0 ? std::string() : NameChord(lowest, intervals).text;
  SetDlgItemText(dialog, kKeyboardChordName, name.c_str());
}

void InvalidateStrip() {
  if (const HWND strip = Strip()) InvalidateRect(strip, nullptr, false);
}

// A key's rectangle in the strip, for a note shown (left the octave's left).
RECT KeyRect(int32_t octaveLeft, int32_t semitone, int32_t height) {
  if (IsBlack(semitone))
    return RECT{octaveLeft + kSemitoneEdges[semitone], 0, octaveLeft + kSemitoneEdges[semitone + 1],
                height * kBlackKeyDepthFifths / kFifths};
  const int32_t white = int32_t(std::find(std::begin(kWhiteSemitones), std::end(kWhiteSemitones), semitone) -
                                std::begin(kWhiteSemitones));
  return RECT{octaveLeft + white * kKeyboardWhiteKeyWidth, 0, octaveLeft + (white + 1) * kKeyboardWhiteKeyWidth,
              height};
}

void FillKey(HDC dc, const RECT& key, COLORREF colour) {
  const HBRUSH fill = CreateSolidBrush(colour);
  const HBRUSH edge = CreateSolidBrush(kKeyEdgeColour);
  FillRect(dc, &key, fill);
  FrameRect(dc, &key, edge);
  DeleteObject(fill);
  DeleteObject(edge);
}

void DrawKeyboardDisplay(HWND strip) {
  PAINTSTRUCT paint;
  const HDC dc = BeginPaint(strip, &paint);
  RECT client{};
  GetClientRect(strip, &client);
  const int32_t first = KeyboardFirstOctave();
  const int32_t count = KeyboardVisibleOctaves();
  // White keys first, the black ones over them.
  for (bool black : {false, true}) {
    for (int32_t octave = 0; octave < count; ++octave) {
      for (int32_t semitone = 0; semitone < kSemitonesPerOctave; ++semitone) {
        if (IsBlack(semitone) != black) continue;
        const int32_t note = (first + octave) * kSemitonesPerOctave + semitone;
        if (note > kMidiDataMask) continue;
        const COLORREF colour = NoteShownHeld(note)      ? kHeldKeyColour
                                : NoteEndsArpRange(note) ? kRangeEndColour
                                : black                  ? kBlackKeyColour
                                                         : kWhiteKeyColour;
        FillKey(dc, KeyRect(octave * kKeyboardOctaveWidth, semitone, client.bottom), colour);
      }
    }
  }
  EndPaint(strip, &paint);
}

// The mouse's note ends (a velocity-0 note-on, as a keyboard sends it).
void ReleaseMouseNote() {
  if (gMouseNote < 0) return;
  const int32_t note = gMouseNote;
  gMouseNote = -1;
  const uint8_t channel = uint8_t(gKeyboardChannel.load(std::memory_order_relaxed) & kStatusChannelMask);
  InjectKeyboardEvent(uint8_t(kKeyboardNoteOn | channel), uint8_t(note), 0, gTickCount.load(std::memory_order_relaxed));
  InvalidateStrip();
}

void PlayMouseNote(int32_t note) {
  if (note == gMouseNote) return;
  ReleaseMouseNote();
  if (note < 0) return;
  gMouseNote = note;
  const uint8_t channel = uint8_t(gKeyboardChannel.load(std::memory_order_relaxed) & kStatusChannelMask);
  InjectKeyboardEvent(uint8_t(kKeyboardNoteOn | channel), uint8_t(note), GetKeyVelocity(),
                      gTickCount.load(std::memory_order_relaxed));
  InvalidateStrip();
}

LRESULT StripProc(HWND strip, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: DrawKeyboardDisplay(strip); return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      SetCapture(strip);
      PlayMouseNote(KeyboardNoteAt(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));
      return 0;
    case WM_MOUSEMOVE:
      if (GetCapture() == strip && gMouseNote >= 0) {
        const int32_t note = KeyboardNoteAt(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        // Off the keys the held note goes on until the mouse finds another.
        if (note >= 0) PlayMouseNote(note);
      }
      return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
      ReleaseMouseNote();
      if (GetCapture() == strip) ReleaseCapture();
      return 0;
    case WM_CAPTURECHANGED: ReleaseMouseNote(); return 0;
    default: return CallWindowProc(gStripProc, strip, message, wParam, lParam);
  }
}

uint8_t KeyboardChannelNow() {
  return uint8_t(gKeyboardChannel.load(std::memory_order_relaxed) & kStatusChannelMask);
}

// A wheel's value from its slider: the sliders stand upright, their lowest
// position at the top, where the wheels are highest.
int32_t WheelValue(HWND slider) {
  const auto low = int32_t(SendMessage(slider, TBM_GETRANGEMIN, 0, 0));
  const auto high = int32_t(SendMessage(slider, TBM_GETRANGEMAX, 0, 0));
  return low + high - int32_t(SendMessage(slider, TBM_GETPOS, 0, 0));
}

void SendWheel(int32_t item, int32_t value) {
  const int32_t tick = gTickCount.load(std::memory_order_relaxed);
  if (item == kKeyboardPitchWheel) {
    const int32_t bend = value + kBendCentre;
    InjectKeyboardEvent(uint8_t(kKeyboardPitchBend | KeyboardChannelNow()), uint8_t(bend & kMidiDataMask),
                        uint8_t(bend >> 7), tick);
  } else {
    InjectKeyboardEvent(uint8_t(kKeyboardController | KeyboardChannelNow()), kModulationController, uint8_t(value),
                        tick);
  }
}

LRESULT ModWheelProc(HWND slider, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_MOUSEWHEEL) {
    const int32_t notches = int16_t(HIWORD(wParam)) / WHEEL_DELTA;
    const int32_t value = std::clamp(WheelValue(slider) + kKeyboardModWheelStep * notches, 0, int32_t(kMidiDataMask));
    SendMessage(slider, TBM_SETPOS, 1, LPARAM(kMidiDataMask - value));
    SendWheel(kKeyboardModWheel, value);
    return 0;
  }
  return CallWindowProc(gModWheelProc, slider, message, wParam, lParam);
}

// The wheels take the place of their layout items.
void MakeWheels(HWND dialog) {
  // The bend wheel starts in the middle, the modulation wheel at the bottom.
  ReplaceItemWithSlider(dialog, kKeyboardPitchWheel, TBS_VERT, kKeyboardBendLowest, kKeyboardBendHighest, -1);
  const HWND mod = ReplaceItemWithSlider(dialog, kKeyboardModWheel, TBS_VERT, 0, kMidiDataMask, kMidiDataMask);
  if (mod != 0)
    gModWheelProc =
        reinterpret_cast<WNDPROC>(SetWindowLongPtr(mod, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ModWheelProc)));
}

void SetField(HWND dialog, int32_t item, int32_t value) {
  gFilling = true;
  SetDlgItemInt(dialog, item, UINT(value), true);
  gFilling = false;
}

void FillKeyboardWindow(HWND dialog) {
  SetField(dialog, kKeyboardOctaveField, GetKeyboardOctave() - kKeyboardOctaveShownOffset);
  SetField(dialog, kKeyboardVelocityField, gKeyboardVelocity.load(std::memory_order_relaxed));
  SetField(dialog, kKeyboardChannelField, gKeyboardChannel.load(std::memory_order_relaxed) + 1);
  SetField(dialog, kKeyboardRandomnessField, gKeyboardRandomness.load(std::memory_order_relaxed));
  CheckDlgButton(dialog, kKeyboardRangeVelocityBox, gKeyboardVelocityHeld.load(std::memory_order_relaxed) == 0);
  CheckDlgButton(dialog, kKeyboardArpeggiatorBox, gRealTimeArpOn.load(std::memory_order_relaxed) != 0);
}

struct FieldRange {
  int16_t field, arrows;
  int32_t low, high;
};
constexpr FieldRange kFieldRanges[] = {
    {kKeyboardOctaveField, kKeyboardOctaveArrows, kLowestShownOctave, kHighestShownOctave},
    {kKeyboardVelocityField, kKeyboardVelocityArrows, 1, kMidiDataMask},
    {kKeyboardChannelField, kKeyboardChannelArrows, 1, kChannelCount},
    {kKeyboardRandomnessField, kKeyboardRandomnessArrows, 0, kMostRandomness},
};

const FieldRange* RangeOf(int32_t item) {
  for (const FieldRange& range : kFieldRanges)
    if (range.field == item || range.arrows == item) return &range;
  return nullptr;
}

// A field's value, kept within its range, goes where the field says.
void StoreKeyboardField(int16_t field, int32_t value) {
  switch (field) {
    case kKeyboardOctaveField: SetKeyboardOctave(value + kKeyboardOctaveShownOffset); break;
    case kKeyboardVelocityField:
      gKeyboardVelocity.store(uint8_t(value), std::memory_order_relaxed);
      gStepVelocity = uint8_t(value);
      break;
    case kKeyboardChannelField:
      gKeyboardChannel.store(uint8_t(value - 1), std::memory_order_relaxed);
      gCurrentChannel = uint8_t(value - 1);
      break;
    case kKeyboardRandomnessField: gKeyboardRandomness.store(uint8_t(value), std::memory_order_relaxed); break;
    default: break;
  }
}

void TakeField(HWND dialog, const FieldRange& range, int32_t delta, bool rewrite) {
  const int32_t typed = GetDialogItemNumber(dialog, range.field);
  const int32_t value = std::clamp(typed + delta, range.low, range.high);
  StoreKeyboardField(range.field, value);
  if (rewrite || value != typed) SetField(dialog, range.field, value);
  if (range.field == kKeyboardOctaveField) InvalidateStrip();
}

bool OnCommand(HWND dialog, int32_t item, int32_t code) {
  if (code == EN_CHANGE) {
    const FieldRange* range = RangeOf(item);
    if (range == nullptr || gFilling) return range != nullptr;
    // A field being typed into is left as typed until it holds a number.
    if (GetWindowTextLength(GetDlgItem(dialog, item)) > 0) TakeField(dialog, *range, 0, false);
    return true;
  }
  if (code != BN_CLICKED) return false;
  switch (item) {
    case kKeyboardRangeVelocityBox: {
      const bool checked = IsDlgButtonChecked(dialog, item) != 0;
      gKeyboardVelocityHeld.store(uint8_t(checked ? 0 : 1), std::memory_order_relaxed);
      if (!checked) ShowKeyboardVelocity();
      return true;
    }
    case kKeyboardArpeggiatorBox:
      SetArpeggiatorPanel(IsDlgButtonChecked(dialog, item) != 0);
      gDocumentDirty = 1;
      return true;
    default: return HandleArpeggiatorPanelCommand(dialog, int16_t(item));
  }
}

}  // namespace

HWND ReplaceItemWithSlider(HWND dialog, int32_t item, uint32_t style, int32_t low, int32_t high, int32_t position) {
  const HWND place = GetDlgItem(dialog, item);
  if (place == 0) return 0;
  RECT r{};
  GetWindowRect(place, &r);
  POINT corner{r.left, r.top};
  ScreenToClient(dialog, &corner);
  DestroyWindow(place);
  const HWND slider = CreateWindowEx(0, TRACKBAR_CLASS, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | style, corner.x,
                                     corner.y, r.right - r.left, r.bottom - r.top, dialog, uint32_t(item), 0, nullptr);
  // One end at a time: a range may be signed.
  SendMessage(slider, TBM_SETRANGEMIN, 0, LPARAM(low));
  SendMessage(slider, TBM_SETRANGEMAX, 1, LPARAM(high));
  SendMessage(slider, TBM_SETPOS, 1, LPARAM(position));
  return slider;
}

HWND MakeKeyboardWindow(OSErr* status) {
  const HWND window = CreateKeyboardWindow();
  if (window == 0) {
    if (status != nullptr) *status = kErrMemFull;
    return 0;
  }
  // Shown, activated and measured through its record, as the other
  // floating tool windows are.
  gKeyboardWindow->port = TbPortFromHwnd(window);
  // The panel shows only while the arpeggiators are on.
  SetArpeggiatorPanel(gRealTimeArpOn.load(std::memory_order_relaxed) != 0);
  if (status != nullptr) *status = noErr;
  return window;
}

bool KeyboardWindowExists() { return KeyboardDialog() != 0; }

int16_t KeyboardStripWidth() {
  const HWND strip = Strip();
  if (strip == 0) return 0;
  RECT r{};
  GetWindowRect(strip, &r);
  POINT left{r.left, r.top};
  ScreenToClient(KeyboardDialog(), &left);
  return int16_t(r.right - r.left + 2 * left.x);
}

int32_t KeyboardVisibleOctaves() {
  RECT client{};
  if (const HWND strip = Strip()) GetClientRect(strip, &client);
  return std::clamp(int32_t(client.right) / kKeyboardOctaveWidth, 1, kKeyboardHighestOctave + 1);
}

int32_t KeyboardFirstOctave() {
  // The keyboard octave and the one above it stay in view.
  return std::clamp(GetKeyboardOctave() - 1, 0, kKeyboardHighestOctave + 1 - KeyboardVisibleOctaves());
}

int32_t KeyboardNoteAt(int32_t x, int32_t y) {
  RECT client{};
  if (const HWND strip = Strip()) GetClientRect(strip, &client);
  if (x < 0 || y < 0 || x >= client.right || y >= client.bottom) return -1;
  const int32_t octave = x / kKeyboardOctaveWidth;
  if (octave >= KeyboardVisibleOctaves()) return -1;
  const int32_t within = x % kKeyboardOctaveWidth;
  int32_t semitone = 0;
  if (y < client.bottom * kBlackKeyDepthFifths / kFifths) {
    // Along the top, black keys lie between the white ones.
    while (semitone + 1 < kSemitonesPerOctave && within >= kSemitoneEdges[semitone + 1]) ++semitone;
  } else {
    semitone = kWhiteSemitones[std::min(within / kKeyboardWhiteKeyWidth, kWhiteKeysPerOctave - 1)];
  }
  const int32_t note = (KeyboardFirstOctave() + octave) * kSemitonesPerOctave + semitone;
  return note <= kMidiDataMask ? note : -1;
}

int32_t KeyboardMouseNote() { return gMouseNote; }

void ShowKeyboardOctave() {
  const HWND dialog = KeyboardDialog();
  if (dialog == 0) return;
  if (gKeyboardOctaveChanged.exchange(0, std::memory_order_relaxed) != 0) {
    SetField(dialog, kKeyboardOctaveField, GetKeyboardOctave() - kKeyboardOctaveShownOffset);
    InvalidateStrip();
  }
  // Notes held or let go on the inputs since the strip was drawn.
  if (!(ReadHeldInputKeys() == gDrawnKeys)) {
    gDrawnKeys = ReadHeldInputKeys();
    ShowHeldChordName(dialog);
    InvalidateStrip();
  }
  // A document read or reset may have switched the arpeggiators.
  const bool on = gRealTimeArpOn.load(std::memory_order_relaxed) != 0;
  if (!ArpeggiatorPanelSetTo(on)) SetArpeggiatorPanel(on);
  ApplyArpeggiatorRangeChoice();
  if (on) FollowPlayingStep();
}

void RedrawKeyboardKeys() { InvalidateStrip(); }

void ShowKeyboardVelocity() {
  if (const HWND dialog = KeyboardDialog())
    SetField(dialog, kKeyboardVelocityField, gKeyboardVelocity.load(std::memory_order_relaxed));
}

bool HandleKeyboardWindowMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  *result = 0;
  switch (message) {
    case WM_INITDIALOG: {
      for (const FieldRange& range : kFieldRanges)
        SendDlgItemMessage(dialog, range.arrows, UDM_SETRANGE32, WPARAM(range.low), LPARAM(range.high));
      if (const HWND strip = GetDlgItem(dialog, kKeyboardStripItem))
        gStripProc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtr(strip, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&StripProc)));
      FillKeyboardWindow(dialog);
      MakeWheels(dialog);
      MakeArpeggiatorPanelSliders(dialog);
      ForgetShownArpeggiatorPanel();
      SendDlgItemMessage(dialog, kKeyboardPresetArrows, UDM_SETRANGE32, WPARAM(-kPresetArrowsRange),
                         LPARAM(kPresetArrowsRange));
      return false;
    }
    case WM_DESTROY: ReleaseMouseNote(); return false;
    case WM_ACTIVATE:
      if (LOWORD(wParam) == WA_INACTIVE) ReleaseMouseNote();
      return false;
    case WM_COMMAND: return OnCommand(dialog, LOWORD(wParam), HIWORD(wParam));
    case WM_HSCROLL: return OnArpeggiatorPanelSlider(dialog, HWND(lParam));
    case WM_VSCROLL: {
      const HWND slider = HWND(lParam);
      const int32_t item = slider != 0 ? GetDlgCtrlID(slider) : 0;
      if (item != kKeyboardPitchWheel && item != kKeyboardModWheel) return false;
      SendWheel(item, WheelValue(slider));
      return true;
    }
    case WM_NOTIFY: {
      int32_t arrows = 0, delta = 0;
      if (!TakeArrowStep(message, lParam, &arrows, &delta)) return false;
      if (arrows == kKeyboardPresetArrows) {
        StepArpeggiatorPreset(delta);
        *result = 1;
        return true;
      }
      const FieldRange* range = RangeOf(arrows);
      if (range == nullptr) return false;
      TakeField(dialog, *range, delta, true);
      // The arrows keep no position of their own: the field is the value.
      *result = 1;
      return true;
    }
    default: return false;
  }
}
