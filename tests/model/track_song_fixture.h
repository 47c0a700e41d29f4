// A one-section song for the selection, locator, output and marker tests:
// the section fixture's tracks at 384 clocks per quarter, 30 frames per
// second and 120.0 BPM, with a conductor list and an empty marker list, no
// outputs table. Helpers give a track audio data or an outputs table.
#pragma once
#include <gtest/gtest.h>

#include <cstring>

#include "core/memory_helpers.h"
#include "model/conductor_list.h"
#include "model/current_state.h"
#include "model/document_header.h"
#include "model/markers_list.h"
#include "model/outputs_table_records.h"
#include "model/resolution.h"
#include "model/selection.h"
#include "model/selection_range.h"
#include "model/tempo_table.h"
#include "model/time_code.h"
#include "model/track_outputs_audio.h"
#include "platform/bytes.h"
#include "platform/memory.h"
#include "tests/model/section_fixture.h"

class TrackSong : public SectionFixture {
 protected:
  void MakeSong(int32_t tracks) {
    gDocClocksPerQuarter = 384;
    gSmpteFormat = 3;
    gTempoScale = kTempoScaleUnity;
    gTimecodeOffset = 0;
    gConductorState = ConductorState{};
    gConductorState.tempo = 1200;
    InitTimeBase();
    MakeSection(tracks);
    gCurrentSection->defaultTempo = 1200;
    gCurrentSection->sectionLength = 3841;
    gCurrentTrackNumber = 0;
    ASSERT_EQ(CreateConductorList(), noErr);
    gCurrentSection->markerList = NewMarkerList();
    ASSERT_NE(gCurrentSection->markerList, 0u);
    gTrackSelection = TrackSelection{};
    gDocumentDirty = 0;
    gSelectionStartTick = 1;
    gSelectionEndTick = 1;
    gSelectionStartSample = 0;
    gSelectionEndSample = 0;
    gSelectionSampleRate = 0.0f;
  }

  void TearDown() override {
    if (gSectionHandles != nullptr && gSectionHandles[0] != 0) {
      SelectSectionByIndex(0);
      RelockCurrentSection();
      for (int32_t i = 0; i < gCurrentSection->trackCount; ++i) {
        SetCurrentTrackIndex(i);
        ReleaseTrackAudioData();
      }
      DisposeHandleAndClear(&gCurrentSection->conductorList);
      DisposeHandleAndClear(&gCurrentSection->markerList);
    }
    DisposeHandleAndClear(&gOutputsHandle);
    TakeOutputsPointer();
    SectionFixture::TearDown();
  }

  Track* TrackAt(int32_t index) { return GetTrackByIndex(index); }

  // Gives track `index` audio data at the rate in its first slot.
  void GiveAudioData(int32_t index, float rate) {
    const Handle data = TbHandleNewZeroed(kAudioDataSize);
    ASSERT_NE(data, 0u);
    StoreField<float>(TbHandleDeref(data), kAudioDataSampleRate, rate);
    TrackAt(index)->audioData = data;
  }

  // An outputs table of `main` main outputs, then `aux` aux busses and the
  // master; main output i sends on channel i of slot 0 and gets program i.
  void MakeOutputs(int32_t main, int32_t aux) {
    const int32_t records = main + aux + 1;
    gOutputsHandle = TbHandleNewZeroed(records * kOutputChannelSize);
    ASSERT_NE(gOutputsHandle, 0u);
    auto* records_ = static_cast<OutputChannel*>(TbHandleDeref(gOutputsHandle));
    for (int32_t i = 0; i < records; ++i) {
      records_[i].volume = 127;
      records_[i].startProgram = kNoProgram;
      if (i >= main && i < main + aux) records_[i].flags = kOutputAuxBuss;
    }
    for (int32_t i = 0; i < main; ++i) {
      records_[i].slotChannel[0] = uint8_t(i);
      records_[i].startProgram = uint8_t(i);
    }
    TakeOutputsPointer();
  }

  // Track `index` plays through the table: slot 0 on output `output`.
  Track* OnOutput(int32_t index, int32_t output) {
    Track* t = TrackAt(index);
    t->playFlags |= kTrackMultiOutput;
    t->outputCount = 1;
    t->outputs[0] = uint16_t(output << 8);
    return t;
  }
};
