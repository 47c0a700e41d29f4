// The step grid. A click on a cell offers its row's values; the value
// chosen goes to the clicked step, or to every step of the page with Shift
// held or a click left of the first step, written under the engine lock
// while the clock thread may be playing the page.
#include "windows/keyboard_step_grid.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "core/engine_lock.h"
#include "core/note_names.h"
#include "generators/arpeggiator_panel.h"
#include "midi/arpeggiator/arpeggiator_engine.h"
#include "midi/arpeggiator/arpeggiator_record.h"
#include "midi/arpeggiator/arpeggiator_runs.h"
#include "model/document_header.h"
#include "platform/win/dialogs/dialog.h"
#include "platform/win/gdi/gdi.h"
#include "platform/win/manager/input.h"
#include "platform/win/manager/menu.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/paint.h"
#include "platform/win/manager/win_keys.h"
#include "platform/win/manager/win_messages.h"
#include "platform/win/manager/window.h"
#include "platform/win/manager/window_ports.h"
#include "ui/numeric_entry.h"
#include "ui/window_records.h"
#include "windows/keyboard_notes.h"
#include "windows/keyboard_step_dialogs.h"

namespace {

constexpr int32_t kGridSemitones = 12;
// The chromatic degrees: the degree number a semitone above the root is
// shown as, and whether it lies between two notes of the major scale (a
// leading "b").
constexpr int32_t kSemitoneDegree[kGridSemitones] = {1, 2, 2, 3, 3, 4, 5, 5, 6, 6, 7, 7};
constexpr bool kSemitoneFlat[kGridSemitones] = {false, true, false, true, false, false,
                                                true,  false, true, false, true, false};
constexpr int32_t kDegreesPerOctave = 7;
// The pitch popup reaches two octaves either way.
constexpr int32_t kPitchPopupOctaves = 2;
// The velocity popup's values besides "Key".
constexpr int16_t kVelocityChoices[] = {127, 112, 96, 80, 64, 48, 32, 16};
// The duration codes' names in the popup (the numbers between are plain).
constexpr int32_t kDurationCodes = kStepLegato + 1;
// The tone popup: the selections, then the masks it offers with selection
// "by mask", then the orders of the chord tones.
const char* const kToneSelectionNames[] = {"Normal", "Chord", "Low Note", "High Note",
                                           "Random", "Random (No Chords)", "Inversions..."};
const char* const kToneSelectionLabels[] = {"", "Ch", "Lo", "Hi", "Rn", "R1", "Inv"};
static_assert(std::size(kToneSelectionNames) == kToneMask && std::size(kToneSelectionLabels) == kToneMask);
const char* const kToneOrderNames[] = {"As Played", "As Played (Fill)", "Up", "Up + Down"};
constexpr int32_t kToneCount = 12;
// The velocity popup's entries after the values.
enum VelocityEntry : int32_t { kSetVelocitySteps = 1000, kVelocityModeBase = 1100 };
constexpr int32_t kToneOrderBase = 1000;
// The entries that open a dialog or a typed number.
enum GridDialogEntry : int32_t {
  kPitchRevolutions = 2000,
  kPitchFixed = 2001,
  kVelocityOther = 2002,
  kToneOptions = 2003,
};
// A typed velocity or note number: 0 (the key's velocity) to 127, three
// digits at most.
constexpr int32_t kTypedHighest = 127;
// The note a step's typed pitch starts from when it had none: middle C.
constexpr int16_t kFirstFixedNote = 60;
constexpr int16_t kTypedDigits = 3;
constexpr int32_t kNoChoice = -1;

constexpr COLORREF kCellShade[2] = {RGB(0xFF, 0xFF, 0xFF), RGB(0xE4, 0xEC, 0xF4)};
constexpr COLORREF kUnusedShade = RGB(0xC8, 0xC8, 0xC8);
constexpr COLORREF kPlayingShade = RGB(0xFF, 0xE0, 0x90);
constexpr COLORREF kCellEdge = RGB(0x90, 0x90, 0x90);
constexpr COLORREF kCellText = RGB(0x00, 0x00, 0x00);
constexpr COLORREF kRestText = RGB(0x90, 0x90, 0x90);
// Cells shade in groups of four steps, the beats of a bar of 16ths.
constexpr int32_t kShadeGroup = 4;
constexpr int32_t kGridFontHeight = 11;
// Room kept right of the grid when the window widens for it.
constexpr int32_t kGridRightMargin = 8;

WNDPROC gGridProc = nullptr;
uint16_t gDrawnPlaying = kArpNotPlaying;
int32_t gTemplateClientWidth = 0;

HWND GridDialog() { return gKeyboardWindow != nullptr ? gKeyboardWindow->window : 0; }

uint8_t* GridPage(Arpeggiator* record) { return ArpPage(record, record->bytes[kArpCurrentPageAt]); }

int32_t GridStepCount(const uint8_t* page) {
  return std::clamp<int32_t>(page[kPageStepCountAt], 1, kArpStepCount);
}

int32_t FloorDiv(int32_t a, int32_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

std::string NoteNameText(int32_t note) {
  Str255 name = {};
  FormatNoteName(name, int16_t(std::clamp(note, 0, 127)), 0);
  return std::string(reinterpret_cast<const char*>(name + 1), name[0]);
}

std::string ToneLabel(const uint8_t* step) {
  const uint8_t selection = step[kStepSelectionAt];
  if (selection < kToneMask) return kToneSelectionLabels[selection];
  std::string label;
  const int32_t mask = uint16_t(StepWord(step, kStepTonesAt));
  for (int32_t tone = 0; tone < kToneCount; ++tone) {
    if ((mask & (1 << tone)) == 0) continue;
    if (!label.empty()) label += "+";
    label += std::to_string(tone + 1);
  }
  return label;
}

std::string DurationName(int32_t code) {
  switch (code) {
    case kStepDurationFull: return "No Change";
    case 1: return "1 - Less Duration";
    case kStepDurationLongest: return "20 - More Duration";
    case kStepRest: return "Rest";
    case kStepTie: return "Tie";
    case kStepLegato: return "Legato";
    default: return std::to_string(code);
  }
}

// A popup of entries at a screen point: the command chosen, kNoChoice for
// none.
struct GridEntry {
  std::string text;
  int32_t command;  // 0: a separator
  bool marked;
};

int32_t ChooseGridEntry(HWND grid, POINT at, const std::vector<GridEntry>& entries) {
  const HMENU menu = CreatePopupMenu();
  for (const GridEntry& entry : entries) {
    if (entry.command == 0) {
      AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
    } else {
      AppendMenu(menu, MF_STRING | (entry.marked ? MF_CHECKED : 0), UINT(entry.command), entry.text.c_str());
    }
  }
  ClientToScreen(grid, &at);
  const intptr_t chosen = TrackPopupMenu(menu, TPM_RETURNCMD, at.x, at.y, 0, GetParent(grid), nullptr);
  DestroyMenu(menu);
  return chosen > 0 ? int32_t(chosen) : kNoChoice;
}

// Entry commands count from 1; a pitch entry's command is its pitch less
// the lowest offered, plus 1.
std::vector<GridEntry> ChooseStepPitch(const uint8_t* step, int32_t degrees, int32_t* lowest) {
  *lowest = -kPitchPopupOctaves * degrees;
  const bool fixed = (step[kStepFlagsAt] & kStepFixedPitch) != 0;
  const int32_t current = StepWord(step, kStepPitchAt);
  std::vector<GridEntry> entries;
  for (int32_t pitch = *lowest; pitch <= -*lowest; ++pitch)
    entries.push_back({ScaleDegreeText(pitch, degrees), pitch - *lowest + 1, !fixed && pitch == current});
  entries.push_back({"", 0, false});
  entries.push_back({"Set Revolutions...", kPitchRevolutions, false});
  entries.push_back({"Set Fixed Pitch", kPitchFixed, fixed});
  return entries;
}

std::vector<GridEntry> VelocityEntries(const uint8_t* page, const uint8_t* step) {
  const int32_t current = StepWord(step, kStepVelocityAt);
  std::vector<GridEntry> entries{{"Key", 1, current == 0}};
  bool listed = current == 0;
  for (int16_t v : kVelocityChoices) {
    entries.push_back({std::to_string(v), 1 + v, current == v});
    listed = listed || current == v;
  }
  entries.push_back({"Other", kVelocityOther, !listed});
  entries.push_back({"", 0, false});
  entries.push_back({"Set Vel Steps", kSetVelocitySteps, false});
  const char* const modes[] = {"Relative Mode", "Absolute Mode", "Key Mode"};
  for (int32_t mode = 0; mode < int32_t(std::size(modes)); ++mode)
    entries.push_back({modes[mode], kVelocityModeBase + mode, page[kPageVelocityModeAt] == mode});
  return entries;
}

std::vector<GridEntry> DurationEntries(const uint8_t* step) {
  std::vector<GridEntry> entries;
  for (int32_t code = 0; code < kDurationCodes; ++code)
    entries.push_back({DurationName(code), code + 1, step[kStepDurationCodeAt] == code});
  return entries;
}

std::vector<GridEntry> ToneEntries(const uint8_t* page, const uint8_t* step) {
  const uint8_t selection = step[kStepSelectionAt];
  const int16_t mask = StepWord(step, kStepTonesAt);
  std::vector<GridEntry> entries;
  for (int32_t i = 0; i < kToneMask; ++i) entries.push_back({kToneSelectionNames[i], i + 1, selection == i});
  for (int32_t k = 0; k < int32_t(std::size(kToneMenuMasks)); ++k) {
    std::string name;
    for (int32_t tone = 0; tone < kToneCount; ++tone)
      if ((kToneMenuMasks[k] & (1 << tone)) != 0) name += (name.empty() ? "" : "+") + std::to_string(tone + 1);
    entries.push_back({name, kToneMask + k + 1, selection == kToneMask && mask == kToneMenuMasks[k]});
  }
  // The step's own tones and options, or the page's fixed pitches.
  const bool fixedNote = page[kPageMethodAt] == kArpMethodFixedNote;
  entries.push_back({fixedNote ? "Fixed Notes..." : "Other...", kToneOptions, false});
  entries.push_back({"", 0, false});
  const int32_t order = (page[kPageToneOptionsAt] & kPageToneOrderMask) >> kPageToneOrderShift;
  for (int32_t i = 0; i < int32_t(std::size(kToneOrderNames)); ++i)
    entries.push_back({kToneOrderNames[i], kToneOrderBase + i, order == i});
  return entries;
}

// The steps a choice goes to.
std::vector<int32_t> ChosenSteps(const uint8_t* page, int32_t step, bool every) {
  std::vector<int32_t> steps;
  if (every || step < 0) {
    for (int32_t s = 0; s < GridStepCount(page); ++s) steps.push_back(s);
  } else {
    steps.push_back(step);
  }
  return steps;
}

// The number typed into a cell: a velocity, or a note number that makes
// the steps' pitches fixed. The steps and page are those clicked when the
// entry opened.
struct StepNumberEntry {
  int32_t arp = -1;
  int32_t page = 0;
  int32_t row = 0;
  std::vector<int32_t> steps;
  HWND grid = 0;
};
StepNumberEntry gStepEntry;

RECT CellRect(const RECT& client, int32_t step, int32_t row);

void EndStepNumberEntry() {
  gStepEntry.arp = -1;
  gStepEntry.steps.clear();
  gKeyboardTyping.store(0, std::memory_order_relaxed);
}

void StepNumberTyped() {
  const StepNumberEntry entry = gStepEntry;
  EndStepNumberEntry();
  const uint32_t endKey = (gNumericEntry.flags & kNumericEntryEndKeyMask) >> kNumericEntryEndKeyShift;
  Arpeggiator* record = entry.arp >= 0 ? gArpeggiatorSlots[entry.arp].load(std::memory_order_acquire) : nullptr;
  if (endKey != kCharEscape && record != nullptr) {
    uint8_t* page = ArpPage(record, entry.page);
    const int16_t value = int16_t(std::clamp(gNumericEntry.value, 0, kTypedHighest));
    {
      const EngineEditScope edit;
      for (int32_t s : entry.steps) {
        uint8_t* bytes = ArpStep(page, s);
        if (entry.row == kStepRowVelocity) {
          SetStepWord(bytes, kStepVelocityAt, value);
        } else {
          SetStepWord(bytes, kStepPitchAt, value);
          bytes[kStepFlagsAt] |= kStepFixedPitch;
        }
      }
    }
    PublishArpeggiatorSettings(entry.arp);
    gDocumentDirty = 1;
  }
  if (entry.grid != 0 && IsWindow(entry.grid)) InvalidateRect(entry.grid, nullptr, false);
}

// Opens the entry over the clicked cell (the first step's when every step
// takes the number), showing its value.
void OpenStepNumberEntry(HWND grid, int32_t pageIndex, int32_t row, const std::vector<int32_t>& steps, int16_t value) {
  if (steps.empty()) return;
  TbPort* port = TbPortCreateForWindow(grid, nullptr, 0);
  RECT client{};
  GetClientRect(grid, &client);
  const RECT cell = CellRect(client, steps.front(), row);
  const Rect field{int16_t(cell.top + 1), int16_t(cell.left + 1), int16_t(cell.bottom - 1), int16_t(cell.right - 1)};
  OpenInWindowEntry(port, field, 0, kTypedHighest, kTypedDigits, StepNumberTyped);
  gStepEntry.arp = gCurrentArpeggiatorIndex;
  gStepEntry.page = pageIndex;
  gStepEntry.row = row;
  gStepEntry.steps = steps;
  gStepEntry.grid = grid;
  gKeyboardTyping.store(1, std::memory_order_relaxed);
  SetNumericEntryValue(value);
}

bool StepEntryOpen() { return gStepEntry.arp >= 0 && gNumericEntry.flags != 0; }

// Offers the row's values for a clicked cell and stores the one chosen.
void RunCellPopup(HWND grid, POINT at, int32_t step, int32_t row, bool every) {
  Arpeggiator* record = gCurrentArpeggiator.get();
  if (record == nullptr) return;
  const int32_t pageIndex = record->bytes[kArpCurrentPageAt];
  uint8_t* page = GridPage(record);
  const uint8_t* shown = ArpStep(page, std::max(step, 0));
  const int32_t degrees = PageScaleDegrees(pageIndex);
  int32_t lowestPitch = 0;
  std::vector<GridEntry> entries;
  switch (row) {
    case kStepRowPitch: entries = ChooseStepPitch(shown, degrees, &lowestPitch); break;
    case kStepRowVelocity: entries = VelocityEntries(page, shown); break;
    case kStepRowDuration: entries = DurationEntries(shown); break;
    default: entries = ToneEntries(page, shown); break;
  }
  const int32_t chosen = ChooseGridEntry(grid, at, entries);
  if (chosen == kNoChoice) return;
  const std::vector<int32_t> steps = ChosenSteps(page, step, every);
  // A dialog shows the clicked step, whatever else it goes to.
  std::vector<int32_t> shownFirst = steps;
  if (step >= 0) std::rotate(shownFirst.begin(), std::find(shownFirst.begin(), shownFirst.end(), step), shownFirst.end());
  switch (chosen) {
    case kPitchFixed: {
      const bool fixed = (shown[kStepFlagsAt] & kStepFixedPitch) != 0;
      OpenStepNumberEntry(grid, pageIndex, row, steps, fixed ? StepWord(shown, kStepPitchAt) : kFirstFixedNote);
      return;
    }
    case kVelocityOther: OpenStepNumberEntry(grid, pageIndex, row, steps, StepWord(shown, kStepVelocityAt)); return;
    case kPitchRevolutions:
    case kToneOptions: {
      bool stored = false;
      if (chosen == kPitchRevolutions) {
        stored = RunStepRevolutions(pageIndex, shownFirst);
      } else if (page[kPageMethodAt] == kArpMethodFixedNote) {
        stored = RunFixedPitches(pageIndex, shownFirst);
      } else {
        stored = RunStepChordOptions(pageIndex, shownFirst);
      }
      if (stored) {
        PublishArpeggiatorSettings(gCurrentArpeggiatorIndex);
        gDocumentDirty = 1;
        InvalidateRect(grid, nullptr, false);
      }
      return;
    }
    default: break;
  }
  // "Inversions..." takes its tones from its dialog first.
  if (row == kStepRowTones && chosen == kToneInversions + 1 && !RunStepInversions(pageIndex, shownFirst)) return;
  bool pitchesMoved = false;
  {
    const EngineEditScope edit;
    if (row == kStepRowVelocity && chosen == kSetVelocitySteps) {
      // The velocities repeat every (clicked step + 1) steps; at the last
      // step, over the whole pattern.
      if (step >= 0) page[kPageVelocityStepsAt] = uint8_t(step + 1 >= GridStepCount(page) ? 0 : step + 1);
    } else if (row == kStepRowVelocity && chosen >= kVelocityModeBase) {
      page[kPageVelocityModeAt] = uint8_t(chosen - kVelocityModeBase);
    } else if (row == kStepRowTones && chosen >= kToneOrderBase) {
      page[kPageToneOptionsAt] = uint8_t((page[kPageToneOptionsAt] & ~kPageToneOrderMask) |
                                         ((chosen - kToneOrderBase) << kPageToneOrderShift));
    } else {
      for (int32_t s : steps) {
        uint8_t* bytes = ArpStep(page, s);
        switch (row) {
          case kStepRowPitch:
            bytes[kStepFlagsAt] &= uint8_t(~kStepFixedPitch);
            SetStepWord(bytes, kStepPitchAt, int16_t(lowestPitch + chosen - 1));
            // A run is built again from the pitch it keeps a copy of: the
            // new one, so that its tones move with it.
            bytes[kStepPitchCopyAt] = uint8_t(lowestPitch + chosen - 1);
            pitchesMoved = true;
            break;
          case kStepRowVelocity: SetStepWord(bytes, kStepVelocityAt, int16_t(chosen - 1)); break;
          case kStepRowDuration: bytes[kStepDurationCodeAt] = uint8_t(chosen - 1); break;
          default:
            if (chosen <= kToneMask) {
              bytes[kStepSelectionAt] = uint8_t(chosen - 1);
            } else {
              bytes[kStepSelectionAt] = kToneMask;
              SetStepWord(bytes, kStepTonesAt, kToneMenuMasks[chosen - kToneMask - 1]);
            }
            break;
        }
      }
    }
  }
  // A step's run starts from its pitch: its list follows the new one.
  if (pitchesMoved)
    for (int32_t s : steps) BuildStepNoteList(gCurrentArpeggiatorIndex, pageIndex, s);
  PublishArpeggiatorSettings(gCurrentArpeggiatorIndex);
  gDocumentDirty = 1;
  InvalidateRect(grid, nullptr, false);
}

RECT CellRect(const RECT& client, int32_t step, int32_t row) {
  const int32_t rowHeight = client.bottom / kStepGridRows;
  const int32_t left = kStepGridInset + step * kStepCellWidth;
  return RECT{left, row * rowHeight, left + kStepCellWidth, (row + 1) * rowHeight};
}

void FillCell(HDC dc, const RECT& cell, COLORREF shade) {
  const HBRUSH fill = CreateSolidBrush(shade);
  const HBRUSH edge = CreateSolidBrush(kCellEdge);
  FillRect(dc, &cell, fill);
  FrameRect(dc, &cell, edge);
  DeleteObject(fill);
  DeleteObject(edge);
}

void DrawStepGrid(HWND grid) {
  PAINTSTRUCT paint;
  const HDC dc = BeginPaint(grid, &paint);
  RECT client{};
  GetClientRect(grid, &client);
  const HBRUSH background = CreateSolidBrush(kUnusedShade);
  FillRect(dc, &client, background);
  DeleteObject(background);
  Arpeggiator* record = gCurrentArpeggiator.get();
  if (record != nullptr) {
    const uint8_t* page = GridPage(record);
    const int32_t count = GridStepCount(page);
    const int32_t shown = std::max(count, kStepGridLeastSteps);
    const int32_t playing = StepGridPlayingStep();
    const HFONT font = CreateFont(-kGridFontHeight, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Tahoma");
    const HGDIOBJ oldFont = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    for (int32_t row = 0; row < kStepGridRows; ++row) {
      for (int32_t step = 0; step < shown; ++step) {
        RECT cell = CellRect(client, step, row);
        if (step >= count) {
          FillCell(dc, cell, kUnusedShade);
          continue;
        }
        // A tied step is one cell with the step before it.
        int32_t last = step;
        if (row == kStepRowDuration)
          while (last + 1 < count && ArpStep(page, last + 1)[kStepDurationCodeAt] == kStepTie) ++last;
        cell.right = CellRect(client, last, row).right;
        FillCell(dc, cell, step == playing ? kPlayingShade : kCellShade[(step / kShadeGroup) % 2]);
        const uint8_t* bytes = ArpStep(page, step);
        SetTextColor(dc, bytes[kStepDurationCodeAt] == kStepRest ? kRestText : kCellText);
        const std::string text = StepCellText(page, step, row);
        DrawText(dc, text.c_str(), int32_t(text.size()), &cell, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        step = last;
      }
    }
    SelectObject(dc, oldFont);
    DeleteObject(font);
  }
  EndPaint(grid, &paint);
  // A number being typed into a cell stays on top of it.
  if (StepEntryOpen() && gStepEntry.grid == grid) DrawNumericEntry();
}

LRESULT GridProc(HWND grid, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ERASEBKGND: return 1;
    case WM_DESTROY:
      // The panel goes with its cells: a number half typed is dropped.
      if (StepEntryOpen() && gStepEntry.grid == grid) {
        gNumericEntry.flags = 0;
        EndStepNumberEntry();
      }
      return CallWindowProc(gGridProc, grid, message, wParam, lParam);
    case WM_PAINT: DrawStepGrid(grid); return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      // A click elsewhere ends the number being typed, as Return would.
      if (StepEntryOpen()) CommitNumericEntry();
      int32_t step = 0, row = 0;
      const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      if (StepGridCellAt(at.x, at.y, &step, &row))
        RunCellPopup(grid, at, step, row, (wParam & MK_SHIFT) != 0 || KeyStateDown(VK_SHIFT));
      return 0;
    }
    default: return CallWindowProc(gGridProc, grid, message, wParam, lParam);
  }
}

}  // namespace

// The degrees per octave the page's pitches count: its pattern scale's,
// twelve for the chromatic scale.
int32_t PageScaleDegrees(int32_t page) {
  const EngineEditScope read;
  const uint8_t* scale = PageScaleOf(gCurrentArpeggiatorIndex, page);
  return scale != nullptr && scale[0] != 0 ? scale[0] : kGridSemitones;
}

// A pitch counted from the root as a degree: 1 the root, 8 the octave
// above, -2 a second below; semitones between two notes of the major scale
// with a leading "b". In another scale the degrees count as they stand.
std::string ScaleDegreeText(int32_t pitch, int32_t degrees) {
  if (degrees != kGridSemitones) return std::to_string(pitch >= 0 ? pitch + 1 : pitch - 1);
  const int32_t octave = FloorDiv(pitch, kGridSemitones);
  const int32_t within = pitch - octave * kGridSemitones;
  int32_t number = kSemitoneDegree[within] + kDegreesPerOctave * octave;
  // Below the root the count runs the other way: the octave below is -8.
  if (octave < 0) number -= 2;
  return (kSemitoneFlat[within] ? "b" : "") + std::to_string(number);
}

bool StepGridCellAt(int32_t x, int32_t y, int32_t* step, int32_t* row) {
  const HWND dialog = GridDialog();
  const HWND grid = dialog != 0 ? GetDlgItem(dialog, kKeyboardStepGrid) : 0;
  Arpeggiator* record = gCurrentArpeggiator.get();
  if (grid == 0 || record == nullptr) return false;
  RECT client{};
  GetClientRect(grid, &client);
  const int32_t rowHeight = client.bottom / kStepGridRows;
  if (rowHeight <= 0 || y < 0 || y >= rowHeight * kStepGridRows || x >= client.right) return false;
  *row = y / rowHeight;
  *step = x < kStepGridInset ? -1 : (x - kStepGridInset) / kStepCellWidth;
  return *step < GridStepCount(GridPage(record));
}

std::string StepCellText(const uint8_t* page, int32_t step, int32_t row) {
  const uint8_t* bytes = ArpStep(page, step);
  switch (row) {
    case kStepRowPitch: {
      const int32_t pitch = StepWord(bytes, kStepPitchAt);
      if ((bytes[kStepFlagsAt] & kStepFixedPitch) != 0) return NoteNameText(pitch);
      const Arpeggiator* record = gCurrentArpeggiator.get();
      const int32_t pageIndex = record != nullptr ? int32_t((page - ArpPage(record, 0)) / kArpPageSize) : 0;
      const bool inRecord = record != nullptr && pageIndex >= 0 && pageIndex < kArpPageCount;
      std::string text = ScaleDegreeText(pitch, inRecord ? PageScaleDegrees(pageIndex) : kGridSemitones);
      // A step that runs through a scale or the chord is marked.
      if (bytes[kStepFirstRunTonesAt] + bytes[kStepSecondRunTonesAt] >= 2) text += "\xC2\xB0";
      return text;
    }
    case kStepRowVelocity: {
      const int32_t velocity = StepWord(bytes, kStepVelocityAt);
      return velocity == 0 ? "k" : std::to_string(velocity);
    }
    case kStepRowDuration: {
      // A step held on by the ties after it is one cell, which names the
      // last step the note lasts to.
      const int32_t count = GridStepCount(page);
      int32_t last = step;
      while (last + 1 < count && ArpStep(page, last + 1)[kStepDurationCodeAt] == kStepTie) ++last;
      if (last > step) return "->" + std::to_string(last + 1);
      const int32_t code = bytes[kStepDurationCodeAt];
      if (code == kStepRest) return "R";
      if (code == kStepTie) return "T";
      if (code == kStepLegato) return "L";
      return std::to_string(code);
    }
    default: return ToneLabel(bytes);
  }
}

std::string StepValueName(const uint8_t* page, int32_t step, int32_t row) {
  const uint8_t* bytes = ArpStep(page, step);
  switch (row) {
    case kStepRowVelocity: {
      const int32_t velocity = StepWord(bytes, kStepVelocityAt);
      return velocity == 0 ? "Key" : std::to_string(velocity);
    }
    case kStepRowDuration: return DurationName(bytes[kStepDurationCodeAt]);
    case kStepRowTones:
      return bytes[kStepSelectionAt] < kToneMask ? kToneSelectionNames[bytes[kStepSelectionAt]] : ToneLabel(bytes);
    default: return StepCellText(page, step, row);
  }
}

int32_t StepGridPlayingStep() {
  const Arpeggiator* record = gCurrentArpeggiator.get();
  if (record == nullptr) return -1;
  const uint16_t playing = gArpPlayingStep[gCurrentArpeggiatorIndex].load(std::memory_order_relaxed);
  if (playing == kArpNotPlaying || playing >> kArpPlayingPageShift != record->bytes[kArpCurrentPageAt]) return -1;
  return playing & ((1 << kArpPlayingPageShift) - 1);
}

void FollowPlayingStep() {
  const HWND dialog = GridDialog();
  if (dialog == 0 || gCurrentArpeggiator.get() == nullptr) return;
  const uint16_t playing = gArpPlayingStep[gCurrentArpeggiatorIndex].load(std::memory_order_relaxed);
  if (playing == gDrawnPlaying) return;
  gDrawnPlaying = playing;
  if (const HWND grid = GetDlgItem(dialog, kKeyboardStepGrid)) InvalidateRect(grid, nullptr, false);
}

void MakeStepGrid(HWND dialog) {
  const HWND grid = GetDlgItem(dialog, kKeyboardStepGrid);
  if (grid == 0) return;
  gGridProc = reinterpret_cast<WNDPROC>(SetWindowLongPtr(grid, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&GridProc)));
  RECT client{};
  GetClientRect(dialog, &client);
  gTemplateClientWidth = client.right;
}

void SizeStepGrid(HWND dialog) {
  const HWND grid = GetDlgItem(dialog, kKeyboardStepGrid);
  Arpeggiator* record = gCurrentArpeggiator.get();
  if (grid == 0 || record == nullptr) return;
  const int32_t width = std::max(GridStepCount(GridPage(record)), kStepGridLeastSteps) * kStepCellWidth + kStepGridInset;
  RECT r{};
  GetWindowRect(grid, &r);
  POINT corner{r.left, r.top};
  ScreenToClient(dialog, &corner);
  if (r.right - r.left != width)
    SetWindowPos(grid, 0, 0, 0, width, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // The window widens for a long pattern and narrows back for a short one.
  RECT client{};
  GetClientRect(dialog, &client);
  const int32_t wanted = std::max(gTemplateClientWidth, int32_t(corner.x) + width + kGridRightMargin);
  if (client.right != wanted) {
    RECT outer{0, 0, wanted, client.bottom};
    GetWindowFrameExtent(dialog, &outer);
    SetWindowPos(dialog, 0, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  InvalidateRect(grid, nullptr, false);
}
