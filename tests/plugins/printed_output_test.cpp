// What plug-ins print reaches the debug output and never the terminal: the
// lines handed on through a buffer of fixed size, however much is printed
// and however long a line is, and the catch of the process's standard
// output and error around the calls into a plug-in, nested and from two
// threads at once.
#include "plugins/printed_output.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "platform/debug_output.h"

namespace {

// The debug output's lines.
std::vector<std::string> DebugLines() {
  std::vector<std::string> lines;
  const std::string text = DebugOutputText();
  size_t start = 0;
  // Only text closed by a newline becomes an entry, so "one\ntw" would give just "one". The flush
  // case below therefore passes only if Flush also ends the line it hands on.
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  return lines;
}

TEST(PrintedLines, HandsOnWholeLinesAndCutsThoseLongerThanTheBuffer) {
  const size_t capacity = PrintedLines::kCapacity;
  // Ten characters too many, so the expected pieces are one of exactly kCapacity characters and
  // one of 10.
  const std::string longLine(capacity + 10, 'x');
  const std::string fullLine(capacity, 'y');
  struct Case {
    const char* what;
    std::vector<std::string> chunks;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"two lines in one chunk", {"one\ntwo\n"}, {"one", "two"}},
      {"a line across chunks", {"on", "e\ntw", "o\n"}, {"one", "two"}},
      {"an unfinished line goes at the flush", {"one\ntw"}, {"one", "tw"}},
      {"an empty line", {"\n\n"}, {"", ""}},
      {"a line longer than the buffer, in pieces", {longLine + "\n"},
       {longLine.substr(0, capacity), longLine.substr(capacity)}},
      {"a line of the buffer's size exactly", {fullLine, "\nnext\n"}, {fullLine, "next"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DebugOutputClear();
    PrintedLines lines;
    for (const std::string& chunk : c.chunks) lines.Append(chunk.data(), chunk.size());
    lines.Flush();
    EXPECT_EQ(DebugLines(), c.lines);
    // Whatever the chunks left unfinished, nothing may stay behind in the buffer after a flush.
    EXPECT_EQ(lines.Held(), 0u);
  }
}

TEST(PrintedLines, HoldsNoMoreThanItsBufferHoweverMuchIsPrinted) {
  // 64 MB in chunks of 1 MB, one line without an end among lines of 100.
  std::string chunk;
  while (chunk.size() < (1u << 20)) chunk += std::string(99, 'l') + "\n";
  // The loop above stops at the first multiple of 100 bytes at or past 1 MB: 10486 lines, 1048600
  // bytes. This piece has no newline at all.
  const std::string endless((1u << 20), 'e');
  PrintedLines lines;
  size_t most = 0;
  for (int i = 0; i < 64; ++i) {
    // Pieces 7, 15 and so on up to 63 are the endless ones, 8 of the 64. Each but the last is
    // followed by a chunk whose first newline ends the long line.
    const std::string& piece = i % 8 == 7 ? endless : chunk;
    lines.Append(piece.data(), piece.size());
    most = std::max(most, lines.Held());
  }
  EXPECT_LE(most, PrintedLines::kCapacity);
  // The object itself is bounded too: the buffer plus at most two words of bookkeeping.
  EXPECT_LE(sizeof lines, PrintedLines::kCapacity + 2 * sizeof(size_t));
}

TEST(CatchPrintedOutput, WhatIsPrintedMeanwhileGoesToTheDebugOutputAndNotTheTerminal) {
  DebugOutputClear();
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  {
    const CatchPrintedOutput outer;
    // With no newline and no flush, this text can still sit in stdio's buffer when the catch ends.
    // It has to be pushed out before the descriptors are restored, or it would turn up in the
    // captured output below.
    std::printf("printed by stdio, unflushed");
    {
      const CatchPrintedOutput inner;
      const char text[] = "written on the error descriptor\n";
      // A direct write bypasses stdio, so it is caught only if the descriptor itself is
      // redirected. The size less one leaves out the terminating zero.
      EXPECT_EQ(write(STDERR_FILENO, text, sizeof text - 1), ssize_t(sizeof text - 1));
    }
    // The end of the inner catch must leave the outer one in force.
    std::fprintf(stderr, "after the inner catch\n");
  }
  std::printf("after the catch\n");
  std::fflush(stdout);
  const std::string out = ::testing::internal::GetCapturedStdout();
  const std::string error = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(out, "after the catch\n");
  EXPECT_EQ(error, "");
  const std::vector<std::string> lines = DebugLines();
  // Each text must be a whole line of its own, but their order is not checked, since buffered and
  // direct writes may arrive in either order.
  for (const char* line : {"written on the error descriptor", "after the inner catch", "printed by stdio, unflushed"})
    EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
}

TEST(CatchPrintedOutput, CatchesOfTwoThreadsTakeTurns) {
  DebugOutputClear();
  ::testing::internal::CaptureStdout();
  constexpr int kRounds = 200;
  const auto printer = [](const char* who) {
    for (int round = 0; round < kRounds; ++round) {
      // The descriptors belong to the whole process. If two catches overlapped, one could save the
      // other's redirection as the original and restore that.
      const CatchPrintedOutput catching;
      std::printf("%s %d\n", who, round);
    }
  };
  std::thread first(printer, "first");
  std::thread second(printer, "second");
  first.join();
  second.join();
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  const std::vector<std::string> lines = DebugLines();
  for (const char* who : {"first", "second"})
    for (int round = 0; round < kRounds; round += 50) {
      const std::string line = std::string(who) + " " + std::to_string(round);
      EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
    }
  // The loop above samples rounds 0, 50, 100 and 150 of each thread; the exact total of 400 shows
  // that no line was lost, split or added.
  EXPECT_EQ(lines.size(), size_t(2 * kRounds));
}

}  // namespace
