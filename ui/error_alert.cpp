// The error alert decodes the program's status codes; it is the only place
// that does, so a code means the same wherever it comes from.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "ui/toolkit/app_messages.h"
#include "core/memory_helpers.h"
#include "core/pascal_strings.h"
#include "midi/files/error_texts.h"
#include "platform/files.h"
#include "platform/text.h"
#include "ui/alerts.h"
#include "ui/dialog_hooks.h"

std::atomic<int32_t> gUnsupportedAsioType{0};

namespace {
constexpr auto kPathTooLong = PStringLiteral("Path Too Long!");
constexpr OSErr kMsgBadRecordInput = 110;
}  // namespace

void ShowErrorAlert(OSErr code) {
  Str255 text;
  if (code > kLastAppMessage) {
    ShowErrorText(GetSystemErrorText(code - kErrnoBase, text));
  } else if (code >= 1) {
    ShowAppMessage(code);
  } else if (code == kErrNotHandled || IsUserStop(code)) {
    return;
  } else if (code == kErrPathTooLong) {
    ShowErrorText(kPathTooLong);
  } else if (code == kErrMemFull) {
    ShowMemoryAlert(code);
  } else if (code == kErrUnimplemented && gUnsupportedAsioType.load() != 0) {
    const int32_t asioType = gUnsupportedAsioType.exchange(0);
    char message[256];
    std::snprintf(message, sizeof message, "Error: ASIO Type %d Unsupported!", int(asioType));
    ShowErrorText(CStringToPascal(message));
  } else {
    ShowErrorText(GetErrorText(code, text));
  }
}

namespace {

// The program's words for statuses the error table has no text for, as
// they come from reading a document or a settings file.
struct OwnText {
  OSErr code;
  const char* text;
};
constexpr OwnText kOwnTexts[] = {
    {kErrRecordBadSize, "The file is damaged: a record in it has the wrong size."},
    {kErrRecordTooShort, "The file is damaged: a record in it is cut short."},
    {kErrStoredRecordShort, "The file is damaged: a record in it is cut short."},
};
constexpr char kUnknownProblem[] = "The file is damaged or is not a file this program reads";

// What is wrong, in words.
std::string ProblemText(OSErr code) {
  Str255 text;
  text[0] = 0;
  if (code > kLastAppMessage) return StringFromPascal(GetSystemErrorText(code - kErrnoBase, text));
  if (code >= 1) {
    AppendIndexedString(kErrStringList, code, text);
    return StringFromPascal(text);
  }
  for (const OwnText& own : kOwnTexts)
    if (own.code == code) return own.text;
  // The table's last resort is the code's digits: a number says nothing.
  Str255 digits;
  TbNumberToString(code, digits);
  const std::string found = StringFromPascal(GetErrorText(code, text));
  if (found.compare(0, digits[0], StringFromPascal(digits)) != 0) return found;
  return std::string(kUnknownProblem) + " (status " + std::to_string(code) + ").";
}

}  // namespace

namespace {

// Texts of the lists may end in a line break; the message goes on one line.
std::string OneLineProblem(OSErr code) {
  std::string problem = ProblemText(code);
  while (!problem.empty() && (problem.back() == '\r' || problem.back() == '\n' || problem.back() == ' '))
    problem.pop_back();
  return problem;
}

}  // namespace

std::string FileErrorText(const FileSpec* spec, OSErr code) {
  return "\"" + SpecFileName(spec) + "\" cannot be opened. " + OneLineProblem(code);
}

std::string FileNotWrittenText(const std::string& path, OSErr code) {
  return "\"" + path + "\" was not written. " + OneLineProblem(code);
}

void ShowErrorString(const std::string& text) {
  Str255 message;
  message[0] = uint8_t(std::min<size_t>(text.size(), 255));
  std::memcpy(message + 1, text.data(), message[0]);
  ShowErrorText(message);
}

void ShowFileErrorAlert(const FileSpec* spec, OSErr code) {
  if (code == noErr || code == kErrNotHandled || IsUserStop(code)) return;
  if (code == kErrMemFull) {
    ShowMemoryAlert(code);
    return;
  }
  ShowErrorString(FileErrorText(spec, code));
}

void ShowErrorAlertWithFlag(OSErr code) {
  const uint8_t saved = gAlertFlags;
  gAlertFlags = uint8_t(gAlertFlags | kAlertKeepPumpClear);
  ShowErrorAlert(code);
  gAlertFlags = uint8_t((gAlertFlags & ~kAlertKeepPumpClear) | (saved & kAlertKeepPumpClear));
  if (code == kMsgBadRecordInput) gDialogShell.ResetRecordInputSelection();
}
