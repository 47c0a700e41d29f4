// The folder walk: which files of a tree reach the routine (depth, filters,
// names passed over, links followed), what it learns of each, and how a
// routine's status or a missing folder ends the walk.
#include "docs/folder_walk.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/files.h"
#include "tests/support/test_env.h"

namespace {

// The tests build a real folder tree and walk it with Note as the routine, which records each path
// and type it is offered. Note receives nothing but the walk's context, so its results and the
// status it should answer pass through the global gSeen. Walk clears the records before each run
// and returns the paths relative to the root, in the order they were offered, so the expected
// lists check order as well as choice.
struct Seen {
  std::vector<std::string> paths;
  std::vector<OSType> types;
  OSErr stopAt = noErr;  // the status the routine answers for "stop.txt"
};
Seen gSeen;

OSErr Note(ScanContext* context) {
  const std::string path = context->fileInfo->path;
  // Walk hands over a zeroed context, so a 1 here was set by the walk itself.
  EXPECT_EQ(context->fromWalk, 1);
  EXPECT_NE(context->fileSpec, nullptr);
  EXPECT_EQ(path.substr(path.rfind('/') + 1), context->fileInfo->name);
  gSeen.paths.push_back(path);
  gSeen.types.push_back(context->fileInfo->type);
  context->status = path.find("stop.txt") != std::string::npos ? gSeen.stopAt : noErr;
  return context->status;
}

void Make(const std::string& path) {
  // Several files share a folder, so creating one that already exists must count as success.
  ASSERT_EQ(NativeFolderCreate(path.substr(0, path.rfind('/')).c_str()), noErr);
  WriteFileBytes(path, "x");
}

std::vector<std::string> Walk(const std::string& root, int16_t depthLimit, std::vector<const char*> filters,
                              OSErr* status = nullptr) {
  // The old records go but stopAt is carried over, so a test sets it before calling Walk and has
  // to clear it afterwards.
  gSeen = Seen{{}, {}, gSeen.stopAt};
  ScanContext context{};
  const OSErr result = WalkFolderTreeWith(root.c_str(), Note, &context, 0, depthLimit, filters.data(),
                                          int16_t(filters.size()));
  if (status != nullptr) *status = result;
  std::vector<std::string> relative;
  // This cuts off the root and its slash by length, so every path must begin with root exactly as
  // spelled here.
  for (const std::string& path : gSeen.paths) relative.push_back(path.substr(root.size() + 1));
  return relative;
}

TEST(FolderWalk, OffersTheFilesOfTheTreeThatPassTheFilters) {
  // Paths through a link are the paths it names, so the root is taken as
  // the system resolves it.
  const std::string root = std::filesystem::canonical(MakeTestFolder("walk")).string();
  for (const char* name : {"a.KSTY", "b.ksty", "c.txt", ".hidden.KSTY", "one/d.KSTY", "one/two/e.KSTY",
                           "one/two/three/f.KSTY", "Windows/g.KSTY", "Old Disabled/h.KSTY", "one/.dot/i.KSTY"})
    Make(root + "/" + name);
  ASSERT_EQ(symlink((root + "/one/two").c_str(), (root + "/linked").c_str()), 0);
  struct Case {
    const char* what;
    int16_t depthLimit;
    std::vector<const char*> filters;
    std::vector<std::string> seen;
  };
  // At limit 2 the folder three lies at depth 2 through linked but at depth 3 through one/two, so
  // f.KSTY turns up only once while e.KSTY turns up twice. Dot names are passed over even without
  // filters, and Windows and Old Disabled are not entered, though at the limit they can be offered
  // themselves. Entries come in byte order of their own names: linked sorts before one, although
  // it is offered as one/two.
  const Case cases[] = {
      {"the filter ignores case, folders within the limit are entered, a link one level deeper", 2, {"KSTY"},
       {"a.KSTY", "b.ksty", "one/two/e.KSTY", "one/two/three/f.KSTY", "one/d.KSTY", "one/two/e.KSTY"}},
      {"depth 0 stays in the folder", 0, {"KSTY"}, {"a.KSTY", "b.ksty"}},
      {"a folder met at the limit is offered when its name passes", 1, {"tw", ".TXT"}, {"c.txt", "one/two"}},
      {"no filters pass every name, folders at the limit too", 0, {},
       {"Old Disabled", "Windows", "a.KSTY", "b.ksty", "c.txt", "one/two", "one"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Starting from an error shows that the walk really answered noErr.
    OSErr status = kErrParam;
    EXPECT_EQ(Walk(root, c.depthLimit, c.filters, &status), c.seen);
    EXPECT_EQ(status, noErr);
  }
  Walk(root, 0, {"a.KSTY", "c.txt"});
  // The type comes from the extension, in capitals and padded with a space to four characters.
  EXPECT_EQ(gSeen.types, (std::vector<OSType>{FourCC("KSTY"), FourCC("TXT ")}));
}

TEST(FolderWalk, AStatusOfTheRoutineOrAMissingFolderEndsTheWalk) {
  const std::string root = MakeTestFolder("walk-stop");
  for (const char* name : {"a.txt", "stop.txt", "z.txt"}) Make(root + "/" + name);
  gSeen.stopAt = kErrUserCanceled;
  OSErr status = noErr;
  // The file that stops the walk is itself recorded, and z.txt after it is never offered.
  EXPECT_EQ(Walk(root, 1, {}, &status), (std::vector<std::string>{"a.txt", "stop.txt"}));
  EXPECT_EQ(status, kErrUserCanceled);
  // With the status cleared, the same tree is walked to its end.
  gSeen.stopAt = noErr;
  EXPECT_EQ(Walk(root, 1, {}, &status).size(), 3u);

  ScanContext context{};
  EXPECT_EQ(WalkFolderTreeWith((root + "/missing").c_str(), Note, &context, 0, 5, nullptr, 0), kWin32PathNotFound);
  EXPECT_EQ(WalkFolderTreeWith("", Note, &context, 0, 5, nullptr, 0), kErrParam);
}

}  // namespace
