// The host's own records of the MIDI a plug-in receives in a block: an
// event header, a MIDI event, a SysEx event and the list of one block. The
// engine builds them without knowing any plug-in format. They are laid out
// as VST 2's event records, which plugins/vst2.h declares as these, so that
// a VST 2 instrument takes a list as it stands; CLAP's side converts them.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int32_t kPluginMidiEventType = 1, kPluginSysexEventType = 6;

// What every event begins with; the bytes after it are the event kind's.
struct PluginEvent {
  int32_t type;
  int32_t byteSize;  // of the record after these two fields
  int32_t deltaFrames;
  int32_t flags;
  char data[16];
};
struct PluginMidiEvent {
  int32_t type;  // kPluginMidiEventType
  int32_t byteSize;
  int32_t deltaFrames;  // sample offset into the block being processed
  int32_t flags;
  int32_t noteLength;
  int32_t noteOffset;
  char midiData[4];  // status and up to two data bytes, the fourth 0
  char detune;
  char noteOffVelocity;
  char reserved1;
  char reserved2;
};
// A System Exclusive message; the dump stays the sender's.
struct PluginSysexEvent {
  int32_t type;  // kPluginSysexEventType
  int32_t byteSize;
  int32_t deltaFrames;
  int32_t flags;
  int32_t dumpBytes;
  intptr_t resvd1;
  char* sysexDump;
  intptr_t resvd2;
};
// A list of events; the array runs on for numEvents entries.
struct PluginEventList {
  int32_t numEvents;
  intptr_t reserved;
  PluginEvent* events[2];
};
static_assert(sizeof(PluginEvent) == 32 && sizeof(PluginMidiEvent) == 32 && offsetof(PluginEventList, events) == 16,
              "the event records keep VST 2's layout");
static_assert(offsetof(PluginSysexEvent, dumpBytes) == 16 && offsetof(PluginSysexEvent, sysexDump) == 32 &&
                  sizeof(PluginSysexEvent) == 48,
              "a SysEx event is 48 bytes on this platform, larger than a MIDI event");
