// The outputs file: a copy of the outputs table outside any song, beside
// the preferences file (its name is the preferences file's without the last
// character, followed by "outputs"), so that a user's output setup carries
// from one song to the next. Loading it into a song keeps every track's
// routing: the tracks' outputs are remembered by type, port and channel and
// pointed again at the matching output of the new table, which gains an
// output for every one it lacks.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/types.h"

constexpr uint32_t kOutputsFileMagic = FourCC("KSle");
constexpr uint32_t kOutputsFileVersion = 1;

// The spec of the outputs file; 0 when the preferences file has no name,
// else the length of that name.
int32_t MakeOutputsFileSpec(FileSpec* out);
// Writes the file whole through a fresh file moved over the old one, so a
// failed write leaves the previous file as it was; only the instance that
// owns the preferences writes. Drops the table's former place in the
// resource part ('BMID' 149). The status, also left in gFileError.
OSErr WriteOutputsFile();
// Loads the file's table into the song (undoable: as one step that keeps
// the locators). Every track and plug-in output stays on the output of its
// type, port and channel, which is added when the file lacks it. A missing
// file, or one of another magic or version, changes nothing but the master
// volume (127).
OSErr ReadOutputsFile(bool undoable);

// One output a track plays through, by identity.
struct OutputAssignment {
  uint8_t type;
  uint8_t port;
  uint8_t channel;
  uint8_t pad;
  int16_t portId;  // so that a recreated output keeps following its port
  int32_t track;   // the track's place in the walk of the song's tracks
  bool named;      // false: the entry named no output
};
using OutputAssignmentMap = std::vector<OutputAssignment>;

// Every track's outputs (tracks that use the outputs table), in walk order.
OSErr RememberOutputAssignments(OutputAssignmentMap* out);
// Points the same tracks at the main outputs with the remembered identity,
// adding a main output for each identity the table lacks. A track that no
// longer uses the table in between is left as it is.
OSErr ReapplyOutputAssignments(const OutputAssignmentMap& map);
// The Modify Outputs command, one undoable step that keeps the locators:
// deletes the main outputs marked for deletion and points every track that
// still uses the table at the output of its remembered identity.
void ApplyModifiedOutputs();
