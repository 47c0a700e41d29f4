// Plug-in CPU time per node: while strict plug-in timing is on, every
// node's work in every block is timed, a node that takes longer than two
// blocks of audio stops playback with error 52, and the stop reports each
// node's figures: to the debug output, or, when it stops for error 52, in
// the report that dialog 803 shows instead of the plain message (through
// gAudioDialogs, audio/audio_dialog_hooks.h).
#pragma once
#include <atomic>
#include <cstdint>

#include "platform/types.h"

struct AudioChannelNode;

// Strict plug-in time enforcement, as the preferences set it: bit 0 is the
// user's switch (the engine times every node and stops playback when one
// overruns); bit 7 is set by a stop while the switch is on and asks for a
// report heading before the next node's figures. The audio threads read it.
extern std::atomic<uint8_t> gProfileOn;
constexpr uint8_t kProfileSwitch = 0x01, kProfileHeadingDue = 0x80;

// ProfileNode's modes.
constexpr int32_t kProfileStart = 0, kProfileEnd = 1, kProfileDebugLines = 2, kProfileReportLines = 3;

// Mode 0 takes the counter into times[0]; mode 1 takes the time since then
// into the node's figures and, while playing (no offline render), raises
// error 52 for a block longer than two blocks of audio, and leaves the
// counter it read in times[0], where a node that follows at once may start
// its time; mode 2 writes the node's figures to the debug output, mode 3
// appends them to the report.
// Modes 2 and 3 give nothing for a node without plug-ins or timed blocks,
// and mode 3 nothing for the internal track.
void ProfileNode(AudioChannelNode* node, int64_t* times, int32_t mode);

// The lines of one node whose rack holds plug-ins of these names
// (length-prefixed, in chain order), in mode 2 or 3 as ProfileNode writes
// them.
void WriteNodeProfileLines(const AudioChannelNode* node, const ConstStringPtr* names, int32_t count, int32_t mode);

// The report the stop under way collects (a NUL-terminated text, lines
// ended by carriage return and line feed); 0 when there is none.
extern Handle gProfileReport;

// Appends the text (length-prefixed or NUL-terminated) and, with lineEnd, a
// carriage return and line feed to the report, which stays NUL-terminated
// and is made on first use. A report that cannot grow keeps what it had:
// the memory status is returned.
OSErr AppendReportText(Handle* report, const void* text, bool lengthPrefixed, bool lineEnd);

// True when the stop reports error 52 with the report: the error is
// pending and the switch is on.
bool ProfileReportDue();

// Shows gProfileReport in dialog 803 (gAudioDialogs), then frees it.
void ShowProfileReport();

// Tests stand a slow plug-in in: called with the node as its timed block
// ends. Null in the program.
extern void (*gProfileTestDelay)(AudioChannelNode* node);
