// The generator's arpeggiators: chords of a part played as arpeggios or
// phrases. User-interface thread.
#pragma once
#include <cstdint>

// kind 0 Arpeggiator1, 1 Arpeggiator2, 2 Phrase Arpeggiator; true when it
// produced notes.
bool ArpeggiateChords(int32_t kind);
constexpr int32_t kArpeggiatorOne = 0;
constexpr int32_t kArpeggiatorTwo = 1;
constexpr int32_t kPhraseArpeggiator = 2;

// n velocities between low and high following a contour: from the
// template's velocity, steps of up to a quarter of the range in one
// direction, turning at a bound; the last becomes the template's.
void BuildVelocityContour(uint8_t* pattern, int32_t n, int32_t low, int32_t high);
