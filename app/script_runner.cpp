// The script runner: a script's steps run one by one from the frame timer,
// the unattended answers to dialogs, and the end of the run. The steps
// themselves are in script_steps.cpp.
#include "app/script_runner.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "app/frame_window.h"
#include "app/program_shell.h"
#include "app/script_steps.h"
#include "app/service_pass.h"
#include "core/message_journal.h"
#include "core/ui_hooks.h"
#include "midi/clock/midi_clock.h"
#include "platform/midi.h"
#include "platform/win/choosers/common_dialogs.h"
#include "platform/win/dialogs/dialog.h"
#include "platform/win/manager/activation.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/win_messages.h"
#include "platform/win/manager/window.h"

namespace {

std::vector<ScriptLine> gLines;
// Passes since the script asked the program to quit; a program that is
// still there after kQuitGracePasses (a question nobody answered kept it)
// is made to quit.
int32_t gPassesSinceQuit = -1;
constexpr int32_t kQuitGracePasses = 60;
size_t gNext = 0;
bool gRunning = false;
int gExitStatus = 0;

// The messages of the journal printed so far (see MessageJournalAdded).
uint64_t gJournalPrinted = 0;

// A message on one line of stderr: its line breaks become blanks.
void PrintMessage(const std::string& text) {
  std::string line;
  for (char c : text) {
    const bool lineBreak = c == '\r' || c == '\n';
    if (lineBreak && (line.empty() || line.back() == ' ')) continue;
    line += lineBreak ? ' ' : c;
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  if (!line.empty()) std::fprintf(stderr, "kestel: %s\n", line.c_str());
}

void PrintNewJournalEntries() {
  const uint64_t added = MessageJournalAdded();
  const std::vector<JournalEntry> entries = MessageJournalEntries();
  const uint64_t fresh = std::min<uint64_t>(added - gJournalPrinted, entries.size());
  for (size_t i = entries.size() - size_t(fresh); i < entries.size(); ++i) PrintMessage(entries[i].text);
  gJournalPrinted = added;
}

// The end of the script ends the program without questions.
void EndScript(int status) {
  gRunning = false;
  gExitStatus = status;
  gQuitRequested = 1;
  PostMessage(gFrameWindow, WM_CLOSE, 0, 0);
}

// A dialog given answers to its items runs: once its loop waits for input,
// the items get their answers and the answer's button is pressed as a click
// presses it. An item that cannot take its answer cancels the dialog and
// ends the script.
std::vector<ScriptItemAnswer> gLiveAnswers;
intptr_t gLiveButton = 0;

void AnswerLiveDialog(HWND, UINT, uintptr_t timer, uint32_t) {
  KillTimer(0, timer);
  const HWND dialog = GetActiveWindow();
  std::vector<ScriptItemAnswer> answers;
  answers.swap(gLiveAnswers);
  ScriptDialogAnswered(dialog);
  for (const ScriptItemAnswer& answer : answers) {
    if (!IsWindow(dialog)) return;
    if (const std::string problem = GiveItemAnswer(dialog, answer); !problem.empty()) {
      char title[256] = "";
      GetWindowText(dialog, title, sizeof title);
      std::fprintf(stderr, "kestel: the dialog \"%s\" was cancelled: %s\n", title, problem.c_str());
      SendMessage(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), LPARAM(GetDlgItem(dialog, IDCANCEL)));
      EndScript(1);
      return;
    }
  }
  const auto button = int32_t(gLiveButton != 0 ? gLiveButton : IDOK);
  if (IsWindow(dialog)) SendMessage(dialog, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), LPARAM(GetDlgItem(dialog, button)));
}

void ScriptTick() {
  if (gPassesSinceQuit >= 0 && ++gPassesSinceQuit > kQuitGracePasses) {
    std::fprintf(stderr, "kestel: the program did not quit: a question was left unanswered\n");
    gPassesSinceQuit = -1;
    EndScript(1);
    return;
  }
  while (gRunning && gNext < gLines.size()) {
    const ScriptLine& line = gLines[gNext];
    const StepResult result = RunScriptStep(line);
    if (result.outcome == StepOutcome::kWaiting) return;
    ScriptStepFinished();
    if (result.outcome == StepOutcome::kFailed) {
      std::fprintf(stderr, "kestel: script line %d failed: %s (%s)\n", line.number, ScriptStepName(line).c_str(),
                   result.reason.c_str());
      EndScript(1);
      return;
    }
    ++gNext;
  }
  if (gRunning) EndScript(gExitStatus);
}

}  // namespace

void AnswerDialogsUnattended() {
  gJournalPrinted = MessageJournalAdded();
  WinSetModalHook([](const ModalRequest& request, intptr_t* answer) {
    if (request.templateId != 0) {
      if (std::vector<ScriptItemAnswer> answers = TakeScriptItemAnswers(); !answers.empty()) {
        gLiveAnswers = std::move(answers);
        gLiveButton = TakeScriptDialogAnswer();
        SetTimer(0, 0, 1, AnswerLiveDialog);
        return false;
      }
    }
    if (const intptr_t given = TakeScriptDialogAnswer(); given != 0) {
      *answer = given;
      gJournalPrinted = MessageJournalAdded();
      return true;
    }
    if (request.text != nullptr && *request.text != '\0') PrintMessage(request.text);
    // A dialog of a template (the Error dialog, an alert) shows the words
    // it was given for the journal.
    if (request.templateId != 0) PrintNewJournalEntries();
    const UINT buttons = request.type & 0xF;
    if (request.templateId != 0) *answer = IDCANCEL;
    else *answer = buttons == MB_YESNO || buttons == MB_YESNOCANCEL ? IDNO : IDOK;
    return true;
  });
  WinSetChooserHook([](const ChooserRequest& request, ChooserAnswer* answer) {
    if (request.kind == ChooserKind::kFont) {
      answer->chosen = TakeScriptFontAnswer(&answer->font.face, &answer->font.points);
      return true;
    }
    answer->path = TakeScriptChooserAnswer();
    answer->chosen = !answer->path.empty() && answer->path != "cancel";
    return true;
  });
}

bool StartScript(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "kestel: the script %s cannot be read\n", path.c_str());
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  int badLine = 0;
  gLines.clear();
  if (!SplitScript(text.str(), &gLines, &badLine)) {
    std::fprintf(stderr, "kestel: script line %d has an unclosed quote\n", badLine);
    return false;
  }
  gNext = 0;
  gRunning = true;
  AnswerDialogsUnattended();
  while (gNext < gLines.size() && gLines[gNext].step == "answer") {
    const StepResult result = RunScriptStep(gLines[gNext]);
    if (result.outcome == StepOutcome::kFailed) {
      std::fprintf(stderr, "kestel: script line %d failed: answer (%s)\n", gLines[gNext].number,
                   result.reason.c_str());
      return false;
    }
    ++gNext;
  }
  // What the loopback ports receive is stamped with the song tick.
  MidiLoopbackSetTickSource([] { return gTickCount.load(); });
  AddFrameTickTask(ScriptTick);
  return true;
}

void ScriptQuitPosted() {
  gRunning = false;
  gPassesSinceQuit = 0;
}

int ScriptExitStatus() { return gExitStatus; }
