// Pictures of the Graphic Editor with the demo song's piano track in a
// notes pane over a controller pane (its expression, swelling every bar), in each factory scheme applied as the
// scheme menu applies it, and of its header band alone with the position
// readout showing the piano's first note, written as PNG files by the real
// program run headless. KESTEL_PICTURES_DIR names a folder to keep them in (the
// README's pictures in screenshots/ are made so).
#include <cairo.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/frame_window.h"
#include "app/program_shell.h"
#include "app/service_pass.h"
#include "editors/editor_pane_layout.h"
#include "editors/editor_panes.h"
#include "editors/editor_status_text.h"
#include "editors/editor_zoom.h"
#include "editors/lane_kind_switching.h"
#include "editors/lane_kinds.h"
#include "editors/position_readout.h"
#include "model/current_state.h"
#include "model/document_header.h"
#include "model/event_list.h"
#include "model/midi_bytes.h"
#include "model/track_event.h"
#include "platform/draw/picture.h"
#include "platform/draw/surface.h"
#include "platform/draw/text.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/paint.h"
#include "platform/win/manager/win_messages.h"
#include "platform/win/manager/window.h"
#include "tests/support/forked_child.h"
#include "tests/support/program_runs.h"
#include "tests/support/test_env.h"
#include "ui/colour_schemes.h"
#include "ui/editor_slot_state.h"
#include "ui/window_records.h"

namespace {

constexpr int16_t kSchemes[] = {kSchemeLowTech, kSchemeTweed, kSchemeGolden};
constexpr int kChildTimeoutMs = 120000;
constexpr int32_t kEditorWidth = 960, kEditorHeight = 460;
// Three quarters of a bar a hundred pixels: the demo's four bars fill the
// window.
constexpr int16_t kZoomLevel = 3;

constexpr const char* kBandPictureName = "/editor-header-band.png";

std::vector<std::string> PictureNames() {
  std::vector<std::string> names;
  for (int16_t scheme : kSchemes) names.push_back("/editor-" + std::to_string(scheme) + ".png");
  names.push_back(kBandPictureName);
  return names;
}

std::string gFolder;
bool gTaken = false, gWritten = true;
// What the status box said while the pictures were taken.
std::string gStatusText;
bool gHeadersLaidOut = true;
// Right of a pane header's zoom and close boxes.
constexpr int32_t kFirstHeaderFieldLeft = 30;

// The piano's expression swells over every bar, for the controller pane to
// show: a value an eighth note, rising from soft to loud through the bar.
constexpr uint8_t kExpressionController = 11;
constexpr int32_t kSwellSteps = 8, kSwellsPerSong = 4;
constexpr uint8_t kSoftest = 40, kSwellStep = 11;

bool AddExpressionSwells(uint8_t track) {
  SelectTrackNumber(track);
  if (gCurrentTrack == nullptr || gCurrentSection == nullptr) return false;
  if (gCurrentTrack->eventList == 0 && CreateTrackEventList() != noErr) return false;
  const int32_t steps = kSwellSteps * kSwellsPerSong;
  for (int32_t i = 0; i < steps; ++i) {
    const int32_t tick = 1 + int32_t(int64_t(gCurrentSection->sectionLength) * i / steps);
    const uint8_t value = uint8_t(kSoftest + (i % kSwellSteps) * kSwellStep);
    if (InsertShortEvent(tick, kEventKindController, gCurrentTrack->channel, kExpressionController, value) != noErr) {
      return false;
    }
  }
  return true;
}

// The first note of the current track, or false when it has none.
bool FirstNote(NoteEvent* found) {
  if (gCurrentTrack == nullptr || gCurrentTrack->eventList == 0) return false;
  const EventBlock block = EventBlockOf(gCurrentTrack->eventList);
  if (block.start == nullptr) return false;
  for (auto* e = reinterpret_cast<TrackEvent*>(block.start); EventHeadInBlock(e, block.end) && e->time != 0;) {
    const int32_t length = CheckedEventLength(e, block.end);
    if (length <= 0) return false;
    if ((e->status & kStatusKindMask) == kEventKindNote) {
      *found = *reinterpret_cast<const NoteEvent*>(e);
      return true;
    }
    e = EventAfter(e, length);
  }
  return false;
}

// Whether the readout's texts were drawn inside the band.
bool gReadoutDrawn = true;

void Paint() {
  MSG message;
  while (PeekMessage(&message, 0, 0, 0, PM_REMOVE | PM_QS_PAINT)) DispatchMessage(&message);
}

// The header band in the first scheme, cut from the editor's client area,
// with the readout showing the piano's first note as a press on it shows
// it: its start, pitch and length.
void WriteHeaderBand() {
  gColorSchemeId = kSchemes[0];
  ApplyColorSchemeById(true, false);
  LayoutEditorLanes();
  NoteEvent note{};
  if (!FirstNote(&note)) {
    gWritten = false;
    return;
  }
  const int32_t start = note.time;
  DrawReadoutField(start, note.pitch, start + note.duration, kReadoutNoValue, false, kReadoutKeepStart);
  InvalidateRect(gGraphicEditorWindow->window, nullptr, false);
  DrawTextJournalClear();
  Paint();
  // The readout's texts are drawn, inside the band.
  for (const std::string* shown : {&gEditorReadout.pitch, &gEditorReadout.value, &gEditorReadout.time}) {
    bool inBand = false;
    for (const DrawTextRecord& text : DrawTextJournalRead())
      if (text.text == *shown && text.rect.bottom <= gEditorHeaderHeight) inBand = true;
    if (shown->empty() || !inBand) gReadoutDrawn = false;
  }
  DrawSurface* client = WinGetSurface(gGraphicEditorWindow->window);
  DrawSurface* band = client == nullptr ? nullptr : DrawSurfaceNew(DrawSurfaceWidth(client), gEditorHeaderHeight);
  if (band == nullptr) {
    gWritten = false;
    return;
  }
  cairo_t* cr = cairo_create(DrawSurfaceCairo(band));
  cairo_set_source_surface(cr, DrawSurfaceCairo(client), 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  gWritten = DrawSurfaceWritePng(band, (gFolder + kBandPictureName).c_str()) && gWritten;
  DrawSurfaceFree(band);
}

void TakePictures() {
  if (gTaken || gCurrentSection == nullptr || gGraphicEditorWindow == nullptr ||
      !IsWindowVisible(gGraphicEditorWindow->window) || gEditorTrackSlotCount != 1) {
    return;
  }
  gTaken = true;
  MoveWindow(gGraphicEditorWindow->window, 0, 0, kEditorWidth, kEditorHeight, true);
  // A controller pane of the same track below the notes, a third high.
  const int16_t notes = 0;
  ToggleSlotZoom(notes);
  ToggleSlotZoom(notes);
  if (!AddExpressionSwells(EditorSlotAt(notes)->trackNumber)) gWritten = false;
  if (!AddPane(int16_t(EditorSlotRect(notes).bottom - 1), EditorSlotAt(notes)->trackNumber, false)) gWritten = false;
  SetGraphicEditorLaneKind(kLaneController);
  EditorSlotAt(1)->laneTop = int16_t(gEditorPanesEnd - (gEditorPanesEnd - EditorSlotAt(notes)->laneTop) / 3);
  LayoutEditorLanes();
  ZoomEditorToLevel(kZoomLevel);
  for (int16_t scheme : kSchemes) {
    gColorSchemeId = scheme;
    ApplyColorSchemeById(true, false);
    LayoutEditorLanes();
    InvalidateRect(gGraphicEditorWindow->window, nullptr, false);
    DrawTextJournalClear();
    Paint();
    // Each pane header names its track in its own field, not over the
    // zoom and close boxes at the header's left.
    int32_t names = 0;
    for (const DrawTextRecord& text : DrawTextJournalRead())
      if (text.text.find("Piano") != std::string::npos && text.rect.left >= kFirstHeaderFieldLeft) ++names;
    if (names < 2) gHeadersLaidOut = false;
    WinSurfaceChanged(gGraphicEditorWindow->window, nullptr);
    const std::string name = gFolder + "/editor-" + std::to_string(scheme) + ".png";
    gWritten = WinWritePng(gGraphicEditorWindow->window, name.c_str()) && gWritten;
  }
  WriteHeaderBand();
  gStatusText = FormatStatusText(CurrentWarningFlags());
  gDocumentDirty = 0;
  PostMessage(gFrameWindow, WM_COMMAND, kCommandQuit, 0);
}

[[noreturn]] void RunProgram(const std::string& folder, int report) {
  gFolder = folder;
  setenv("KESTEL_HOME", (folder + "/home").c_str(), 1);
  // The click is on the Metronome plug-in: the program's own, built beside
  // the test, found in the plug-in folder as an installed copy is, so that
  // the status box shows no warning of a missing click.
  const std::string plugins = folder + "/vst";
  std::filesystem::create_directories(plugins);
  WriteFileBytes(plugins + "/Metronome.so", ReadFileBytes(TestBinaryDir() + "/Metronome.so"));
  setenv("VST_PATH", plugins.c_str(), 1);
  const std::string script = folder + "/pictures.ks";
  std::ofstream steps(script);
  steps << "open " << DemoSongPath() << "\nwait document demo.bysq\neditor open 1\nwait passes 2\n"
        << "wait ms 60000\nfail \"the pictures were not taken\"\n";
  steps.close();
  AddFrameTickTask(TakePictures);
  ProgramArguments arguments;
  arguments.headless = true;
  arguments.script = script;
  const int status = AppWinMain(arguments);
  // The pictures show the status of a program that found its click.
  char result = gTaken && gWritten && status == 0 ? (gStatusText == "All Systems Go" ? (gHeadersLaidOut ? 'y' : 'h') : 's') : 'n';
  if (result == 'y' && !gReadoutDrawn) result = 'r';
  _exit(write(report, &result, 1) == 1 ? 0 : 1);
}

TEST(EditorPictures, TheEditorShowsThePianoTrackAndAControllerLaneInEachScheme) {
  const std::string folder = MakeTestFolder("editor_pictures");
  std::filesystem::create_directories(folder + "/home");
  char result = 'n';
  ASSERT_TRUE(RunForkedChild(&result, 1, kChildTimeoutMs, [&](int out) { RunProgram(folder, out); }));
  ASSERT_NE(result, 'n');
  ASSERT_NE(result, 'h') << "the pane headers' fields are not laid out";
  ASSERT_NE(result, 'r') << "the readout's pitch, length and position are not drawn in the header band";
  ASSERT_EQ(result, 'y') << "the status box shows a warning";
  const char* keep = std::getenv("KESTEL_PICTURES_DIR");
  const std::vector<std::string> names = PictureNames();
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string bytes = ReadFileBytes(folder + names[i]);
    EXPECT_EQ(bytes.compare(0, 4, "\x89PNG"), 0) << names[i];
    if (i > 0) EXPECT_NE(bytes, ReadFileBytes(folder + names[i - 1])) << "the schemes differ: " << names[i];
    if (keep != nullptr) WriteFileBytes(std::string(keep) + names[i], bytes);
  }
}

}  // namespace
