// STAND-IN(input): the engine side of recording commits captured blocks to
// the take. Until it lands a block only moves the input's peaks and write
// pointer, so that a driver's capture can be read back where it wrote.
#include <algorithm>

#include "audio/input_capture.h"
#include "audiofiles/record_files.h"

void CommitCapturedInput(AudioInputRecord* input, int32_t bytes, int32_t, int16_t peakLeft, int16_t peakRight) {
  input->peakLeft = input->peaksHeld != 0 ? std::max(input->peakLeft, peakLeft) : peakLeft;
  input->peakRight = input->peaksHeld != 0 ? std::max(input->peakRight, peakRight) : peakRight;
  input->peaksHeld = 1;
  if (input->writePointer != nullptr) input->writePointer += bytes;
}
