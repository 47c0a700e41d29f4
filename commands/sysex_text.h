// SysEx messages as text: three characters a byte, two hexadecimal digits
// and a blank, from "F0 " to "F7". The text form shows a SysEx event of a
// track for editing and turns edited text back into the event; a byte may
// stand as a placeholder ("VV" data value, "NN" channel, "SS" checksum)
// that a sender fills in later. User-interface thread only.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/types.h"

// The text being turned into an event (characters, no terminator).
extern Handle gSysExText;

// Byte positions in the message (the F0 is byte 0) of the placeholders
// found by the last parse; -1 for one that is not there.
struct SysExPlaceholders {
  int32_t value = -1;
  int32_t channel = -1;
  int32_t checksum = -1;
};
extern SysExPlaceholders gSysExPlaceholders;

// The hex text of a SysEx event's message: a new handle of 3 x (count + 1)
// characters and the data count (the bytes after the F0). -108 with
// nothing made when memory runs out, -50 for a record that is no SysEx or
// whose message runs past its total size (the total size itself is the
// caller's to check against the block).
OSErr SysExEventToHexText(const uint8_t* event, Handle* text, int32_t* count);
// Parses gSysExText into the current track's first SysEx event at the tick,
// resizing it in place and keeping its name field. With notePlaceholders,
// "VV", "NN" and "SS" bytes are noted in gSysExPlaceholders and read as 00.
// A text that is no whole message (F0 first, F7 last, every byte between
// below 0x80) shows "System exclusive message invalid!" and changes
// nothing: kMsgSysexInvalid. kErrParam without such an event.
OSErr PrepareSysExText(int32_t tick, bool notePlaceholders);
// The text with each placeholder byte ("VV", "NN" or "SS", either case)
// written as "00", and where they stand in *found (-1 for one not there).
std::string FindSysExPlaceholders(const std::string& text, SysExPlaceholders* found);
// The message gSysExText holds, F0 to F7, or, for a text that is no whole
// message, "System exclusive message invalid!" shown and
// kMsgSysexInvalid. With notePlaceholders, "VV", "NN" and "SS" bytes are
// noted in gSysExPlaceholders and read as 00.
OSErr ValidateSysExText(std::vector<uint8_t>* message, bool notePlaceholders = false);
// The current track's SysEx record at the byte offset grown or shrunk in
// place to hold `count` bytes after its F0 (the rest of the list moved
// along); its head is kept and its sizes and tail are the writer's
// (WriteSysExBytes). kErrParam for no SysEx record there, the memory
// status when the list could not grow.
OSErr ResizeCurrentSysExEvent(int32_t offset, int32_t count);
// The message gSysExText holds, F0 to F7; false (and the message cut where
// the text went wrong) when it is no whole message. With notePlaceholders,
// "VV", "NN" and "SS" bytes are noted in gSysExPlaceholders and read as 00.
bool SysExTextMessage(std::vector<uint8_t>* message, bool notePlaceholders = false);
// Parses gSysExText into the current track's SysEx event at the byte
// offset, as PrepareSysExText does (without placeholders): the message
// shown and kMsgSysexInvalid for a text that is no whole message,
// kErrParam when no SysEx event is there.
OSErr ApplySysExTextToEvent(int32_t offset);
// Inserts the message a text handle holds (the same text form, no
// placeholders) into the current track at the tick (tick 1 at the
// earliest), giving the track an event list when it has none: the new
// event's byte offset in the list, or -1 with nothing inserted: for a
// text that is no whole message "System exclusive message invalid!" is
// shown, a shortage of memory is reported.
int32_t InsertSysExFromText(Handle text, int32_t tick);
// A SysEx record of the event layout (time 0, named "SysEx") holding the
// message a remote-control display entry keeps: the argument's number of
// bytes from the entry's message field, F0 first. Null for a count outside
// 1..24, a message that does not start with F0, or when memory ran out.
Handle BuildSysExFromRemoteEntry(const uint8_t* entry);
// Inserts an empty SysEx event (F0 00 F7) into the current track at the
// tick: its byte offset in the list, or -1 when it could not be made.
int32_t InsertSysExPlaceholder(int32_t tick);
