// Device names: the name hash that identifies a device from one run to the
// next, the user's own names for devices (string lists of pairs: the
// device's name, then the user's name for it) and the device-name file
// "TavrelTechMIDIDeviceNames" that keeps them.
#pragma once
#include <cstdint>

#include "platform/types.h"

extern Handle gMidiInputNames;   // may be 0
extern Handle gMidiOutputNames;  // may be 0

// The 32-bit id of a device name: 13 times the sum of its characters taken
// as signed bytes. With option bit 7 of byte 1, a number-and-hyphen prefix
// (at most four blanks, hyphens or digits followed by another character) is
// skipped. With unique, a value that an input record holds is raised by one
// until none does.
uint32_t HashDeviceName(const char* name, bool unique);
// The user's name for the device: the first pair for it whose user name is
// neither empty nor "--". False when there is none.
bool FindUserDeviceName(Handle list, const char* deviceName, StringPtr out);

// A new list of 2n entries for the n inputs (outputs): each device's own
// name, then the user's present name for it or an empty one. 0 when the
// list cannot be made.
Handle BuildDeviceNameList(bool outputs);
// Takes the user's names of an edited list into the stored names and writes
// the file again. Returns the memory or file status.
OSErr MergeDeviceNameEdits(Handle list, bool outputs);

// The file, in the company folder of the application-data area.
OSErr DeviceNamesFilePath(char* out, int32_t size);
// Reads both lists. A list that is damaged is ignored; a file of another
// version is ignored whole. 0, or the status of what was wrong.
OSErr ReadDeviceNamesFile();
// Writes both lists through a temporary file that replaces the old one only
// once it is complete on disk: a failed write leaves the old file as it was.
OSErr WriteDeviceNamesFile();
