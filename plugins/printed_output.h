// What plug-ins print goes to the debug output, never to the terminal: the
// probing helper's output is read from its pipe, and what a plug-in prints
// while the program makes or opens it is caught from the program's own
// standard output and error. Either way it is handed on line by line
// through a buffer of fixed size, so that however much a plug-in prints no
// more than that buffer is held.
#pragma once
#include <cstddef>

// Text handed on to the debug output one line at a time; a line longer than
// the buffer goes out in pieces of the buffer's size.
class PrintedLines {
 public:
  static constexpr size_t kCapacity = 4096;

  void Append(const char* bytes, size_t count);
  // Hands on the unfinished line too.
  void Flush();
  // The bytes of the unfinished line held now; never more than kCapacity.
  size_t Held() const { return used_; }

 private:
  void Emit();

  char line_[kCapacity + 1] = {};
  size_t used_ = 0;
};

// While it lives, what the process writes to its standard output and error
// (the plug-in being made or opened, on any thread) is caught; at its end
// the descriptors are restored and the text goes to the debug output.
// Catches nest: only the outermost redirects. One catch at a time for the
// whole process; a second thread waits for the first to end.
class CatchPrintedOutput {
 public:
  CatchPrintedOutput();
  ~CatchPrintedOutput();
  CatchPrintedOutput(const CatchPrintedOutput&) = delete;
  CatchPrintedOutput& operator=(const CatchPrintedOutput&) = delete;
};
