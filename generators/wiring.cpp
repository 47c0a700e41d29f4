// Every slot the generators fill, by name.
#include "generators/wiring.h"

#include <vector>

#include "commands/transpose.h"
#include "generators/chord_names.h"
#include "generators/generator_block.h"
#include "generators/chord_scale_tables.h"
#include "generators/chord_symbols.h"
#include "generators/generator_engine.h"
#include "generators/scale_steps.h"
#include "midi/arpeggiator/arpeggiator_chords.h"
#include "midi/arpeggiator/arpeggiator_runs.h"
#include "model/generators_hooks.h"

void WireGenerators() {
  gArpeggiatorScales.LoadScaleIntervals = LoadScaleIntervals;
  // The arpeggiators recognise chords on the clock thread: the chord types
  // go down once, in the order naming tries them.
  std::vector<uint16_t> chordMasks;
  for (const ChordNameEntry& entry : BuildChordNameTable()) chordMasks.push_back(entry.mask);
  PublishArpChordTypes(chordMasks.data(), int32_t(chordMasks.size()));
  gGenerators.KeyFromKeySignature = KeyFromKeySignature;
  gGenerators.ParseChordName = ParseChordName;
  gGenerators.ScaleOfChord = ScaleOfChord;
  gGenerators.ResetTrackGenerator = ResetTrackGenerator;
  gGenerators.FindGeneratorPartIndex = FindGeneratorPartIndex;
  gGenerators.ConfirmGeneratorTrackChange = ConfirmGeneratorTrackChange;
  gGenerators.ChordNumberOfScale = ChordNumberOfScale;
  gGenerators.BuildGeneratorBlock = BuildGeneratorBlock;
  gGenerators.TakeGeneratorBlock = TakeGeneratorBlock;
  gGenerators.IsDefaultScaleInUse = IsDefaultScaleInUse;
  // The program offers no option that marks a song's chord markers as
  // already upgraded: the markers of an older file are always brought up to
  // date when it is read.
  gGenerators.IsChordUpgradeOptionSet = [] { return false; };
  // The transpose's scale popups list the scale chooser's tables.
  gTransposeScales.ScaleCount = ScaleChooserRowCount;
  gTransposeScales.ScaleName = ScaleChooserRowName;
  gTransposeScales.ScaleIdAt = ScaleChooserRowId;
  gTransposeScales.ScaleOfId = ScaleDegreesOfId;
}
