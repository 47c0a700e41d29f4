// The Keyboard window: a piano strip showing the notes held on the MIDI
// inputs and playing notes with the mouse, the channel, octave, velocity
// and randomness of the notes it and the computer's keys play, and the
// switch of the real-time arpeggiators. User-interface thread only.
#pragma once
#include <atomic>
#include <cstdint>

#include "platform/status.h"
#include "platform/win/manager/win_types.h"

// The window's items, by their numbers in its layout.
enum KeyboardWindowItem : int16_t {
  kKeyboardOctaveField = 3,
  kKeyboardOctaveArrows = 4,
  kKeyboardVelocityField = 6,
  kKeyboardVelocityArrows = 7,
  kKeyboardStripItem = 8,
  kKeyboardPitchWheel = 15,
  kKeyboardModWheel = 18,
  kKeyboardChannelField = 9,
  kKeyboardChannelArrows = 10,
  kKeyboardRandomnessField = 11,
  kKeyboardRandomnessArrows = 12,
  kKeyboardRangeVelocityBox = 19,
  kKeyboardPromptItem = 20,
  kKeyboardArpeggiatorBox = 23,
  kKeyboardChordName = 58,
  // The arpeggiator panel's own items besides those HandleKeyboardControl
  // takes (generators/arpeggiator_panel.h).
  kKeyboardOptionsButton = 31,
  kKeyboardAccompanimentBox = 59,
  kKeyboardPresetArrows = 60,
  kKeyboardKeysLabel = 63,
  kKeyboardSwingNumber = 33,
  kKeyboardFlamNumber = 52,
  kKeyboardSwingLabel = 64,
  kKeyboardFlamLabel = 65,
  kKeyboardInButton = 55,
  kKeyboardOutButton = 61,
};

// The strip: one octave is 84 pixels wide, its seven white keys 12 each;
// the black keys are where the key table puts them.
constexpr int32_t kKeyboardOctaveWidth = 84;
constexpr int32_t kKeyboardWhiteKeyWidth = 12;
// The octave field shows the keyboard octave less two (octave 4 shows 2).
constexpr int32_t kKeyboardOctaveShownOffset = 2;
constexpr int32_t kKeyboardHighestOctave = 10;  // notes 120-127

// A slider (a trackbar with the style's extra bits) in the place of the
// layout's item, with its range and position; 0 when there is no item.
HWND ReplaceItemWithSlider(HWND dialog, int32_t item, uint32_t style, int32_t low, int32_t high, int32_t position);
// Made hidden at start-up; the Window menu shows it.
HWND MakeKeyboardWindow(OSErr* status = nullptr);
// True while the window exists (the remote's arpeggiator commands act on it).
bool KeyboardWindowExists();
// The client width the key strip needs, its margins on both sides
// included: a stored layout never makes the window narrower (0 without
// the window).
int16_t KeyboardStripWidth();
// The wheels' ranges: pitch bend -8192..8191 (0 the middle), modulation
// 0..127, which the mouse wheel over it steps by 4 a notch.
constexpr int32_t kKeyboardBendLowest = -8192, kKeyboardBendHighest = 8191;
constexpr int32_t kKeyboardModWheelStep = 4;
// The first octave the strip shows and how many.
int32_t KeyboardFirstOctave();
int32_t KeyboardVisibleOctaves();
// The note under a point of the strip (its client coordinates), -1 for none.
int32_t KeyboardNoteAt(int32_t x, int32_t y);
// The note the mouse holds down on the strip, -1 for none.
int32_t KeyboardMouseNote();

// The arpeggiator panel: on, the arpeggiators start and the window grows
// to show the panel below the keyboard; off, they stop (their notes end)
// and the window shrinks back to the keyboard.
void SetArpeggiatorPanel(bool on);
bool ArpeggiatorPanelShown();
// Whether SetArpeggiatorPanel last showed (on) or hid the panel of the
// dialog there now: the idle pass's check, which reads no item.
bool ArpeggiatorPanelSetTo(bool on);
// The panel's controls show the current page of the current arpeggiator.
void RefreshArpeggiatorPanel();
// A press on one of the panel's buttons or boxes; false when the item is
// not the panel's.
bool HandleArpeggiatorPanelCommand(HWND dialog, int16_t item);
// The swing and flam sliders take the place of their layout items; the
// page buttons and the arpeggiator box offer "MIDI Learn" on a right click.
void MakeArpeggiatorPanelSliders(HWND dialog);
// A slider moved (WM_HSCROLL): its value goes to the page, Alt held puts
// it back to straight (swing 50, flam 0). False when it is not a panel
// slider.
bool OnArpeggiatorPanelSlider(HWND dialog, HWND slider);
// The idle pass: range ends played since the last pass go into the current
// arpeggiator (every arpeggiator's input range in accompaniment mode), and
// the prompt under the keys says which end to play next.
void ApplyArpeggiatorRangeChoice();
// A dialog made anew shows its layout's panel and line under the keys: the
// next idle pass sets them whatever they were made from before.
void ForgetShownArpeggiatorPanel();
// The "Keys:" arrows: the next (delta > 0) or previous preset.
void StepArpeggiatorPreset(int32_t delta);

bool HandleKeyboardWindowMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
