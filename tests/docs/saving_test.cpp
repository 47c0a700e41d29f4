// Saving: the names beside a document, the file type check, the fresh-file
// save with its backup rotation, its failures and crashes between its steps,
// the leftovers of killed saves, links, folders and permission bits at the
// target's name and bundle media.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/memory_helpers.h"
#include "core/message_journal.h"
#include "core/pascal_strings.h"
#include "docs/backups.h"
#include "docs/bundles.h"
#include "docs/companion_files.h"
#include "docs/document_save.h"
#include "docs/document_save_clear.h"
#include "docs/document_save_file.h"
#include "docs/document_save_state.h"
#include "docs/file_layer.h"
#include "docs/file_stream.h"
#include "docs/file_types.h"
#include "model/current_state.h"
#include "platform/bytes.h"
#include "platform/resources.h"
#include "platform/threads.h"
#include "platform/win/dialogs/dialog.h"
#include "tests/docs/document_test_song.h"
#include "tests/support/feedback_answers.h"
#include "tests/support/pascal_text.h"
#include "tests/support/test_env.h"

namespace fs = std::filesystem;

namespace {

// Lists names directly inside the folder, without going deeper. Names that start with a dot are
// included, so a temporary save file left behind makes a comparison with the expected set fail.
std::set<std::string> FolderContents(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// Writing the high byte first gives the four characters in reading order whatever the byte order
// of the machine.
std::string Code(OSType type) {
  uint8_t bytes[4];
  WriteBE32(bytes, type);
  return std::string(reinterpret_cast<const char*>(bytes), 4);
}

size_t JournalMessageCount() {
  size_t count = 0;
  for (const JournalEntry& entry : MessageJournalEntries()) count += entry.kind == JournalEntryKind::kMessage;
  return count;
}

// --- Names beside a document ---------------------------------------------

TEST(SaveNames, ExtensionTypeLooksOnlyAtTheFileName) {
  struct Case {
    const char* path;
    const char* type;
  };
  // The extension is put in upper case and fitted to four characters: mid is padded to "MID ",
  // aiff1 is cut to AIFF, and a dot with nothing after it gives four spaces. A name without an
  // extension gives xxxx, even when a folder above it has a dot.
  const Case cases[] = {
      {"/songs/tune.mid", "MID "},        {"/songs/tune", "xxxx"},
      {"/songs/a.b.wav", "WAV "},         {"/songs/Tune.BySq", "BYSQ"},
      {"/songs/Tune.bndl", "BNDL"},       {"/songs/Tune.aiff1", "AIFF"},
      {"/songs/Tune.", "    "},           {"/songs/my.bndl/Tune", "xxxx"},
      {"/songs/my.bndl/Tune.bysq", "BYSQ"}, {"", "xxxx"},
  };
  for (const Case& c : cases) {
    FileSpec spec = SpecOfPath(c.path);
    FinderInfo info;
    // The record starts full of 0xAB, so the zeros expected below prove that the call clears all
    // of it.
    std::memset(&info, 0xAB, sizeof info);
    EXPECT_EQ(Code(GetExtensionType(&spec, &info)), c.type) << c.path;
    FinderInfo zero{};
    EXPECT_EQ(std::memcmp(&info, &zero, sizeof info), 0);
  }
}

TEST(SaveNames, ExtensionDotNeverFallsInAFolder) {
  struct Case {
    const char* name;
    int16_t kept;
  };
  // The result is the number of characters kept in front of the dot, or the whole length when
  // there is no extension: /s/Tune.mid keeps 7, while /a.b/c keeps all 6. A dot at the start of
  // the name does not count, nor does one with five characters after it.
  const Case cases[] = {
      {"Tune.bysq", 4}, {"Tune", 4}, {"a.b", 1}, {".abc", 4}, {"x.abcde", 7},
      {"/s/Tune.mid", 7}, {"/s/my.f/Tune", 12}, {"/a.b/c", 6}, {"", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(FindExtensionDot(P(c.name).data()), c.kept) << c.name;
}

TEST(SaveNames, BackupAndLastSaveNames) {
  struct Case {
    std::string target;
    std::string backup;
  };
  // With "/s/" in front, this name makes a path of 255 characters, the most a FileSpec name can
  // hold. The backup keeps 249 of its letters, so that with "bu.ksd" the file name comes to 255.
  const std::string longName(252, 'n');
  const Case cases[] = {
      {"/songs/Tune.bysq", "/songs/Tunebu.ksd"},
      {"/songs/Tune", "/songs/Tunebu.ksd"},
      {"/songs/my.folder/Tune", "/songs/my.folder/Tunebu.ksd"},
      {"/s/" + longName, "/s/" + std::string(249, 'n') + "bu.ksd"},
  };
  for (const Case& c : cases) {
    FileSpec spec = SpecOfPath(c.target);
    EXPECT_EQ(BackupPathFor(&spec), c.backup) << c.target;
  }
  char saved[32];
  std::memcpy(saved, gAppName, sizeof saved);
  std::strcpy(gAppName, "Kestel");
  FileSpec spec = SpecOfPath("/songs/my.folder/Tune.bysq");
  EXPECT_EQ(LastSavePathFor(&spec), "/songs/my.folder/KestelLastSave.ksd");
  // This name has 23 characters, and with "LastSave" the result is 31 long. Nothing of ".ksd"
  // follows, whereas the short name before it keeps the ending.
  std::strcpy(gAppName, "Kestel Sequencer Studio");
  EXPECT_EQ(LastSavePathFor(&spec), "/songs/my.folder/Kestel Sequencer StudioLastSave");
  std::memcpy(gAppName, saved, sizeof saved);
}

TEST(SaveNames, ReplaceNameAndCompareSpecs) {
  FileSpec spec = SpecOfPath("/songs/Tune.bysq");
  EXPECT_EQ(ReplaceFileSpecName(&spec, P("Other.aif").data()), noErr);
  EXPECT_EQ(Text(spec.name), "/songs/Other.aif");
  FileSpec bare = SpecOfPath("Tune");
  EXPECT_EQ(ReplaceFileSpecName(&bare, P("X").data()), noErr);
  // Without a slash there is no file name part to replace, so the new name is added to the end.
  EXPECT_EQ(Text(bare.name), "TuneX");
  // The folder part is 252 characters, and 7 more would make 259, which a length byte cannot
  // express. The call refuses, and the old length of 253 shows that the spec was left as it was.
  FileSpec full = SpecOfPath("/" + std::string(250, 'f') + "/a");
  EXPECT_EQ(ReplaceFileSpecName(&full, P("toolong").data()), kErrPathTooLong);
  EXPECT_EQ(full.name[0], 253);

  FileSpec a = SpecOfPath("/songs/Tune.bysq");
  FileSpec b = SpecOfPath("/songs/tune.bysq");
  FileSpec c = SpecOfPath("/songs/Tune.bysq");
  // The two names differ in the case of one letter, and they count as different even with the last
  // argument true.
  EXPECT_FALSE(SameFileSpec(&a, &b, true));
  EXPECT_TRUE(SameFileSpec(&a, &c, false));
}

// --- The save's file work ------------------------------------------------

// Saves `bytes` to the target the way a document save does, with the
// document writer's step being the stream writes of these bytes.
class SaveFiles : public ::testing::Test {
 protected:
  // The expected last-save names begin with gAppName, so it is fixed here and restored in
  // TearDown. Both error globals are cleared because Save reports what they hold, and a status
  // left by an earlier test would look like a failure of this one.
  void SetUp() override {
    std::memcpy(savedAppName_, gAppName, sizeof savedAppName_);
    std::strcpy(gAppName, "Kestel");
    folder_ = MakeTestFolder("saving");
    target_ = folder_ + "/Tune.bysq";
    spec_ = SpecOfPath(target_);
    gFileError = noErr;
    gFileFullError = noErr;
  }
  // The write fault and the name are global and outlive the fixture, so they are undone here,
  // which also covers a test that stopped early at an ASSERT.
  void TearDown() override {
    InjectFileWriteFault(0, noErr);
    std::memcpy(gAppName, savedAppName_, sizeof savedAppName_);
  }

  OSErr Save(const std::string& bytes, bool withBackup = true) {
    FileInfo info;
    // A missing or empty target has nothing worth keeping, so no backup is asked for even when the
    // caller wants one. This has to be found out before the save changes anything under the
    // target's name.
    bool keepBackup = withBackup && TbFileInfoGet(&spec_, &info) == noErr && info.size > 0;
    SaveFile file;
    if (OSErr status = BeginSaveFile(&spec_, &file); status != noErr) return status;
    // The bytes go out four at a time so that a test can make a chosen write fail: 11 bytes take 3
    // writes. The loop stops as soon as the file status is bad.
    for (size_t at = 0; at < bytes.size() && IsFileIoOk(); at += 4) {
      WriteCurrentFile(bytes.data() + at, int32_t(std::min<size_t>(4, bytes.size() - at)));
    }
    OSErr status = gFileError != noErr ? gFileError : gFileFullError;
    bool backupMade = false;
    // FinishSaveFile is called after failed writes too, with their status, since it has to end the
    // save in both cases: the fresh file takes the target's name or goes away.
    status = FinishSaveFile(&file, status, keepBackup, &backupMade);
    // The backup becomes the last-save copy just after a successful save. A failure there goes
    // into lastSaveStatus_ and not into the result, because the document itself has been saved by
    // then.
    if (status == noErr && backupMade) lastSaveStatus_ = KeepBackupAsLastSave(&file.target);
    return status;
  }

  std::string Path(const char* name) { return folder_ + "/" + name; }

  char savedAppName_[32];
  std::string folder_;
  std::string target_;
  FileSpec spec_;
  // Holds the result of the latest attempt to keep a last-save copy. A save that makes no backup
  // leaves the older value in place.
  OSErr lastSaveStatus_ = noErr;
};

TEST_F(SaveFiles, FirstSaveMakesNoBackupAndLaterSavesKeepThePreviousVersion) {
  ASSERT_EQ(Save("version one"), noErr);
  EXPECT_EQ(ReadFileBytes(target_), "version one");
  EXPECT_EQ(FolderContents(folder_), std::set<std::string>{"Tune.bysq"});

  ASSERT_EQ(Save("version two"), noErr);
  EXPECT_EQ(ReadFileBytes(target_), "version two");
  // The previous version passes through the backup name Tunebu.ksd and ends under the last-save
  // name. That is why the folder holds two files afterwards, and still two after the third save.
  EXPECT_EQ(ReadFileBytes(Path("KestelLastSave.ksd")), "version one");
  EXPECT_EQ(FolderContents(folder_), (std::set<std::string>{"Tune.bysq", "KestelLastSave.ksd"}));

  ASSERT_EQ(Save("version three"), noErr);
  EXPECT_EQ(ReadFileBytes(target_), "version three");
  EXPECT_EQ(ReadFileBytes(Path("KestelLastSave.ksd")), "version two");
  EXPECT_EQ(FolderContents(folder_), (std::set<std::string>{"Tune.bysq", "KestelLastSave.ksd"}));

  FileInfo info;
  ASSERT_EQ(TbFileInfoGet(&spec_, &info), noErr);
  // The type is compared when the file information gives one; a type of 0 is accepted as not
  // recorded.
  if (info.type != 0) {
    EXPECT_EQ(Code(info.type), "BYSQ");
  }
}

TEST_F(SaveFiles, AnEmptyTargetAndTheNoBackupSaveKeepNoCopy) {
  WriteFileBytes(target_, "");
  ASSERT_EQ(Save("first"), noErr);
  EXPECT_EQ(FolderContents(folder_), std::set<std::string>{"Tune.bysq"});
  ASSERT_EQ(Save("second", false), noErr);
  EXPECT_EQ(ReadFileBytes(target_), "second");
  EXPECT_EQ(FolderContents(folder_), std::set<std::string>{"Tune.bysq"});
}

TEST_F(SaveFiles, AStaleBackupInTheWayDoesNotLoseThePreviousDocument) {
  WriteFileBytes(target_, "previous good");
  // This file already has the name the new backup needs. It must give way to the current document,
  // so that "previous good" and not the stale text ends up as the last save.
  WriteFileBytes(Path("Tunebu.ksd"), "stale backup");
  ASSERT_EQ(Save("new"), noErr);
  EXPECT_EQ(ReadFileBytes(target_), "new");
  EXPECT_EQ(ReadFileBytes(Path("KestelLastSave.ksd")), "previous good");
  EXPECT_EQ(FolderContents(folder_), (std::set<std::string>{"Tune.bysq", "KestelLastSave.ksd"}));
}

TEST_F(SaveFiles, AFullDiskLeavesThePreviousDocumentByteForByte) {
  // The length is given because the text contains a zero byte, where a plain C string would end: 8
  // + 1 + 8 + 1 = 18.
  const std::string previous("previous\0document\xff", 18);
  WriteFileBytes(target_, previous);
  WriteFileBytes(Path("KestelLastSave.ksd"), "older");
  // The new text has 44 bytes and so takes 11 writes. The chosen ones fail at the very start, just
  // after it, and with 16 bytes already in the fresh file.
  for (int32_t nth : {1, 2, 5}) {
    InjectFileWriteFault(nth, kErrDiskFull);
    EXPECT_EQ(Save("a much longer new document that does not fit"), kErrDiskFull) << nth;
    InjectFileWriteFault(0, noErr);
    EXPECT_EQ(gFileFullError, kErrDiskFull);
    // The save leaves the disk-full status in this global. It has to be cleared by hand, or the
    // next round would report it again.
    gFileFullError = noErr;
    EXPECT_EQ(ReadFileBytes(target_), previous) << nth;
    EXPECT_EQ(ReadFileBytes(Path("KestelLastSave.ksd")), "older");
    EXPECT_EQ(FolderContents(folder_), (std::set<std::string>{"Tune.bysq", "KestelLastSave.ksd"})) << nth;
  }
}

TEST_F(SaveFiles, AFailedMoveOverTheTargetKeepsIt) {
  // A folder under the target's name cannot be replaced by a file.
  fs::create_directory(target_);
  WriteFileBytes(target_ + "/inside", "kept");
  EXPECT_NE(Save("new", false), noErr);
  EXPECT_EQ(ReadFileBytes(target_ + "/inside"), "kept");
  EXPECT_EQ(FolderContents(folder_), std::set<std::string>{"Tune.bysq"});

  // With a backup wanted, the previous file comes back when the new one
  // cannot take its place.
  fs::remove_all(target_);
  WriteFileBytes(target_, "previous");
  SaveFile file;
  // The steps of Save are written out here because the test has to remove the fresh file between
  // the writing and the finish.
  ASSERT_EQ(BeginSaveFile(&spec_, &file), noErr);
  WriteCurrentFile("new", 3);
  fs::path written = file.path;
  // Starting from true shows that FinishSaveFile sets the flag itself when the backup has been
  // taken back.
  bool backupMade = true;
  // The fresh file vanishes before it can move: the previous file has gone
  // to the backup name by then and must come back.
  fs::remove(written);
  EXPECT_EQ(FinishSaveFile(&file, noErr, true, &backupMade), kErrFileNotFound);
  EXPECT_FALSE(backupMade);
  EXPECT_EQ(ReadFileBytes(target_), "previous");
  EXPECT_EQ(FolderContents(folder_), std::set<std::string>{"Tune.bysq"});
}

// What the target held at each moment between the save's file steps.
std::vector<std::pair<SaveStep, std::string>> gStepsSeen;
// The step hook receives nothing but the step, so the path it reads has to reach it through a
// global.
std::string gStepTarget;
void RecordTarget(SaveStep step) { gStepsSeen.emplace_back(step, ReadFileBytes(gStepTarget)); }

TEST_F(SaveFiles, TheTargetHoldsAWholeDocumentBetweenEveryTwoSteps) {
  using Seen = std::vector<std::pair<SaveStep, std::string>>;
  struct Case {
    const char* what;
    bool withBackup;
    Seen seen;
  };
  // A step is reported after its work is done, so the target still holds the old text once the
  // fresh file is complete and changes at TargetReplaced. Without a backup the middle step is not
  // reported at all.
  const Case cases[] = {
      {"with backup", true,
       {{SaveStep::FreshFileComplete, "old document"},
        {SaveStep::BackupMade, "old document"},
        {SaveStep::TargetReplaced, "new document"}}},
      {"without backup", false,
       {{SaveStep::FreshFileComplete, "old document"}, {SaveStep::TargetReplaced, "new document"}}},
  };
  gStepTarget = target_;
  SetSaveStepHook(RecordTarget);
  for (const Case& c : cases) {
    WriteFileBytes(target_, "old document");
    gStepsSeen.clear();
    EXPECT_EQ(Save("new document", c.withBackup), noErr) << c.what;
    EXPECT_EQ(gStepsSeen, c.seen) << c.what;
  }
  // The hook is global, so it is taken out again before later saves in this process run.
  SetSaveStepHook(nullptr);
}

// A save in a child process that dies at one of the moments between the
// file steps, the way a killed program does: no clean-up runs.
SaveStep gCrashStep = SaveStep::FreshFileComplete;
constexpr int kCrashedExit = 41;
constexpr int kNotCrashedExit = 42;
void CrashAt(SaveStep step) {
  // _exit ends the process without destructors, exit handlers or flushed streams, as a kill would.
  // The code 41 tells the parent that the step was reached, while 42 means that the save ran to
  // its end.
  if (step == gCrashStep) _exit(kCrashedExit);
}

TEST_F(SaveFiles, ACrashBetweenTheStepsLeavesAWholeDocumentUnderTheTargetsName) {
  struct Case {
    SaveStep step;
    const char* target;  // what the target holds after the crash
  };
  const Case cases[] = {
      {SaveStep::FreshFileComplete, "old document"},
      {SaveStep::BackupMade, "old document"},
      {SaveStep::TargetReplaced, "new document"},
  };
  for (const Case& c : cases) {
    const int step = int(c.step);
    folder_ = MakeTestFolder("saving_crash_" + std::to_string(step));
    target_ = folder_ + "/Tune.bysq";
    spec_ = SpecOfPath(target_);
    WriteFileBytes(target_, "old document");
    gCrashStep = c.step;
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The hook is set in the child alone. The parent runs a save of its own later and must not
      // stop in it.
      SetSaveStepHook(CrashAt);
      Save("new document");
      // A child that gets this far must end here too. Returning would run the rest of the test
      // program a second time.
      _exit(kNotCrashedExit);
    }
    int how = 0;
    // Besides giving the exit code, the wait releases the child's process id. The next save
    // decides by that id whether the fresh file belongs to a dead save.
    ASSERT_EQ(waitpid(child, &how, 0), child);
    ASSERT_TRUE(WIFEXITED(how));
    EXPECT_EQ(WEXITSTATUS(how), kCrashedExit) << step;
    EXPECT_EQ(ReadFileBytes(target_), c.target) << step;

    // The next save finds its way through whatever the crash left.
    ASSERT_EQ(Save("newest document"), noErr) << step;
    EXPECT_EQ(ReadFileBytes(target_), "newest document") << step;
    // The last-save copy is what the target held after the crash: the old document for the first
    // two steps, the new one once the target had been replaced.
    EXPECT_EQ(ReadFileBytes(Path("KestelLastSave.ksd")), c.target) << step;
    // Unless its id went to a new process meanwhile, the dead save's fresh
    // file went with this save.
    if (!ProcessIsRunning(child)) {
      EXPECT_EQ(FolderContents(folder_), (std::set<std::string>{"Tune.bysq", "KestelLastSave.ksd"})) << step;
    }
  }
}

TEST_F(SaveFiles, OnlyLeftoversOfDeadSavesAreRemoved) {
  const std::string dead = std::to_string(IdOfNoProcess());
  const std::string alive = std::to_string(getppid());
  // The second number is larger than a 32-bit process id can be, so no running process can own
  // that file and it counts as a leftover.
  const std::string gone[] = {".kestel-save-" + dead + ".tmp", ".kestel-save-99999999999.tmp"};
  // Near misses of the name, a live process's file, a dead-looking one that
  // an open file still holds (a save in another process-id space), and what
  // is no regular file stay.
  const std::string kept[] = {
      ".kestel-save-" + alive + ".tmp",   ".kestel-save-0" + dead + ".tmp", ".kestel-save-" + dead + ".tmp.bak",
      "kestel-save-" + dead + ".tmp",     ".kestel-save-" + dead + ".tmpx", ".kestel-save-+" + dead + ".tmp",
      ".kestel-save-.tmp",                ".kestel-save-" + dead + "x.tmp", "x.kestel-save-" + dead + ".tmp",
      ".Kestel-save-" + dead + ".tmp",    ".kestel-save-" + dead + "1.tmp", ".kestel-save-" + dead + "2.tmp",
      ".kestel-save-" + dead + "3.tmp",   "user file",
  };
  for (const std::string& name : gone) WriteFileBytes(Path(name.c_str()), "leftover");
  for (size_t i = 0; i < 10; ++i) WriteFileBytes(Path(kept[i].c_str()), "keep");
  WriteFileBytes(Path("user file"), "user's");
  NativeFile held = kNoNativeFile;
  // The file is created and kept open until after the save. Its id looks dead, so the open file is
  // the one sign that somebody still uses it.
  ASSERT_EQ(NativeFileOpen(Path(kept[10].c_str()).c_str(), FileAccess::ReadWrite, FileShare::Read,
                           FileDisposition::CreateNew, &held),
            noErr);
  fs::create_directory(Path(kept[11].c_str()));
  // Removing this name, or following it, must not touch the file it points to, whose content is
  // checked at the end.
  fs::create_symlink(Path("user file"), Path(kept[12].c_str()));
  // The name is one that would be removed beside the target. In another folder it stays, because
  // the clean-up looks just where the document is saved.
  const std::string elsewhere = MakeTestFolder("saving_elsewhere") + "/" + gone[0];
  WriteFileBytes(elsewhere, "another folder's");

  ASSERT_EQ(Save("new document"), noErr);
  CloseFile(held);
  EXPECT_EQ(ReadFileBytes(target_), "new document");
  std::set<std::string> left(std::begin(kept), std::end(kept));
  left.insert("Tune.bysq");
  EXPECT_EQ(FolderContents(folder_), left);
  EXPECT_EQ(ReadFileBytes(Path("user file")), "user's");
  EXPECT_EQ(ReadFileBytes(elsewhere), "another folder's");
}

TEST_F(SaveFiles, AFolderUnderTheTargetsNameIsRefusedAndLeftAlone) {
  fs::create_directory(target_);
  WriteFileBytes(target_ + "/inside", "the user's file");
  WriteFileBytes(Path("KestelLastSave.ksd"), "older");
  for (bool withBackup : {true, false}) {
    // The refusal leaves its status in gFileError, so it is cleared for the second round, which
    // then has to set it anew.
    gFileError = noErr;
    EXPECT_EQ(Save("new", withBackup), StatusFromErrno(EISDIR)) << withBackup;
    EXPECT_EQ(gFileError, StatusFromErrno(EISDIR)) << withBackup;
    EXPECT_EQ(gCurrentFile, kNoNativeFile) << withBackup;
    EXPECT_TRUE(fs::is_directory(target_)) << withBackup;
    EXPECT_EQ(FolderContents(target_), std::set<std::string>{"inside"}) << withBackup;
    EXPECT_EQ(ReadFileBytes(target_ + "/inside"), "the user's file") << withBackup;
    EXPECT_EQ(ReadFileBytes(Path("KestelLastSave.ksd")), "older") << withBackup;
    EXPECT_EQ(FolderContents(folder_), (std::set<std::string>{"Tune.bysq", "KestelLastSave.ksd"})) << withBackup;
  }
}

// fs::status follows links, so for a link this gives the mode of the file behind it. The mask
// keeps the permission bits with the set-id and sticky bits.
uint32_t ModeOf(const std::string& path) { return uint32_t(fs::status(path).permissions() & fs::perms::mask); }

// The permission bits of the fresh file once the document is in it.
std::string gFreshPath;
uint32_t gFreshMode = 0;
// The mode is taken while the document still lies under its temporary name, before any step that
// could correct it. This shows whether the content was more widely readable for a while than the
// document is.
void RecordFreshMode(SaveStep step) {
  if (step == SaveStep::FreshFileComplete) gFreshMode = ModeOf(gFreshPath);
}

TEST_F(SaveFiles, TheDocumentKeepsItsPermissionBits) {
  // The fresh file's name contains the id of the saving process, which here is the test itself.
  gFreshPath = Path((".kestel-save-" + std::to_string(getpid()) + ".tmp").c_str());
  SetSaveStepHook(RecordFreshMode);
  // The list includes 0444 because moving a file over a name needs write permission for the folder
  // and not for the file replaced, so a read-only document can still be saved.
  for (uint32_t mode : {0600u, 0640u, 0604u, 0444u, 0755u, 0666u}) {
    // The old file is removed first, since the round after 0444 could not open a read-only file
    // for writing as an ordinary user.
    fs::remove(target_);
    WriteFileBytes(target_, "previous");
    fs::permissions(target_, fs::perms(mode));
    for (bool withBackup : {true, false}) {
      // Zero is none of the modes tested, so a hook that does not run shows as a mismatch instead
      // of passing with the value of the round before.
      gFreshMode = 0;
      ASSERT_EQ(Save("new", withBackup), noErr) << std::oct << mode;
      EXPECT_EQ(ReadFileBytes(target_), "new");
      EXPECT_EQ(ModeOf(target_), mode) << std::oct << mode;
      // Never more open than the document, not even while it is written.
      EXPECT_EQ(gFreshMode, mode) << std::oct << mode;
    }
    EXPECT_EQ(ModeOf(Path("KestelLastSave.ksd")), mode) << std::oct << mode;
  }
  SetSaveStepHook(nullptr);

  // A first save takes what the umask leaves.
  fs::remove(target_);
  mode_t mask = umask(027);
  // EXPECT lets the test go on after a failure, so the umask is put back. An ASSERT would leave it
  // at 027 for the tests that follow. The mode expected is 0666 without the bits of 027, which is
  // 0640.
  EXPECT_EQ(Save("first"), noErr);
  umask(mask);
  EXPECT_EQ(ModeOf(target_), 0640u);
}

// A missing file gives -1, which differs from the groups it is compared with and so fails the
// check.
gid_t GroupOf(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 ? info.st_gid : gid_t(-1);
}

// A group other than the user's own that the user may give a file: any
// group for the superuser, else one the user is a member of; -1 for none.
gid_t AnotherGivableGroup() {
  const gid_t own = getegid();
  if (geteuid() == 0) {
    setgrent();
    gid_t found = gid_t(-1);
    while (const group* entry = getgrent())
      if (entry->gr_gid != own) {
        // The id is copied out before endgrent, because the entry belongs to the group database
        // and may not outlast it.
        found = entry->gr_gid;
        break;
      }
    endgrent();
    return found;
  }
  std::vector<gid_t> groups(size_t(getgroups(0, nullptr)));
  groups.resize(size_t(std::max(0, getgroups(int(groups.size()), groups.data()))));
  for (gid_t g : groups)
    if (g != own) return g;
  return gid_t(-1);
}

// A document shared through a group (mode 0640, a group of the user's
// choosing) stays shared after a save: the new file, and the last-save copy
// of the previous one, belong to that group, not to the user's own.
TEST_F(SaveFiles, TheDocumentKeepsItsGroup) {
  const gid_t shared = AnotherGivableGroup();
  if (shared == gid_t(-1)) GTEST_SKIP() << "the user may give a file no group but the own one";
  // The round with a backup has to come first. The one without makes no last-save copy, and its
  // check finds the file from the round before.
  for (bool withBackup : {true, false}) {
    SCOPED_TRACE(withBackup);
    fs::remove(target_);
    WriteFileBytes(target_, "previous");
    // An owner of -1 leaves the owner unchanged, so this changes the group alone.
    ASSERT_EQ(chown(target_.c_str(), uid_t(-1), shared), 0);
    fs::permissions(target_, fs::perms(0640));
    ASSERT_EQ(Save("new", withBackup), noErr);
    EXPECT_EQ(ReadFileBytes(target_), "new");
    EXPECT_EQ(GroupOf(target_), shared);
    EXPECT_EQ(ModeOf(target_), 0640u);
    EXPECT_EQ(GroupOf(Path("KestelLastSave.ksd")), shared);
  }
  // A first save belongs to the user's group.
  fs::remove(target_);
  ASSERT_EQ(Save("first"), noErr);
  EXPECT_EQ(GroupOf(target_), getegid());
}

TEST_F(SaveFiles, SavingThroughALinkReplacesTheFileItNamesBesideIt) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> links;  // link (in the folder) and its content
    const char* real;                                        // the file the chain ends at, below the folder
    bool existed;
  };
  // An @ at the start of a link's content stands for the test folder, whose path is not known
  // until the round runs. In the chain the second link starts with .. because a relative link
  // counts from the folder it lies in.
  const Case cases[] = {
      {"absolute link", {{"Tune.bysq", "@/real/Song.bysq"}}, "real/Song.bysq", true},
      {"relative link", {{"Tune.bysq", "real/Song.bysq"}}, "real/Song.bysq", true},
      {"chain of links", {{"Tune.bysq", "other/Hop.bysq"}, {"other/Hop.bysq", "../real/Song.bysq"}},
       "real/Song.bysq", true},
      {"dangling link", {{"Tune.bysq", "real/New.bysq"}}, "real/New.bysq", false},
  };
  for (const Case& c : cases) {
    folder_ = MakeTestFolder("saving_links");
    target_ = Path("Tune.bysq");
    spec_ = SpecOfPath(target_);
    fs::create_directory(Path("real"));
    fs::create_directory(Path("other"));
    for (const auto& [link, content] : c.links) {
      fs::create_symlink(content[0] == '@' ? folder_ + content.substr(1) : content, Path(link.c_str()));
    }
    const std::string real = Path(c.real);
    if (c.existed) {
      WriteFileBytes(real, "old document");
      // The mode is set on the real file and checked there after the save, so the permission bits
      // must be read through the links too.
      fs::permissions(real, fs::perms(0600));
    }

    ASSERT_EQ(Save("new document"), noErr) << c.what;
    EXPECT_EQ(ReadFileBytes(real), "new document") << c.what;
    EXPECT_EQ(ReadFileBytes(target_), "new document") << c.what;
    for (const auto& [link, content] : c.links) {
      // The links must survive with their old content. A save that moved its file over the name it
      // was given would put a plain file in the link's place.
      EXPECT_TRUE(fs::is_symlink(Path(link.c_str()))) << c.what << ": " << link;
      EXPECT_EQ(fs::read_symlink(Path(link.c_str())).string(),
                content[0] == '@' ? folder_ + content.substr(1) : content) << c.what;
    }
    // Everything the save leaves goes beside the real file.
    const std::string name = fs::path(real).filename().string();
    if (c.existed) {
      EXPECT_EQ(ModeOf(real), 0600u) << c.what;
      EXPECT_EQ(ReadFileBytes(Path("real/KestelLastSave.ksd")), "old document") << c.what;
      EXPECT_EQ(FolderContents(Path("real")), (std::set<std::string>{name, "KestelLastSave.ksd"})) << c.what;
    } else {
      EXPECT_EQ(FolderContents(Path("real")), std::set<std::string>{name}) << c.what;
    }
    // The folder of the link gains nothing: neither the temporary file nor the last-save copy may
    // appear there, since a move stays within one file system just when both names lie beside the
    // real file.
    std::set<std::string> top{"Tune.bysq", "real", "other"};
    EXPECT_EQ(FolderContents(folder_), top) << c.what;
  }
}

TEST_F(SaveFiles, ALoopOfLinksIsRefusedBeforeAnythingIsWritten) {
  // The two links point at each other, so there is no file at the end of the chain and resolving
  // it stops with ELOOP.
  fs::create_symlink("Loop.bysq", target_);
  fs::create_symlink("Tune.bysq", Path("Loop.bysq"));
  EXPECT_EQ(Save("new document"), StatusFromErrno(ELOOP));
  EXPECT_EQ(gCurrentFile, kNoNativeFile);
  EXPECT_TRUE(fs::is_symlink(target_));
  EXPECT_EQ(FolderContents(folder_), (std::set<std::string>{"Tune.bysq", "Loop.bysq"}));
}

TEST_F(SaveFiles, AFailedLastSaveCopyKeepsTheNewDocumentAndTheBackup) {
  WriteFileBytes(target_, "previous");
  fs::create_directory(Path("KestelLastSave.ksd"));
  // With a file inside, the folder is not empty, so a file cannot be moved onto its name. The
  // backup then keeps the name Tunebu.ksd, and the previous version is not lost.
  WriteFileBytes(Path("KestelLastSave.ksd") + "/blocker", "x");
  ASSERT_EQ(Save("new"), noErr);
  EXPECT_NE(lastSaveStatus_, noErr);
  EXPECT_EQ(ReadFileBytes(target_), "new");
  EXPECT_EQ(ReadFileBytes(Path("Tunebu.ksd")), "previous");

  // The next save replaces the backup left behind.
  fs::remove_all(Path("KestelLastSave.ksd"));
  ASSERT_EQ(Save("newer"), noErr);
  EXPECT_EQ(lastSaveStatus_, noErr);
  EXPECT_EQ(ReadFileBytes(target_), "newer");
  // The last save is now "new", the version just before this one. The "previous" in the leftover
  // backup has been replaced.
  EXPECT_EQ(ReadFileBytes(Path("KestelLastSave.ksd")), "new");
  EXPECT_EQ(FolderContents(folder_), (std::set<std::string>{"Tune.bysq", "KestelLastSave.ksd"}));
}

TEST_F(SaveFiles, SavingUnderTheLastSaveNameKeepsTheNewDocument) {
  target_ = Path("KestelLastSave.ksd");
  spec_ = SpecOfPath(target_);
  WriteFileBytes(target_, "previous");
  ASSERT_EQ(Save("new"), noErr);
  EXPECT_EQ(ReadFileBytes(target_), "new");
  // Here the target itself has the last-save name. Moving the backup there would put the previous
  // version over the one just saved, so the backup keeps its own name.
  EXPECT_EQ(ReadFileBytes(Path("KestelLastSavebu.ksd")), "previous");
}

TEST_F(SaveFiles, AMissingFolderFailsBeforeAnythingIsWritten) {
  // Just the spec changes, so folder_ still names the existing folder, which must stay empty.
  spec_ = SpecOfPath(folder_ + "/no/such/Tune.bysq");
  EXPECT_EQ(Save("new"), kErrFileNotFound);
  EXPECT_EQ(gCurrentFile, kNoNativeFile);
  EXPECT_EQ(FolderContents(folder_), std::set<std::string>{});
}

// --- Bundles ---------------------------------------------------------------

class Bundles : public ::testing::Test {
 protected:
  // Reading a bundle works through globals: the current file, the error states, the document's
  // name and the two specs. They are set to a known start here, and the journal is cleared so that
  // its messages can be counted per test.
  void SetUp() override {
    folder_ = MakeTestFolder("bundles");
    path_ = folder_ + "/Song Pack.bndl";
    gFileError = noErr;
    gFileFullError = noErr;
    gWalkAbort = 0;
    gMemoryErrorPending = 0;
    gModalActive = 0;
    MessageJournalClear();
    RecordReports();
    gDocumentSpec = SpecOfPath(path_);
    gSaveSpec = SpecOfPath(path_);
    std::memset(gDocumentName, 0, sizeof gDocumentName);
  }
  void TearDown() override {
    // A test that stopped early may still have its bundle open. The next one needs the current
    // file to be free.
    if (gCurrentFile != kNoNativeFile) CloseFile(gCurrentFile);
    gCurrentFile = kNoNativeFile;
    gFileError = noErr;
  }
  // Opens a bundle whose media part is `bytes` as the current file.
  void OpenBundle(const std::string& bytes) {
    WriteFileBytes(path_, bytes);
    FileSpec spec = SpecOfPath(path_);
    // An ASSERT in a helper leaves the helper and not the test, so the test goes on with whatever
    // gCurrentFile then holds.
    ASSERT_EQ(OpenFileSpec(&spec, kOpenRead, &gCurrentFile), noErr);
  }
  static std::string Version(uint32_t version) {
    uint8_t bytes[4];
    WriteBE32(bytes, version);
    return std::string(reinterpret_cast<const char*>(bytes), 4);
  }
  std::string folder_;
  std::string path_;
};

TEST_F(Bundles, NameComesFromTheBundleOrItsFileAndTheBundleIsNeverSavedOver) {
  // The name field takes 64 bytes, with a length byte of 12 in front of the 12 letters and zeros
  // after them.
  std::string name(64, '\0');
  name[0] = 12;
  std::memcpy(&name[1], "Bundled Song", 12);
  OpenBundle(Version(1) + name);
  EXPECT_EQ(ReadBundleMedia(), noErr);
  EXPECT_EQ(Text(gDocumentName), "Bundled Song");
  // An empty save name makes the next save ask for one, which keeps a song read from a bundle from
  // being written over it.
  EXPECT_EQ(gSaveSpec.name[0], 0);
  CloseFile(gCurrentFile);

  gSaveSpec = SpecOfPath(path_);
  OpenBundle(Version(0));
  EXPECT_EQ(ReadBundleMedia(), noErr);
  // A version 0 bundle has no name in its media part, so the document takes the bundle's file
  // name, extension included.
  EXPECT_EQ(Text(gDocumentName), "Song Pack.bndl");
  EXPECT_EQ(gSaveSpec.name[0], 0);
  EXPECT_EQ(JournalMessageCount(), 0u);
}

TEST_F(Bundles, BadOrCutMediaPartsAreShownOnceAndKeepTheSong) {
  struct Case {
    const char* what;
    std::string bytes;
    OSErr status;
  };
  // The length 2 is given because a C string of zero bytes would be empty. In the last case the
  // name claims five letters and the file ends after two.
  const Case cases[] = {
      {"unknown version", Version(3), -4},
      {"version cut short", std::string("\0\0", 2), kErrEndOfFile},
      {"name cut short", Version(2) + "\x05Sh", kErrEndOfFile},
  };
  for (const Case& c : cases) {
    MessageJournalClear();
    RecordReports();
    gSaveSpec = SpecOfPath(path_);
    OpenBundle(c.bytes);
    EXPECT_EQ(ReadBundleMedia(), c.status) << c.what;
    // The status comes back as the result while the global is already clear again, so bad media do
    // not make later file work fail. The save name is emptied even on these paths.
    EXPECT_EQ(gFileError, noErr) << c.what;
    EXPECT_EQ(gSaveSpec.name[0], 0) << c.what;
    EXPECT_EQ(JournalMessageCount(), 1u) << c.what;
    CloseFile(gCurrentFile);
    gCurrentFile = kNoNativeFile;
  }
}

// --- Saving a song ------------------------------------------------------------

// Answers of the "Save?" alert and of the Save As dialog for the song tests.
int32_t gAlertAnswer = kItemOk;
int32_t gAlertsShown = 0;
// Answers a modal dialog at once with OK, so that an error shown during a test does not wait for a
// user.
bool AnswerAlert(const ModalRequest&, intptr_t* answer) {
  *answer = kItemOk;  // the Error dialog
  return true;
}
// Other alerts get kAlertNotShown and are not counted, so gAlertsShown counts the save question
// alone.
uint16_t AnswerSaveQuestion(int16_t alertId) {
  if (alertId != kSaveChangesAlert) return kAlertNotShown;
  ++gAlertsShown;
  return uint16_t(gAlertAnswer);
}

std::vector<std::string> gChoices;  // the paths the Save As chooser answers, in turn; empty: cancel
int32_t gDialogsShown = 0;

// What the user interface's save chooser does for the document, answered
// as a user would: the next path of gChoices as the song document type, or
// a cancel; then the routine that writes the file chosen.
OSErr SaveThroughTheChooser(const OSType*, int16_t typeCount, int16_t titleIndex, ConstStringPtr, FileReply* reply,
                            const FileSpec*, int16_t, SaveRoutine save, uint8_t* context) {
  ++gDialogsShown;
  Str255 title;
  GetMiscString(titleIndex, title);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(title + 1), title[0]), "Save Kestel Document as:");
  EXPECT_EQ(typeCount, 2);  // the song documents, then the stationery
  // Cleared first, so that a cancel or a path that cannot be converted leaves the reply marked as
  // not chosen.
  reply->good = 0;
  if (gChoices.empty()) return kErrUserCanceled;
  if (OSErr status = TbPathToFileSpec(gChoices.front().c_str(), &reply->spec); status != noErr) return status;
  // The choice is taken off the list before the save routine runs. If the dialog comes back for a
  // refused name, it finds the next one.
  gChoices.erase(gChoices.begin());
  reply->good = 1;
  reply->filterIndex = 0;
  context[0] = 1;
  return save(reply, context);
}

class SongSaving : public DocumentSong {
 protected:
  void SetUp() override {
    // The base fixture comes first, because BuildSong below needs the document it prepares.
    // TearDown runs the other way round and puts the chooser, the question and the name back
    // before the base cleans up.
    DocumentSong::SetUp();
    std::memcpy(savedAppName_, gAppName, sizeof savedAppName_);
    std::strcpy(gAppName, "Kestel");
    folder_ = MakeTestFolder("song_saving");
    target_ = folder_ + "/Song.bysq";
    gSaveReply = FileReply{};
    gSaveSpec = SpecOf(target_);
    gDocumentSpec = FileSpec{};
    gModalActive = 0;
    gFileError = noErr;
    gFileFullError = noErr;
    gAlertAnswer = kItemOk;
    gAlertsShown = 0;
    gChoices.clear();
    gDialogsShown = 0;
    WinSetModalHook(AnswerAlert);
    savedChooser_ = gUserInterface.ChooseFileToSave;
    gUserInterface.ChooseFileToSave = SaveThroughTheChooser;
    savedAsk_ = gUserFeedback.Ask;
    gUserFeedback.Ask = AnswerSaveQuestion;
    BuildSong();
    // Set after BuildSong, so the tests start with unsaved changes whatever building the song did
    // to the flag.
    gDocumentDirty = 1;
  }
  void TearDown() override {
    InjectFileWriteFault(0, noErr);
    gUserInterface.ChooseFileToSave = savedChooser_;
    gUserFeedback.Ask = savedAsk_;
    std::memcpy(gAppName, savedAppName_, sizeof savedAppName_);
    DocumentSong::TearDown();
  }
  std::string Path(const char* name) { return folder_ + "/" + name; }

  char savedAppName_[32];
  std::string folder_;
  std::string target_;
  decltype(gUserInterface.ChooseFileToSave) savedChooser_ = nullptr;
  decltype(gUserFeedback.Ask) savedAsk_ = nullptr;
};

TEST_F(SongSaving, SavedSongReadsBackAndTheSecondSaveKeepsTheFirstAsLastSave) {
  ASSERT_EQ(SaveDocument(&gSaveReply, 0), noErr);
  EXPECT_EQ(gDocumentDirty, 0);
  EXPECT_TRUE(SameFileSpec(&gDocumentSpec, &gSaveSpec, false));
  EXPECT_EQ(FolderContents(folder_), std::set<std::string>{"Song.bysq"});
  EXPECT_TRUE(Messages().empty());
  const std::vector<uint8_t> first = FileBytes(target_);
  const std::string song = Dump();

  // The same song written straight by the writer gives the same bytes.
  ASSERT_EQ(WriteTo(folder_ + "/reference.tmp"), noErr);
  EXPECT_EQ(FileBytes(folder_ + "/reference.tmp"), first);
  fs::remove(folder_ + "/reference.tmp");

  // One changed header field is enough to make the second file differ from the first, so the
  // last-save copy cannot be mistaken for the new document.
  gDocHeader.listFontSize = uint16_t(gDocHeader.listFontSize + 1);
  gDocumentDirty = 1;
  ASSERT_EQ(SaveDocument(&gSaveReply, 0), noErr);
  EXPECT_EQ(FolderContents(folder_), (std::set<std::string>{"Song.bysq", "KestelLastSave.ksd"}));
  EXPECT_EQ(FileBytes(Path("KestelLastSave.ksd")), first);
  EXPECT_NE(FileBytes(target_), first);

  gDocHeader.listFontSize = uint16_t(gDocHeader.listFontSize - 1);
  const std::string lastSave = Path("KestelLastSave.ksd");
  ReadFrom(lastSave);
  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(Dump(), song);
}

TEST_F(SongSaving, AFullDiskKeepsThePreviousDocumentAndTheSongDirty) {
  ASSERT_EQ(SaveDocument(&gSaveReply, 0), noErr);
  const std::vector<uint8_t> previous = FileBytes(target_);
  gDocumentDirty = 1;
  InjectFileWriteFault(3, kErrDiskFull);
  EXPECT_EQ(SaveDocument(&gSaveReply, 0), kErrDiskFull);
  InjectFileWriteFault(0, noErr);
  EXPECT_EQ(FileBytes(target_), previous);
  EXPECT_EQ(FolderContents(folder_), std::set<std::string>{"Song.bysq"});
  EXPECT_EQ(gDocumentDirty, 1);
  // After a failed save the document's spec is empty, although the save before it had set it. The
  // dirty flag stays, so the song still counts as unsaved.
  EXPECT_EQ(gDocumentSpec.name[0], 0);
  EXPECT_EQ(gFileFullError, noErr);
  EXPECT_EQ(Messages(), std::vector<std::string>{"Insufficient space to Save file!"});
}

// Whatever a save writes reads back: a song the format cannot hold (more
// than 32 tracks in a section, or a track without its own number 0 to 31)
// is refused whole with a message, and the file keeps the last save.
TEST_F(SongSaving, ASongTheFormatCannotHoldIsRefusedAndTheFileKept) {
  ASSERT_EQ(SaveDocument(&gSaveReply, 0), noErr);
  const std::vector<uint8_t> previous = FileBytes(target_);
  // Makes a change in section 1 and then returns to section 0. A section is locked again after it
  // has been selected, before its tracks are used.
  auto inSection1 = [](const std::function<void()>& change) {
    SelectSectionByIndex(1);
    RelockCurrentSection();
    change();
    SelectSectionByIndex(0);
    RelockCurrentSection();
  };
  // Works on whichever section is current, so it has to be called inside inSection1 or
  // inSubsection. The tracks are cleared before their number is set anew.
  auto tracks = [](int32_t count) {
    gWalkAbort = 0;
    ForEachTrack(ClearTrackContents, nullptr);
    ResetSectionTracks(count);
  };
  // Reaches the subsection through a reference of a track in section 0. The push and the pop
  // belong together: the pop brings back the section that was current before.
  auto inSubsection = [this](const std::function<void()>& change) {
    SelectSectionByIndex(0);
    RelockCurrentSection();
    PushCurrentSection();
    SetCurrentSection(TrackSubsectionRef(TrackAt(2), 1)->section);
    RelockCurrentSection();
    change();
    PopCurrentSection();
  };
  struct Case {
    const char* what;
    std::function<void()> change;
    std::function<void()> undo;
  };
  const Case cases[] = {
      {"33 tracks in a section", [&] { inSection1([&] { tracks(33); }); },
       [&] { inSection1([&] { tracks(2); }); }},
      {"an unnumbered track", [&] { inSection1([] { GetTrackByIndex(1)->number = kUnnumberedTrack; }); },
       [&] { inSection1([] { GetTrackByIndex(1)->number = 1; }); }},
      {"33 tracks in a section a track refers to", [&] { inSubsection([&] { tracks(33); }); },
       [&] { inSubsection([&] { tracks(1); }); }},
  };
  for (const Case& c : cases) {
    c.change();
    gDocumentDirty = 1;
    ClearMessages();
    // The three cases give the same status, the unnumbered track too, since each breaks the rule
    // that a section has at most 32 tracks numbered 0 to 31.
    EXPECT_EQ(SaveDocument(&gSaveReply, 0), kMsgTooManyTracks) << c.what;
    ASSERT_EQ(Messages().size(), 1u) << c.what;
    EXPECT_NE(Messages()[0].find("more than 32 tracks"), std::string::npos) << c.what << ": " << Messages()[0];
    EXPECT_EQ(FileBytes(target_), previous) << c.what;
    EXPECT_EQ(FolderContents(folder_), std::set<std::string>{"Song.bysq"}) << c.what;
    EXPECT_EQ(gDocumentDirty, 1) << c.what;
    c.undo();
    // The save name is set again so that the next case starts with the same target, whatever the
    // refused save did to it.
    gSaveSpec = SpecOf(target_);
  }

  // 32 tracks fit, and read back.
  inSection1([&] { tracks(32); });
  ClearMessages();
  ASSERT_EQ(SaveDocument(&gSaveReply, 1), noErr);
  ReadFrom(target_);
  EXPECT_TRUE(Messages().empty());
  SelectSectionByIndex(1);
  RelockCurrentSection();
  EXPECT_EQ(gCurrentSection->trackCount, 32);
}

TEST_F(SongSaving, TheAutoSaveMakesNoCopyAndAFailedCopyIsOnlyReported) {
  ASSERT_EQ(SaveDocument(&gSaveReply, 1), noErr);
  gDocumentDirty = 1;
  // The file exists and is not empty by now, so a normal save would keep a copy. The argument 1 is
  // what prevents it.
  ASSERT_EQ(SaveDocument(&gSaveReply, 1), noErr);
  EXPECT_EQ(FolderContents(folder_), std::set<std::string>{"Song.bysq"});

  // The last-save name is taken by a folder: the copy fails, the save holds.
  fs::create_directory(Path("KestelLastSave.ksd"));
  WriteFileBytes(Path("KestelLastSave.ksd") + "/blocker", "x");
  const std::vector<uint8_t> previous = FileBytes(target_);
  gDocumentDirty = 1;
  EXPECT_EQ(SaveDocument(&gSaveReply, 0), noErr);
  EXPECT_EQ(gDocumentDirty, 0);
  // The failed copy is shown in one message, while the result stays noErr and the document is
  // clean. The previous version remains under its backup name.
  EXPECT_EQ(Messages().size(), 1u);
  EXPECT_EQ(FileBytes(Path("Songbu.ksd")), previous);
  EXPECT_EQ(FileBytes(target_).size(), previous.size());
}

TEST_F(SongSaving, AFolderUnderTheTargetsNameIsReportedAndTheSongStaysDirty) {
  fs::create_directory(target_);
  WriteFileBytes(target_ + "/inside", "the user's file");
  EXPECT_EQ(SaveDocument(&gSaveReply, 0), StatusFromErrno(EISDIR));
  EXPECT_EQ(gDocumentDirty, 1);
  EXPECT_EQ(gDocumentSpec.name[0], 0);
  EXPECT_EQ(Messages().size(), 1u);
  EXPECT_EQ(ReadFileBytes(target_ + "/inside"), "the user's file");
  EXPECT_EQ(FolderContents(folder_), std::set<std::string>{"Song.bysq"});
}

TEST_F(SongSaving, TheSongKeepsTheNameOfTheLinkItWasSavedThrough) {
  fs::create_directory(Path("real"));
  fs::create_symlink("real/Song.bysq", target_);
  ASSERT_EQ(SaveDocument(&gSaveReply, 0), noErr);
  gDocumentDirty = 1;
  ASSERT_EQ(SaveDocument(&gSaveReply, 0), noErr);
  EXPECT_TRUE(fs::is_symlink(target_));
  // The document keeps the path the user chose, which is the link. Had it taken the real path,
  // later saves would pass the link by.
  EXPECT_EQ(Text(gDocumentSpec.name), target_);
  // The song did not change between the two saves, so the new file and the last-save copy of the
  // first one have the same bytes.
  EXPECT_EQ(FileBytes(Path("real/Song.bysq")), FileBytes(Path("real/KestelLastSave.ksd")));
  EXPECT_EQ(FolderContents(folder_), (std::set<std::string>{"Song.bysq", "real"}));
  EXPECT_EQ(FolderContents(Path("real")), (std::set<std::string>{"Song.bysq", "KestelLastSave.ksd"}));
}

TEST_F(SongSaving, UntitledAndBundleTargetsAskForANameFirst) {
  gSaveSpec.name[0] = 0;
  EXPECT_EQ(SaveDocument(&gSaveReply, 0), kErrNoSaveName);
  EXPECT_EQ(Messages().size(), 1u);
  EXPECT_EQ(gDocumentDirty, 1);
  EXPECT_EQ(FolderContents(folder_), std::set<std::string>{});
  ClearMessages();

  // A bundle is never saved over: the dialog comes back until another name
  // is chosen, and the document takes that name.
  gSaveSpec = SpecOf(Path("Pack.bndl"));
  // The first choice is a bundle again and is refused, the second is accepted, which makes two
  // dialogs. The save with no name above showed none, as the total of 2 also proves.
  gChoices = {Path("Again.bndl"), Path("Chosen.bysq")};
  EXPECT_EQ(SaveDocument(&gSaveReply, 0), noErr);
  EXPECT_EQ(gDialogsShown, 2);
  EXPECT_EQ(FolderContents(folder_), std::set<std::string>{"Chosen.bysq"});
  EXPECT_EQ(Text(gDocumentName), "Chosen.bysq");
  EXPECT_EQ(Text(gSaveSpec.name), Path("Chosen.bysq"));
  EXPECT_EQ(gDocumentDirty, 0);
}

TEST_F(SongSaving, SaveQuestionFollowsTheButtons) {
  struct Case {
    const char* what;
    uint8_t dirty;
    int32_t button;
    bool named;
    bool mustStop;
    int32_t alerts;
    bool saved;
  };
  // The third and fourth truth values differ in meaning: mustStop tells the caller to give up what
  // it was about to do. An alert that could not be shown counts like Cancel, so changes are not
  // dropped without an answer, while Don't Save lets the caller go on.
  const Case cases[] = {
      {"clean document", 0, kItemOk, true, false, 0, false},
      {"Don't Save", 1, 3, true, false, 1, false},
      {"Cancel", 1, kItemCancel, true, true, 1, false},
      {"alert not shown", 1, 65535, true, true, 1, false},
      {"Save", 1, kItemOk, true, false, 1, true},
      {"Save, untitled, dialog cancelled", 1, kItemOk, false, true, 1, false},
  };
  for (const Case& c : cases) {
    // The file of an earlier round is removed, so its existence afterwards tells whether this
    // round saved.
    fs::remove(target_);
    gSaveSpec = SpecOf(target_);
    if (!c.named) gSaveSpec.name[0] = 0;
    gDocumentDirty = c.dirty;
    gAlertAnswer = c.button;
    gAlertsShown = 0;
    EXPECT_EQ(ConfirmSaveChanges(2), c.mustStop) << c.what;
    EXPECT_EQ(gAlertsShown, c.alerts) << c.what;
    EXPECT_EQ(fs::exists(target_), c.saved) << c.what;
  }
}

TEST_F(SongSaving, ClearingLeavesOneEmptySectionAndNoDocumentBlocks) {
  // Checks the starting point: without a block in this slot, the empty slot expected after
  // clearing would prove nothing.
  ASSERT_NE(gDocHeader.remoteControlSlot.presence, 0u);
  gDocHeader.synthPortSlot = {HandleOf(Bytes("ports")), 0};
  ClearDocument();
  // The tracks of the old song are gone, so the current track has to point at the dummy and not
  // into a section that was cleared.
  EXPECT_EQ(gCurrentTrack, &gDummyTrack);
  ASSERT_NE(gSectionHandles[0], 0u);
  for (int32_t slot = 1; slot < SectionSlotCount(); ++slot) EXPECT_EQ(gSectionHandles[slot], 0u) << slot;
  SelectSectionByIndex(0);
  RelockCurrentSection();
  EXPECT_EQ(gCurrentSection->trackCount, 1);
  for (const DocumentBlockSlot* slot : {&gDocHeader.remoteControlSlot, &gDocHeader.opaqueSlotB,
                                        &gDocHeader.missingFileSlot, &gDocHeader.synthPortSlot}) {
    // The value is copied to a local because EXPECT_EQ takes references, and the local avoids
    // binding one to a field inside the record. The two handles below are copied for the same
    // reason.
    Handle presence = slot->presence;
    EXPECT_EQ(presence, 0u);
  }
  Handle first = GetOutputRecord(0)->storedSysex;
  Handle second = GetOutputRecord(1)->storedSysex2;
  EXPECT_EQ(first, 0u);
  EXPECT_EQ(second, 0u);
}

}  // namespace
