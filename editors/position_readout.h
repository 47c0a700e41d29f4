// The graphic editor's position readout: what the pointer or a drag is over,
// in four boxes of the header band: a message ("Frozen!", "Long note!"), the
// pitch's note name, a value (a velocity, or a note's length as bars, beats
// and clocks) and the position as bar:beat:clock, or over an audio lane
// (regions, audio automation, sends) in milliseconds from the song's
// start. The texts stay until the
// next call, and every paint of the band shows them. User-interface thread
// only.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

struct EditorReadout {
  std::string message, pitch, value, time;
};
extern EditorReadout gEditorReadout;

// What DrawReadoutField takes for "none": no value to show, no pitch; an end
// of kReadoutLongNote tells "Long note!", any other negative end "Frozen!".
constexpr int32_t kReadoutNoValue = -1;
constexpr int16_t kReadoutNoPitch = -1;
constexpr int32_t kReadoutLongNote = -2;
constexpr int32_t kReadoutFrozen = -1;
// The position shown with an end: the end (a length drag), or with
// kReadoutKeepStart the start.
constexpr int16_t kReadoutShowEnd = 0, kReadoutKeepStart = 3;

// The readout for a start time, a pitch (0..127), an end (0: none; a
// positive end shows the length max(1, end - start) in the value box) and a
// value (0 or more, shown unless suppressed), drawn now when the editor is
// open. The caller's hook text, when given, goes into the message box when
// no message needs it. The position is the current lane's: milliseconds
// for an audio lane.
void DrawReadoutField(int32_t start, int16_t pitch, int32_t end, int32_t value, bool suppressValue,
                      int16_t mode = kReadoutShowEnd, std::string_view hook = {});
