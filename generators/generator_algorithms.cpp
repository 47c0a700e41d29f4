// The generator's algorithm table, in the order of their names in the
// generator window (their bits in the settings' enabled set).
#include "generators/generator_arpeggiators.h"
#include "generators/generator_engine.h"
#include "generators/generator_patterns.h"
#include "generators/generator_transforms.h"

namespace {

bool ArpeggiatorOne() { return ArpeggiateChords(kArpeggiatorOne); }
bool ArpeggiatorTwo() { return ArpeggiateChords(kArpeggiatorTwo); }
bool PhraseArpeggiator() { return ArpeggiateChords(kPhraseArpeggiator); }
// The two last entries have nothing to do: the reserved one, and the lead
// generator, whose settings are kept but which plays nothing.
bool NothingToGenerate() { return false; }

}  // namespace

const GeneratorAlgorithmEntry kGeneratorAlgorithms[kAlgorithmCount] = {
    {"Arpeggiator1", ArpeggiatorOne},
    {"Arpeggiator2", ArpeggiatorTwo},
    {"Phrase Arpeggiator", PhraseArpeggiator},
    {"Split and Quantize", SplitAndQuantize},
    {"Split", SplitHalves},
    {"TwoThirdSplit", SplitTwoThirds},
    {"Quantize", RandomQuantize},
    {"Duration", RandomDuration},
    {"Trill", TrillChords},
    {"Flam", FlamChords},
    {"Delete", DeleteRandomNotes},
    {"Delete 16ths", DeleteRandomSixteenths},
    {"Shift", ShiftRandomNotes},
    {"Pat 8ths", PatternEighths},
    {"Pat 16ths", PatternSixteenths},
    {"Pat Trips", PatternTriplets},
    {"Pat Swing", PatternSwing},
    {"Vel Only Pat", PatternVelocityOnly},
    {"User Pat", PatternUser},
    {"Reserved", NothingToGenerate},
    {"Lead Generator", NothingToGenerate},
};
