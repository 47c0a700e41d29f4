// STAND-IN(input): the engine side of recording commits captured blocks to
// the take. Until it lands a block only moves the input's peaks and write
// pointer, so that a driver's capture can be read back where it wrote.
#include <algorithm>

#include "audio/input_capture.h"
#include "audiofiles/record_files.h"

void CommitCapturedInput(AudioInputRecord* input, int32_t bytes, int32_t, int32_t peakLeft, int32_t peakRight) {
  input->peakLeft = int16_t(input->peaksHeld != 0 ? std::max<int32_t>(input->peakLeft, peakLeft) : peakLeft);
  input->peakRight = int16_t(input->peaksHeld != 0 ? std::max<int32_t>(input->peakRight, peakRight) : peakRight);
  input->peaksHeld = 1;
  if (input->writePointer != nullptr) input->writePointer += bytes;
}
