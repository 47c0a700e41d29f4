// The user-interface thread is each ring's one reader: reading to the end
// empties it while the input threads go on writing behind.
#include "editors/midi_input_drain.h"

#include "midi/input/input_queues.h"

void DrainAllMidiInputs() {
  for (MidiInputQueue* queue = gMidiInputList; queue != nullptr; queue = queue->next)
    while (ReadInputQueue(queue) != nullptr) {
    }
}
