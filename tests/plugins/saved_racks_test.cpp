// Racks saved with a song and read back, with the test plug-ins of the
// build folder: every rack comes back with each plug-in's identity, chunk,
// parameter values, bypass and host settings and the rack's own levels, and
// a second save writes the same file; a plug-in whose library is gone is
// asked about once, and the answer removes it or keeps the whole rack as
// stored; a damaged rack block is reported naming the file and kept as
// stored while the rest of the song opens; a block whose framing is broken
// refuses the document and leaves the file as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/pascal_string_lists.h"
#include "core/pascal_strings.h"
#include "core/ui_hooks.h"
#include "docs/document_open_finish.h"
#include "docs/rack_image.h"
#include "midi/files/outputs_file.h"
#include "midi/files/wiring.h"
#include "model/outputs_table_records.h"
#include "model/track_outputs_audio.h"
#include "model/audio_hooks.h"
#include "model/midi_hooks.h"
#include "model/device_types.h"
#include "model/program_name_lists.h"
#include "model/plugins_hooks.h"
#include "model/windows_hooks.h"
#include "model/undo_exchange.h"
#include "model/undo_menu.h"
#include "model/undo_wrappers.h"
#include "platform/bytes.h"
#include "plugins/plugin_chain.h"
#include "plugins/plugin_insert.h"
#include "plugins/plugin_editor_windows.h"
#include "plugins/plugin_instance.h"
#include "plugins/plugin_list.h"
#include "plugins/plugin_parameters.h"
#include "plugins/plugin_references.h"
#include "plugins/preset_files.h"
#include "plugins/preset_lists.h"
#include "plugins/saved_racks.h"
#include "plugins/synth_ports.h"
#include "plugins/wiring.h"
#include "tests/docs/document_test_song.h"
#include "tests/support/handle_bytes.h"
#include "tests/plugins/plugin_screen_recorder.h"
#include "tests/support/preferences_part.h"
#include "tests/test_plugins/tp_interface.h"

namespace {

constexpr float kDriverRate = 48000.0f;

// What the host keeps of one plug-in of a rack.
struct PluginState {
  int32_t id;
  std::vector<float> parameters;
  std::vector<uint8_t> chunk;
  uint8_t bypassed;
  uint8_t colour;
  int16_t kindFilter;
  int16_t channelMask;
  bool operator==(const PluginState& o) const {
    return id == o.id && parameters == o.parameters && chunk == o.chunk && bypassed == o.bypassed &&
           colour == o.colour && kindFilter == o.kindFilter && channelMask == o.channelMask;
  }
};

class SavedRacks : public DocumentSong {
 protected:
  void SetUp() override {
    DocumentSong::SetUp();
    BuildSong();
    savedRate_ = gAudioEngine.AudioDeviceSampleRate;
    gAudioEngine.AudioDeviceSampleRate = [] { return kDriverRate; };
    WireSynthPorts();
    WirePluginHost();
    ClearAskedPluginIds();
    folder_ = MakeTestFolder("saved_racks");
    params_ = List(TestBinaryDir() + "/tp_params.so");
    gain_ = List(TestBinaryDir() + "/tp_gain.so");
  }

  void TearDown() override {
    gAudioEngine.AudioDeviceSampleRate = savedRate_;
    DocumentSong::TearDown();
    ReadSynthPorts(0, kSynthPortRecordVersion);
    // Each test lists the plug-ins it names, and no other.
    DisposePluginList(gPluginCount);
    ClearAskedPluginIds();
  }

  static int32_t List(const std::string& path) {
    const std::string file = path.substr(path.rfind('/') + 1);
    EXPECT_EQ(AddPluginFile(nullptr, 0, -1, kPluginKindVst, 0, CStringToPascal(file.c_str()), path.c_str(), 0, 0.0),
              noErr);
    return gPluginCount - 1;
  }

  // The channel data of track `index` of section 0, made on demand.
  static Handle TrackRack(int32_t index) {
    SelectSectionByIndex(0);
    RelockCurrentSection();
    SetCurrentTrackIndex(index);
    int32_t target = 0, assignment = 0;
    return GetTargetChainForInsert(kInsertTargetTrack, -1, false, &target, &assignment);
  }

  static PluginInstance* Insert(int32_t track, int32_t listIndex) {
    const Handle data = TrackRack(track);
    EXPECT_EQ(InsertPluginIntoChannel(kInsertKeepPlayingNoWiring, 0.0f, data, listIndex, -1, kNotUndoable), noErr);
    PluginInstance* p = ChannelRackHead(data);
    while (p != nullptr && p->next != nullptr) p = p->next;
    return p;
  }

  static Handle TrackData(int32_t index) {
    SelectSectionByIndex(0);
    RelockCurrentSection();
    return GetTrackByIndex(index)->audioData;
  }

  static std::vector<PluginState> RackState(Handle data) {
    std::vector<PluginState> rack;
    for (PluginInstance* p = ChannelRackHead(data); p != nullptr; p = p->next) {
      PluginState s{p->effect != nullptr ? p->effect->uniqueID : 0, {}, {}, p->bypassed.load(), p->rackColour,
                    p->midiKindFilter, p->midiChannelMask};
      for (int32_t i = 0; i < p->parameters; ++i) s.parameters.push_back(GetParameterValue(p, i));
      void* chunk = nullptr;
      const int32_t size = GetPluginState(p, &chunk, true);
      if (size > 0) s.chunk.assign(static_cast<uint8_t*>(chunk), static_cast<uint8_t*>(chunk) + size);
      rack.push_back(s);
    }
    return rack;
  }

  static bool HoldsStoredRack(Handle data) {
    const AudioChannelData* channel = AudioChannelDataOf(data);
    return channel != nullptr && (channel->flags & kAudioDataSavedRack) != 0;
  }

  // The document form the writer gives the channel's live rack.
  static std::vector<uint8_t> RackForm(Handle data) {
    Handle form = 0;
    EXPECT_EQ(gPluginHost.SaveRackForDocument(data, &form), noErr);
    if (form == 0) return {};
    const std::vector<uint8_t> bytes = BytesOf(form);
    TbHandleDispose(form);
    return bytes;
  }

  static bool Holds(const std::vector<uint8_t>& file, const std::vector<uint8_t>& bytes) {
    return !bytes.empty() && std::search(file.begin(), file.end(), bytes.begin(), bytes.end()) != file.end();
  }

  // The host's questions answered No when `no`, their texts kept.
  void AnswerQuestions(bool no) {
    windows_.questions.clear();
    windows_.answerNo = no;
  }

  std::string Path(const std::string& name) const { return folder_ + "/" + name; }

  float (*savedRate_)() = nullptr;
  std::string folder_;
  PluginScreenRecorder windows_;
  int32_t params_ = -1, gain_ = -1;
};

TEST_F(SavedRacks, EveryRackWithItsPluginsComesBackAndIsWrittenAgainAsItWas) {
  PluginInstance* params = Insert(0, params_);
  ASSERT_NE(params, nullptr);
  for (int32_t i = 0; i < params->parameters; ++i) SetPluginParameter(params, i, float(i + 1) / 16.0f, ParameterSource::kWindow);
  params->rackColour = 4;
  params->midiKindFilter = 0x0F0F;
  PluginInstance* gain = Insert(0, gain_);
  ASSERT_NE(gain, nullptr);
  SetPluginParameter(gain, 0, 0.3f, ParameterSource::kWindow);
  SetPluginBypass(gain, true, 0);
  PluginInstance* head = ChannelRackHead(TrackData(0));
  head->dryGain = 128;
  head->floatToInt = 16384.0f;
  AccessPluginSlotTables(head, -2, 3, nullptr, true);
  ASSERT_NE(Insert(1, List(TestBinaryDir() + "/tp_synth.so")), nullptr);
  const std::vector<PluginState> track0 = RackState(TrackData(0));
  const std::vector<PluginState> track1 = RackState(TrackData(1));
  ASSERT_EQ(track0.size(), 2u);
  ASSERT_EQ(track1.size(), 1u);
  const std::vector<uint8_t> form0 = RackForm(TrackData(0));
  const std::vector<uint8_t> form1 = RackForm(TrackData(1));

  ASSERT_EQ(WriteTo(Path("first.bysq")), noErr);
  ReadFrom(Path("first.bysq"));
  ASSERT_EQ(gDocumentReadStatus, noErr);
  EXPECT_TRUE(RackState(TrackData(0)) == track0);
  EXPECT_TRUE(RackState(TrackData(1)) == track1);
  head = ChannelRackHead(TrackData(0));
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(head->dryGain, 128);
  EXPECT_EQ(head->floatToInt, 16384.0f);
  EXPECT_EQ(AccessPluginSlotTables(head, 0, 3, nullptr, false), -2);
  EXPECT_EQ(head->owner, TrackData(0));
  // The instrument's soft-synth port plays the instrument read back.
  const SynthPort* port = FindSynthPortByInstance(ChannelRackHead(TrackData(1)));
  ASSERT_NE(port, nullptr);
  EXPECT_EQ(port->instance, ChannelRackHead(TrackData(1)));

  // Written again, each rack is the block it was; a song read and written
  // once more is the same file.
  ASSERT_EQ(WriteTo(Path("second.bysq")), noErr);
  const std::vector<uint8_t> second = FileBytes(Path("second.bysq"));
  EXPECT_TRUE(Holds(second, form0));
  EXPECT_TRUE(Holds(second, form1));
  ReadFrom(Path("second.bysq"));
  ASSERT_EQ(WriteTo(Path("third.bysq")), noErr);
  EXPECT_TRUE(FileBytes(Path("third.bysq")) == second);
}

// Debian's plug-ins with changed parameters: ZamComp and Dragonfly Room
// Reverb in one track's rack, ZynAddSubFX in another's. Read back, each has
// the values it had and the same chunk (ZynAddSubFX keeps its whole state
// in one).
TEST_F(SavedRacks, DebiansPluginsKeepTheirParametersAndChunks) {
  const int32_t comp = List("/usr/lib/vst/ZamComp-vst.so");
  const int32_t reverb = List("/usr/lib/lxvst/DragonflyRoomReverb-vst.so");
  const int32_t synth = List("/usr/lib/vst/ZynAddSubFX.so");
  for (const auto& [track, listIndex] : {std::pair{0, comp}, std::pair{0, reverb}, std::pair{1, synth}}) {
    PluginInstance* p = Insert(track, listIndex);
    ASSERT_NE(p, nullptr);
    ASSERT_GT(p->parameters, 2);
    for (int32_t i = 0; i < 3; ++i) SetPluginParameter(p, i, 0.2f + 0.25f * float(i), ParameterSource::kWindow);
  }
  const std::vector<PluginState> track0 = RackState(TrackData(0));
  const std::vector<PluginState> track1 = RackState(TrackData(1));
  ASSERT_EQ(track1.size(), 1u);
  ASSERT_FALSE(track1[0].chunk.empty());

  ASSERT_EQ(WriteTo(Path("debian.bysq")), noErr);
  ReadFrom(Path("debian.bysq"));
  ASSERT_EQ(gDocumentReadStatus, noErr);
  const std::vector<PluginState> read0 = RackState(TrackData(0));
  const std::vector<PluginState> read1 = RackState(TrackData(1));
  ASSERT_EQ(read0.size(), 2u);
  ASSERT_EQ(read1.size(), 1u);
  for (size_t i = 0; i < read0.size(); ++i) {
    EXPECT_EQ(read0[i].id, track0[i].id);
    EXPECT_EQ(read0[i].parameters, track0[i].parameters);
    EXPECT_TRUE(read0[i].chunk == track0[i].chunk);
  }
  EXPECT_EQ(read1[0].parameters, track1[0].parameters);
  EXPECT_TRUE(read1[0].chunk == track1[0].chunk);
}

// Presets of Dragonfly Room Reverb and of ZynAddSubFX (which keeps its
// state as a chunk): a preset saved to a file, read into the plug-in's
// list and chosen there after its parameters moved on gives the plug-in
// back the state it was saved with; the song keeps that state.
TEST_F(SavedRacks, APresetChosenFromThePlugInsListIsKeptWithTheSong) {
  const char* const libraries[] = {"/usr/lib/lxvst/DragonflyRoomReverb-vst.so", "/usr/lib/vst/ZynAddSubFX.so"};
  for (const char* library : libraries)
    if (!std::filesystem::exists(library)) GTEST_SKIP() << library << " is not installed";
  std::vector<std::vector<PluginState>> saved;
  for (int32_t track = 0; track < 2; ++track) {
    SCOPED_TRACE(libraries[track]);
    PluginInstance* p = Insert(track, List(libraries[track]));
    ASSERT_NE(p, nullptr);
    ASSERT_GT(p->parameters, 2);
    for (int32_t i = 0; i < 3; ++i) SetPluginParameter(p, i, 0.2f + 0.25f * float(i), ParameterSource::kWindow);
    saved.push_back(RackState(TrackData(track)));
    PresetFileContents preset;
    ASSERT_EQ(CapturePluginPreset(p, false, "Kept", &preset), noErr);
    const std::string path = Path("Kept" + std::to_string(track) + ".fxp");
    ASSERT_EQ(WritePresetFile(path, preset), noErr);

    for (int32_t i = 0; i < 3; ++i) SetPluginParameter(p, i, 0.9f - 0.3f * float(i), ParameterSource::kWindow);
    EXPECT_FALSE(RackState(TrackData(track)) == saved.back());
    PresetReadContext context;
    context.path = path;
    context.uniqueId = uint32_t(p->effect->uniqueID);
    context.parameterCount = p->parameters;
    context.list = &p->secondPresetList;
    ASSERT_EQ(ReadPresetFile(&context, false), noErr) << context.problem;
    SetCurrentPreset(p, PresetListCount(p->presetList) + PresetListCount(p->secondPresetList) - 1);
    ASSERT_EQ(ApplyPresetEntry(p, false), noErr);
    EXPECT_TRUE(RackState(TrackData(track)) == saved.back()) << "the preset gives back what was saved";
  }

  ASSERT_EQ(WriteTo(Path("presets.bysq")), noErr);
  ReadFrom(Path("presets.bysq"));
  ASSERT_EQ(gDocumentReadStatus, noErr);
  for (int32_t track = 0; track < 2; ++track) EXPECT_TRUE(RackState(TrackData(track)) == saved[size_t(track)]) << track;
}

// A plug-in whose presets were mapped to program names (Map to presets)
// maps them again when its song is read: the port's program-name list
// holds the plug-in's programs, and the program it played stays chosen.
TEST_F(SavedRacks, MappedPresetsAreTheProgramNamesAgainWhenTheSongIsRead) {
  PluginInstance* gain = Insert(0, gain_);
  ASSERT_NE(gain, nullptr);
  gain->midiOptions |= kMidiOptionProgramToHost;
  SetProgram(gain, 1);
  gain->currentProgram = 1;
  FreeProgramNameList(&gProgramNameList, true);
  ASSERT_EQ(WriteTo(Path("mapped.bysq")), noErr);
  ReadFrom(Path("mapped.bysq"));
  ASSERT_EQ(gDocumentReadStatus, noErr);
  PluginInstance* read = ChannelRackHead(TrackData(0));
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(GetProgram(read), 1);
  std::vector<std::string> names;
  for (int32_t i = 0; i < ProgramEntryCount(gProgramNameList); ++i) {
    const ProgramNameEntry& entry = ProgramEntries(gProgramNameList)[i];
    if (entry.names == 0 || entry.originKind != kOriginSynthMade || entry.deviceType != kDeviceTypeSoftSynth) continue;
    for (int32_t p = 0; p < 3; ++p) {
      Str255 text{};
      GetPStringListItem(entry.names, text, p);
      names.push_back(StringFromPascal(text));
    }
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Unity", "Half", "Silent"}));
  FreeProgramNameList(&gProgramNameList, true);
}

// The library of an instrument played in two racks is gone when the song is
// read (and no other library of the list has its unique id): the question
// comes once, naming the library; "No" removes the instrument from both
// racks (the effect before it stays), "Yes" keeps both racks as stored, and
// the song written again holds them as they were.
TEST_F(SavedRacks, AMissingPluginIsAskedAboutOnceAndTheAnswerRemovesOrKeepsIt) {
  const std::string gone = Path("tp_gone.so");
  std::filesystem::copy_file(TestBinaryDir() + "/tp_synth.so", gone);
  const int32_t goneIndex = List(gone);
  ASSERT_NE(Insert(0, params_), nullptr);
  ASSERT_NE(Insert(0, goneIndex), nullptr);
  ASSERT_NE(Insert(1, goneIndex), nullptr);
  const std::vector<PluginState> track0 = RackState(TrackData(0));
  const std::vector<uint8_t> form0 = RackForm(TrackData(0));
  const std::vector<uint8_t> form1 = RackForm(TrackData(1));
  ASSERT_EQ(WriteTo(Path("song.bysq")), noErr);
  // Closed with the song, the library can go.
  ReadFrom(Path("song.bysq"));
  std::filesystem::remove(gone);

  for (const bool kept : {false, true}) {
    SCOPED_TRACE(kept ? "kept" : "removed");
    ClearAskedPluginIds();
    AnswerQuestions(!kept);
    ReadFrom(Path("song.bysq"));
    ASSERT_EQ(gDocumentReadStatus, noErr);
    const std::vector<std::string>& questions = windows_.questions;
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_NE(questions[0].find("Cannot load plugin 'tp_gone.so'"), std::string::npos) << questions[0];
    EXPECT_EQ(HoldsStoredRack(TrackData(0)), kept);
    EXPECT_EQ(HoldsStoredRack(TrackData(1)), kept);
    if (kept) {
      ASSERT_EQ(WriteTo(Path("again.bysq")), noErr);
      const std::vector<uint8_t> again = FileBytes(Path("again.bysq"));
      EXPECT_TRUE(Holds(again, form0));
      EXPECT_TRUE(Holds(again, form1));
    } else {
      const std::vector<PluginState> rack = RackState(TrackData(0));
      ASSERT_EQ(rack.size(), 1u);
      EXPECT_TRUE(rack[0] == track0[0]);
      EXPECT_EQ(ChannelRackHead(TrackData(1)), nullptr);
    }
  }
}

// A rack kept as stored (its plug-in is missing) stays with its live
// track through an undoable edit of the track, its Undo and its Redo: the
// step's copy holds no rack, so the exchange moves the stored one along.
TEST_F(SavedRacks, AStoredRackStaysWithTheLiveTrackThroughUndoAndRedo) {
  const std::string gone = Path("tp_gone.so");
  std::filesystem::copy_file(TestBinaryDir() + "/tp_synth.so", gone);
  ASSERT_NE(Insert(0, List(gone)), nullptr);
  const std::vector<uint8_t> form = RackForm(TrackData(0));
  ASSERT_EQ(WriteTo(Path("undo.bysq")), noErr);
  ReadFrom(Path("undo.bysq"));
  std::filesystem::remove(gone);
  AnswerQuestions(false);
  ReadFrom(Path("undo.bysq"));
  ASSERT_TRUE(HoldsStoredRack(TrackData(0)));
  const Handle stored = LoadField<Handle>(AudioChannelDataOf(TrackData(0)), kAudioDataRack);

  SelectSectionByIndex(0);
  RelockCurrentSection();
  SetCurrentTrackIndex(0);
  ASSERT_EQ(RunUndoableCurrentTrack([] {
              SetUndoKindInsert();
              Name(gCurrentTrack, "Edited");
            }),
            1);
  for (const auto& [what, step] : {std::pair{"undo", &UndoLastStep}, std::pair{"redo", &RedoNextStep}}) {
    SCOPED_TRACE(what);
    step();
    ASSERT_TRUE(HoldsStoredRack(TrackData(0)));
    EXPECT_EQ(LoadField<Handle>(AudioChannelDataOf(TrackData(0)), kAudioDataRack), stored);
  }
  ASSERT_EQ(WriteTo(Path("after undo.bysq")), noErr);
  EXPECT_TRUE(Holds(FileBytes(Path("after undo.bysq")), form));
}

// The parameter each plug-in's EFX lane last chose is kept with the song:
// a parameter of the plug-in, one of the rack's own, or none, in the
// record's lane word (a plug-in's parameter p stored as p + 1, big-endian,
// 0 for none, as songs written before it hold). A stored parameter the
// plug-in does not have reads back as none.
TEST_F(SavedRacks, TheParameterAnEffectsLaneChoseIsKeptWithTheSong) {
  PluginInstance* params = Insert(0, params_);
  ASSERT_NE(params, nullptr);
  ASSERT_GT(params->parameters, 2);
  PluginInstance* gain = Insert(0, gain_);
  ASSERT_NE(gain, nullptr);
  PluginInstance* alone = Insert(1, gain_);
  ASSERT_NE(alone, nullptr);
  params->laneParameter = 2;
  gain->laneParameter = int16_t(kParamWetGain);
  ASSERT_EQ(alone->laneParameter, kNoLaneParameter);
  const std::vector<uint8_t> form0 = RackForm(TrackData(0));
  const std::vector<uint8_t> form1 = RackForm(TrackData(1));
  // The form is the image's byte count, then the image.
  const size_t first = 4 + kRackHeaderSize;
  ASSERT_GT(form0.size(), first + kRecordFixedSize);
  const size_t second = first + kRecordFixedSize + 4 * size_t(ReadBE32(&form0[first + kRecordParameterCount])) +
                        ReadBE32(&form0[first + kRecordChunkSize]);
  ASSERT_GT(form0.size(), second + kRecordFixedSize);
  EXPECT_EQ(ReadBE32(&form0[first + kRecordLaneParameter]), 2u + 1u);
  EXPECT_EQ(int32_t(ReadBE32(&form0[second + kRecordLaneParameter])), kParamWetGain);
  ASSERT_GT(form1.size(), first + kRecordFixedSize);
  EXPECT_EQ(ReadBE32(&form1[first + kRecordLaneParameter]), 0u);

  ASSERT_EQ(WriteTo(Path("lanes.bysq")), noErr);
  ReadFrom(Path("lanes.bysq"));
  ASSERT_EQ(gDocumentReadStatus, noErr);
  const std::vector<int16_t> read0 = [] {
    std::vector<int16_t> lanes;
    for (PluginInstance* p = ChannelRackHead(TrackData(0)); p != nullptr; p = p->next) lanes.push_back(p->laneParameter);
    return lanes;
  }();
  EXPECT_EQ(read0, (std::vector<int16_t>{2, int16_t(kParamWetGain)}));
  ASSERT_NE(ChannelRackHead(TrackData(1)), nullptr);
  EXPECT_EQ(ChannelRackHead(TrackData(1))->laneParameter, kNoLaneParameter);

  // tp_gain has one parameter: a stored second one, or a rack parameter
  // below the rack's own, is not one it can show.
  for (const int32_t stored : {1 + 1, kParamInputScale - 1}) {
    SCOPED_TRACE(stored);
    std::vector<uint8_t> file = FileBytes(Path("lanes.bysq"));
    const auto at = std::search(file.begin(), file.end(), form1.begin(), form1.end());
    ASSERT_NE(at, file.end());
    WriteBE32(&*(at + std::ptrdiff_t(first + kRecordLaneParameter)), uint32_t(stored));
    PutFile(Path("strange lane.bysq"), file);
    ClearMessages();
    ReadFrom(Path("strange lane.bysq"));
    ASSERT_EQ(gDocumentReadStatus, noErr);
    ASSERT_NE(ChannelRackHead(TrackData(1)), nullptr);
    EXPECT_EQ(ChannelRackHead(TrackData(1))->laneParameter, kNoLaneParameter);
    EXPECT_FALSE(HoldsStoredRack(TrackData(1)));
  }
}

// An editor's window place is kept with the song: its corner, its far
// corner and whether it was open (its place among the open editors), big-
// endian in the plug-in's record; read back, the new instance's editor
// has that place, and written again the song holds the same racks. A
// record of an earlier song (0, 0 and not visible) gives no place; an
// open order no song can hold opens nothing.
TEST_F(SavedRacks, AnEditorsPlaceAndOpenStateTravelWithTheSong) {
  PluginInstance* gain = Insert(0, gain_);
  ASSERT_NE(gain, nullptr);
  PluginInstance* alone = Insert(1, gain_);
  ASSERT_NE(alone, nullptr);
  StoredEditorPlace place;
  place.x = 321;
  place.y = -45;
  place.openOrder = 2;
  SetStoredEditorPlace(gain, place);
  const std::vector<uint8_t> form0 = RackForm(TrackData(0));
  const std::vector<uint8_t> form1 = RackForm(TrackData(1));
  const size_t first = 4 + kRackHeaderSize;
  ASSERT_GT(form0.size(), first + kRecordFixedSize);
  EXPECT_EQ(int16_t(ReadBE16(&form0[first + kRecordEditorTopLeft])), -45);
  EXPECT_EQ(int16_t(ReadBE16(&form0[first + kRecordEditorTopLeft + 2])), 321);
  EXPECT_EQ(ReadBE16(&form0[first + kRecordEditorState]), 2);
  // The instance with no editor place: as every earlier song stored it.
  ASSERT_GT(form1.size(), first + kRecordFixedSize);
  EXPECT_EQ(ReadBE16(&form1[first + kRecordEditorTopLeft]), 0);
  EXPECT_EQ(ReadBE16(&form1[first + kRecordEditorTopLeft + 2]), 0);
  EXPECT_EQ(ReadBE16(&form1[first + kRecordEditorState]), 255);

  ASSERT_EQ(WriteTo(Path("editors.bysq")), noErr);
  ReadFrom(Path("editors.bysq"));
  ASSERT_EQ(gDocumentReadStatus, noErr);
  StoredEditorPlace read;
  ASSERT_TRUE(GetStoredEditorPlace(ChannelRackHead(TrackData(0)), &read));
  EXPECT_EQ(read.x, 321);
  EXPECT_EQ(read.y, -45);
  // Headless, nothing opens: the mark stays for the next save.
  EXPECT_EQ(read.openOrder, 2);
  EXPECT_FALSE(GetStoredEditorPlace(ChannelRackHead(TrackData(1)), &read));
  ASSERT_EQ(WriteTo(Path("editors again.bysq")), noErr);
  const std::vector<uint8_t> again = FileBytes(Path("editors again.bysq"));
  EXPECT_TRUE(Holds(again, form0));
  EXPECT_TRUE(Holds(again, form1));

  // A damaged open order: the place is taken, nothing is to open.
  std::vector<uint8_t> file = FileBytes(Path("editors.bysq"));
  const std::vector<uint8_t> stored(form0.begin() + std::ptrdiff_t(first), form0.begin() + std::ptrdiff_t(first + kRecordFixedSize));
  const auto at = std::search(file.begin(), file.end(), stored.begin(), stored.end());
  ASSERT_NE(at, file.end());
  WriteBE16(&*(at + kRecordEditorState), 300);
  PutFile(Path("strange editor.bysq"), file);
  ReadFrom(Path("strange editor.bysq"));
  ASSERT_EQ(gDocumentReadStatus, noErr);
  ASSERT_TRUE(GetStoredEditorPlace(ChannelRackHead(TrackData(0)), &read));
  EXPECT_EQ(read.x, 321);
  EXPECT_EQ(read.openOrder, 0);
}

// A rack block whose framing holds but whose image no rack can hold (more
// than 32 pins): the song opens, the report names the file, the other rack
// plays, and the damaged block is written again as it was read.
TEST_F(SavedRacks, ADamagedRackIsReportedNamingTheFileAndKeptAsStored) {
  ASSERT_NE(Insert(0, params_), nullptr);
  ASSERT_NE(Insert(1, gain_), nullptr);
  const std::vector<PluginState> track1 = RackState(TrackData(1));
  const std::vector<uint8_t> form = RackForm(TrackData(0));
  ASSERT_GT(form.size(), size_t(4 + kRackHeaderSize));
  ASSERT_EQ(WriteTo(Path("damaged.bysq")), noErr);
  std::vector<uint8_t> file = FileBytes(Path("damaged.bysq"));
  const auto at = std::search(file.begin(), file.end(), form.begin(), form.end());
  ASSERT_NE(at, file.end());
  at[4 + kRackPinCount] = 40;
  const std::vector<uint8_t> damaged(at, at + std::ptrdiff_t(form.size()));
  PutFile(Path("damaged.bysq"), file);

  ClearMessages();
  ReadFrom(Path("damaged.bysq"));
  ASSERT_EQ(gDocumentReadStatus, noErr);
  const std::string report = KeptReportText();
  EXPECT_NE(report.find("damaged.bysq"), std::string::npos) << report;
  EXPECT_NE(report.find("track"), std::string::npos) << report;
  EXPECT_TRUE(HoldsStoredRack(TrackData(0)));
  EXPECT_TRUE(RackState(TrackData(1)) == track1);
  ASSERT_EQ(WriteTo(Path("written.bysq")), noErr);
  EXPECT_TRUE(Holds(FileBytes(Path("written.bysq")), damaged));
}

// A record whose chunk reaches past its block: the document cannot be read
// past it, so the read is refused with the file named, and the file stays.
TEST_F(SavedRacks, ARackBlockWhoseFramingIsBrokenRefusesTheDocumentAndLeavesTheFile) {
  ASSERT_NE(Insert(0, params_), nullptr);
  const std::vector<uint8_t> form = RackForm(TrackData(0));
  ASSERT_EQ(WriteTo(Path("broken.bysq")), noErr);
  std::vector<uint8_t> file = FileBytes(Path("broken.bysq"));
  const auto at = std::search(file.begin(), file.end(), form.begin(), form.end());
  ASSERT_NE(at, file.end());
  WriteBE32(&at[4 + kRackHeaderSize + kRecordChunkSize], 0x00FFFFFF);
  PutFile(Path("broken.bysq"), file);

  ReadFrom(Path("broken.bysq"));
  EXPECT_EQ(gDocumentReadStatus, kErrRecordBadSize);
  const KeptReport& report = LastKeptReport();
  EXPECT_EQ(report.status, kErrRecordBadSize);
  ASSERT_TRUE(report.hasFile);
  EXPECT_EQ(SpecFileName(&report.file), "broken.bysq");
  EXPECT_TRUE(FileBytes(Path("broken.bysq")) == file);
}

// The outputs file keeps each output's rack in its stored form, as a song
// does: read back by Restore Outputs (or from the preferences at start-up),
// the rack must play again, with its plug-in's values, rather than stay
// stored and silent until the next document is opened.
TEST_F(SavedRacks, AnOutputsRackPlaysAgainWhenTheOutputsAreRestored) {
  UsePrivatePreferencesLocks();
  // The song's aux bus, where a reverb would sit.
  const int32_t row = gMainOutputCount;
  int32_t bus = -1, assignment = 0;
  const Handle data = GetTargetChainForInsert(kInsertTargetOutput, row, false, &bus, &assignment);
  ASSERT_NE(data, 0u);
  ASSERT_EQ(InsertPluginIntoChannel(kInsertKeepPlayingNoWiring, 0.0f, data, gain_, -1, kNotUndoable), noErr);
  SetPluginParameter(ChannelRackHead(data), 0, 0.3f, ParameterSource::kWindow);
  const std::vector<PluginState> rack = RackState(data);
  ASSERT_EQ(rack.size(), 1u);
  ASSERT_EQ(WriteOutputsFile(), noErr);

  ASSERT_EQ(ReadOutputsFile(true), noErr);
  const Handle read = GetOutputRecord(row)->audioData;
  EXPECT_TRUE(HoldsStoredRack(read));
  EXPECT_TRUE(FinishDocumentOpen());
  const Handle restored = GetOutputRecord(row)->audioData;
  EXPECT_FALSE(HoldsStoredRack(restored));
  EXPECT_TRUE(RackState(restored) == rack);
  // Nothing is left to finish: a second pass reports no work.
  EXPECT_FALSE(FinishDocumentOpen());
  ClosePreferencesResources();
  ReleaseOutputsAudioData();
}

// What the finishing step does around the restore, in its order: the
// progress window opens with "Finishing…", the racks play again, the tracks
// take their program names from their events, the Plug-Ins window's list is
// built again, the progress window closes and only then is the effects
// window fitted to its rack (a window fitted under the progress window
// would be disabled and drawn over). A song without stored racks shows
// nothing.
TEST_F(SavedRacks, FinishingAnOpenShowsItsProgressThenRefreshesProgramNamesAndFitsTheEffectsWindow) {
  UsePrivatePreferencesLocks();
  const int32_t row = gMainOutputCount;
  int32_t bus = -1, assignment = 0;
  const Handle data = GetTargetChainForInsert(kInsertTargetOutput, row, false, &bus, &assignment);
  ASSERT_NE(data, 0u);
  ASSERT_EQ(InsertPluginIntoChannel(kInsertKeepPlayingNoWiring, 0.0f, data, gain_, -1, kNotUndoable), noErr);
  ASSERT_EQ(WriteOutputsFile(), noErr);
  ASSERT_EQ(ReadOutputsFile(true), noErr);
  // Track 1 of section 0 starts on program 5 and shows no program yet.
  SelectSectionByIndex(0);
  RelockCurrentSection();
  SetCurrentTrackIndex(0);
  DisposeHandleAndClear(&gCurrentTrack->eventList);
  AttachList({Short(2, 5, 0xC0), Short(10, 7)});
  gCurrentTrack->listProgram = 255;

  static std::vector<std::string> steps;
  static void (*restore)(uint16_t);
  static void (*buildList)(int16_t, int16_t);
  steps.clear();
  restore = gPluginHost.RestoreSavedRacks;
  buildList = gPluginHost.BuildPluginList;
  const UserInterfaceHooks savedUi = gUserInterface;
  const PluginHostHooks savedHost = gPluginHost;
  const WindowsHooks savedWindows = gWindows;
  const PlayEngineHooks savedEngine = gPlayEngine;
  WireMidiFiles();
  gUserInterface.BeginProgressDefault = [](int16_t, int32_t, int64_t, int16_t) -> OSErr {
    steps.push_back("progress");
    return noErr;
  };
  gUserInterface.SetProgressText = [](ConstStringPtr text, bool mainLine) {
    steps.push_back(std::string(mainLine ? "text " : "second line ") + StringFromPascal(text));
  };
  gUserInterface.EndProgress = [] { steps.push_back("progress closed"); };
  gPluginHost.RestoreSavedRacks = [](uint16_t version) {
    steps.push_back("racks");
    restore(version);
  };
  gPluginHost.BuildPluginList = [](int16_t rebuild, int16_t keep) {
    steps.push_back("list " + std::to_string(rebuild) + " " + std::to_string(keep));
    buildList(rebuild, keep);
  };
  gWindows.FitEfxWindowToRack = [] { steps.push_back("effects fitted"); };

  EXPECT_TRUE(FinishDocumentOpen());
  const std::vector<std::string> expected = {"progress", "text Finishing\xE2\x80\xA6", "racks", "list 1 0",
                                             "progress closed", "effects fitted"};
  EXPECT_EQ(steps, expected);
  SelectSectionByIndex(0);
  RelockCurrentSection();
  SetCurrentTrackIndex(0);
  EXPECT_EQ(gCurrentTrack->listProgram, 5);
  EXPECT_FALSE(HoldsStoredRack(GetOutputRecord(row)->audioData));
  steps.clear();
  EXPECT_FALSE(FinishDocumentOpen());
  EXPECT_TRUE(steps.empty());

  gUserInterface = savedUi;
  gPluginHost = savedHost;
  gWindows = savedWindows;
  gPlayEngine = savedEngine;
  ClosePreferencesResources();
  ReleaseOutputsAudioData();
}

}  // namespace
