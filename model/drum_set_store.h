// The drum sets kept in the preferences file ('DSET', named), the factory
// sets copied there on first use, and a track's set built from a stored one
// and the pitches its notes use. The preferences file is made current for
// each operation and the file current before is made current again.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "model/drum_sets.h"
#include "model/program_name_lists.h"
#include "model/section.h"
#include "platform/status.h"
#include "platform/types.h"

// The count of stored sets.
int32_t CountDrumSets();
// Copies the program's factory sets into the preferences file when it holds
// none: every 'DSEt' as a 'DSET' of the same id and name; and the factory
// instrument table ('DIDs' 128) as the file's when it has none. The status
// of the first copy that failed.
// A file that holds sets but not the mark of a copy made by this program
// gets the program's "GMIDI Kit" (id 132) in place of its own, and the
// mark; a first copy makes the mark too, so that the user's edits of the
// sets stay.
OSErr InstallFactoryDrumSets();
// Copies the program's factory set `id` into the preferences file (current)
// as the stored set of that id and name, in place of one there.
OSErr CopyFactoryDrumSet(int16_t id);
// The stored set `index` (from 1, in the file's order): its id and name;
// false when there is none.
bool DrumSetInfoByIndex(int32_t index, int16_t* id, StringPtr name);

// The instrument table ('DIDS' 128 in the preferences file): which stored
// set each instrument uses. An instrument is known by its key, the output
// kind byte followed by the identity of its port or plug-in.
struct DrumInstrumentKey {
  uint8_t bytes[kDrumInstrumentKeyBytes];
};
struct DrumInstrumentEntry {
  int16_t setId;
  DrumInstrumentKey key;
};
// The key of the current track's output instrument: its output's device
// type, a zero byte, its port (16 bits), then for a soft synth (device type
// 20) the unique id of the synth's plug-in, which names it in the next run
// of the program too (a port number does not: ports are numbered afresh).
// All zero without a current track.
DrumInstrumentKey GetCurrentInstrumentKey();

// A track's set from the stored set of that id (the first stored set when
// it is missing), with no rows; 0 with *err set when there is none or it
// is unreadable.
Handle LoadStoredDrumSet(int16_t id, OSErr* err);
// The stored set `index` (from 1, in the file's order) as a track's set,
// with its id in *id; 0 with *err set when there is none or it is
// unreadable.
Handle LoadDrumSetByIndex(int32_t index, int16_t* id, OSErr* err);
// Gives the track its set when it has none (from the stored set `id`),
// then a row to every pitch its notes use, in the order they appear; a new
// set has its rows sorted by pitch. Rows past the last there is room for
// are refused: *refused (when given) counts the pitches left without a row,
// for the caller to tell the user. With an instrument-table entry's index
// (not -1), that entry's key is brought up to the current instrument (a
// soft synth may sit on another port now) and the table written.
OSErr BuildTrackDrumSet(Track* track, int16_t id, int32_t* refused, int32_t entryIndex = -1);
// The set of the current track's instrument: the track gets the set the
// instrument table gives its instrument (the first stored set when none
// is given). A set of another id is replaced, the row settings carried to
// the rows of the same pitch; a track whose set is the instrument's keeps
// it. *refused as for BuildTrackDrumSet.
OSErr ApplyDrumNamesForOutput(Track* track, int32_t* refused);
// The id of the first stored set, in the file's order, that the instrument
// table gives the instrument (a soft synth's entries by its plug-in, any
// other's by its kind and port); 0 when none.
int16_t SelectDrumSetForInstrument(const DrumInstrumentKey& key);

// Saving under a name that exists asks whether to replace it; an answer
// given with "apply to all" holds for the rest of the operation.
enum class DrumSetConflict : uint8_t { kAsk, kReplaceAll, kCancelAll };
struct DrumSetReplaceAnswer {
  bool replace = false;
  bool applyToAll = false;
};
using AskReplaceDrumSet = DrumSetReplaceAnswer (*)(ConstStringPtr name);
// Stores the track's set as a new 'DSET' named `name` under a fresh id
// (*outId). When a set of that name exists, `ask` decides (unless *conflict
// already holds an answer for all): replace removes the old set, cancel
// saves nothing and returns kErrUserCanceled. The instrument (`key`, the
// current instrument's when null) uses the new set from then on: its
// instrument-table entry takes the id, or one is added (none for a key
// that names no instrument).
OSErr SaveDrumSet(Handle set, ConstStringPtr name, int16_t* outId, DrumSetConflict* conflict, AskReplaceDrumSet ask,
                  const DrumInstrumentKey* key = nullptr);
// Removes the stored set of that id and the instrument table's entries
// for it.
OSErr DeleteDrumSet(int16_t id);
// Writes the set's names (its name indexes and custom names) over its
// stored set, the 'DSET' of its id, whose name stays; kErrResNotFound when
// that set is gone.
OSErr RewriteStoredDrumSet(Handle set);

// The first entry of the set id `id` (when not 0) or of the key: a soft
// synth's entry by the key's second word, any other by its first (a word
// of 0 matches nothing). With `storeId` not 0 the entry found takes that
// set id and the table is written. The entry's index (*found filled), -1
// when none matches or there is no table; only whole entries are read.
int32_t FindDrumSetForOutput(int16_t id, const DrumInstrumentKey& key, int16_t storeId, DrumInstrumentEntry* found);
// Appends an entry for the instrument and writes the table (made when the
// preferences file has none).
OSErr AddDrumSetForOutput(int16_t id, const DrumInstrumentKey& key);
// The instrument uses the set from now on: its entry takes the id, or one
// is added; nothing for a key that names no instrument.
OSErr UseDrumSetForInstrument(int16_t id, const DrumInstrumentKey& key);
// The key of the instrument behind a port: its output kind and the port,
// and a soft synth's plug-in identity.
DrumInstrumentKey PortInstrumentKey(uint8_t kind, uint16_t port);
// The instrument's drum names as instrument-file lines: its set's name in
// brackets, then "pitch=name" for every named pitch, each ending in LF.
// Empty when the instrument has no entry or its set is gone.
std::string InstrumentDrumNoteNameLines(const DrumInstrumentKey& key);

// A set made from an instrument definition's note-name list (its names a
// string list of 128 names, item n naming pitch n): a name the master list
// holds takes its entry, any other becomes a custom name. Stored under the
// list's name, replacing a set of that name, and from then on the set of
// the list's own destination (its device type and port); a list of no
// destination gives the set to no instrument. kErrParam without the master
// list.
OSErr MakeDrumSetFromInstrument(const ProgramNameEntry& list);

// A set made from a plug-in's key names (each a key and its name): every
// key of 0..127 with a name gets that name as a custom name (an empty
// name, one beginning with '-', a key past 127 and a key named again are
// left out). When any name is left the set is stored under the plug-in's
// name, replacing a set of that name, and *outId is its id; otherwise
// nothing is stored and *outId is 0.
struct DrumKeyName {
  int32_t key;
  Str255 name;
};
OSErr MakeDrumSetFromKeyNames(ConstStringPtr pluginName, const std::vector<DrumKeyName>& names, int16_t* outId);
