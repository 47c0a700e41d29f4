// The keyboard as a map of the keys down at this moment, by classic key code,
// the way every window tests shift, option and command while it clicks and
// drags. A fixed table names the PC key behind each code: Ctrl stands for
// command and Alt for option. Codes without a PC key (59 control, 53 escape
// and every code from 64 to 95) always read as up.
//
// While the Keyboard window has focus the MIDI timer thread is the only
// reader of the PC keys: it scans them for notes and leaves what it saw in
// gFrozenKeyMap, and IsKeyDown answers from that copy, so a key the scan has
// not yet seen is neither down here nor lost by the scan.
#pragma once
#include <atomic>
#include <cstdint>

// Bit (n mod 32) of word n / 32 is key code n.
struct KeyMap {
  uint32_t words[4];
};

// The classic codes the windows ask about.
constexpr int32_t kKeyCodeA = 0;  // held as a mixing paste starts: modulate
constexpr int32_t kKeyCodeEscape = 53;
constexpr int32_t kKeyCodeCommand = 55;  // Ctrl
constexpr int32_t kKeyCodeShift = 56;
constexpr int32_t kKeyCodeOption = 58;  // Alt
constexpr int32_t kKeyCodeControl = 59;
constexpr int32_t kKeyCodeLeftArrow = 123;
constexpr int32_t kKeyCodeRightArrow = 124;

// The map the keyboard scan last saw; written by the timer thread, read here
// without a lock (a reader may see words of two successive scans).
extern std::atomic<uint32_t> gFrozenKeyMap[4];
// Set on the user-interface thread while the Keyboard window is active; the
// timer thread reads it.
extern std::atomic<uint8_t> gKeyboardWindowFocused;
// Set on the user-interface thread while the program is not the active
// application or its frame is minimised or hidden: keys pressed for another
// program play no note. The timer thread reads it.
extern std::atomic<uint8_t> gAppInactiveOrMinimized;
// The modifier word of the event being handled (kModifierCommand, Shift,
// Option, Control): the current event record's own field, so that asking
// about the event and filling the record never disagree.
extern uint16_t& gKeyModifiers;

// Clears the map and sets the code of every table key that is down now.
void ReadKeyMap(KeyMap* map);
// Whether key code 0..127 is down: from the frozen map while the Keyboard
// window has focus, else from the keys now. Other codes are up.
bool IsKeyDown(int32_t code);
// Stores the map as the frozen one (the keyboard scan's result).
void FreezeKeyMap(const KeyMap& map);
