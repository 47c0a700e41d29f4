// Every slot the generators fill, by name.
#include "generators/wiring.h"

#include "generators/chord_scale_tables.h"
#include "generators/chord_symbols.h"
#include "generators/generator_engine.h"
#include "midi/arpeggiator/arpeggiator_runs.h"
#include "model/generators_hooks.h"

void WireGenerators() {
  gArpeggiatorScales.LoadScaleIntervals = LoadScaleIntervals;
  gGenerators.KeyFromKeySignature = KeyFromKeySignature;
  gGenerators.ParseChordName = ParseChordName;
  gGenerators.ScaleOfChord = ScaleOfChord;
  gGenerators.ResetTrackGenerator = ResetTrackGenerator;
  gGenerators.ChordNumberOfScale = ChordNumberOfScale;
}
