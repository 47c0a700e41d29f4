// The audio recording list is empty until audio recording exists.
#include "audio/audio_record_list.h"

void MarkAudioRecordPunchIn() {}
