// The program's folders: the shared settings folder made with the default
// umask (never open to everyone), folders made or claimed under other
// umasks, the program's own folder when a system folder cannot be had, the
// add-on resources folder, simple file specs, and files deleted with their
// resource companion.
#include "core/program_folders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/files.h"
#include "platform/program_path.h"
#include "tests/support/test_env.h"

namespace {

std::string ProgramFolder() {
  char path[kMaxNativePath];
  EXPECT_EQ(ProgramFilePath(path, sizeof path), noErr);
  const std::string whole(path);
  // The cut is made before the last slash, so callers add their own.
  return whole.substr(0, whole.rfind('/'));
}

TEST(ProgramFolders, TheSettingsFolderIsMadeWithTheDefaultUmask) {
  // The umask belongs to the whole process. It is put back before the first ASSERT, which returns
  // from the test on failure and would otherwise leave 022 in force for later tests.
  const mode_t saved = umask(022);
  char path[kMaxNativePath];
  const OSErr status =
      GetFolderPathWithSubfolder(path, sizeof path, kCsidlCommonAppData, "/DevuvaRuzirudeda", "Preferences");
  umask(saved);
  ASSERT_EQ(status, noErr);
  EXPECT_EQ(std::string(path), TestHome() + "/DevuvaRuzirudeda/Preferences");
  struct stat info;
  // The mode is checked on the subfolder, which the call has to make. "Preferences" is only a name
  // joined to the path.
  ASSERT_EQ(stat((TestHome() + "/DevuvaRuzirudeda").c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0755u);
  EXPECT_EQ(info.st_mode & S_IWOTH, 0u);
}

TEST(ProgramFolders, FoldersMadeOrClaimedFollowTheUmaskAndAreNeverWritableByOthers) {
  const struct {
    mode_t umask;
    mode_t mode;
  } cases[] = {{022, 0755}, {077, 0700}, {002, 0775}, {0, 0775}};
  // The expected modes are 0777 less the umask bits: 022 leaves 0755, 077 leaves 0700, 002 leaves
  // 0775. A umask of 0 would leave 0777, but the write bit for others is removed in any case,
  // which gives 0775.
  const std::string base = MakeTestFolder("full-control");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.umask);
    // The umask is written in decimal, so 022 gives "made18". The parent does not exist yet
    // either, so one call has to make both levels.
    const std::string folder = base + "/made" + std::to_string(c.umask) + "/inner";
    const mode_t saved = umask(c.umask);
    const OSErr made = CreateDirectoryWithFullControl(folder.c_str());
    const OSErr again = CreateDirectoryWithFullControl(folder.c_str());
    struct stat info;
    const bool found = stat(folder.c_str(), &info) == 0;
    // The mode is kept now because the second stat below reuses the same struct.
    const mode_t madeMode = info.st_mode & 0777;
    // An existing folder open to everyone is claimed the same way.
    chmod(folder.c_str(), 0777);
    const OSErr claimed = SetFolderFullControl(folder.c_str());
    stat(folder.c_str(), &info);
    // Restored ahead of the checks, so that a failed ASSERT cannot leave the changed umask behind.
    umask(saved);
    EXPECT_EQ(made, noErr);
    EXPECT_EQ(again, noErr);  // already there
    ASSERT_TRUE(found);
    EXPECT_EQ(madeMode, c.mode);
    EXPECT_EQ(claimed, noErr);
    EXPECT_EQ(info.st_mode & 0777, c.mode);
  }
  WriteFileBytes(base + "/file", "x");
  // A plain file in the way is a duplicate when a folder is to be made, but counts as no folder at
  // all when one is to be claimed, the same as a missing path.
  EXPECT_EQ(CreateDirectoryWithFullControl((base + "/file").c_str()), kErrDuplicateFile);
  EXPECT_EQ(SetFolderFullControl((base + "/file").c_str()), kErrFileNotFound);
  EXPECT_EQ(SetFolderFullControl((base + "/missing").c_str()), kErrFileNotFound);
}

TEST(ProgramFolders, AFileIsDeletedWithItsResourceCompanion) {
  const std::string folder = MakeTestFolder("companion");
  // The second pass has no companion file, and its absence must not turn the deletion into an
  // error.
  for (bool companion : {true, false}) {
    SCOPED_TRACE(companion);
    const std::string path = folder + "/Movie.mov";
    WriteFileBytes(path, "data");
    if (companion) WriteFileBytes(path + ".rsrc", "fork");
    // A companion of another file in the same folder must survive, so the deletion has to go by
    // the exact name.
    WriteFileBytes(folder + "/Other.mov.rsrc", "another file's fork");
    FileSpec spec = SpecOfPath(path);
    EXPECT_EQ(DeleteFileWithResFork(&spec), noErr);
    EXPECT_NE(NativeFileExists(path.c_str()), noErr);
    EXPECT_NE(NativeFileExists((path + ".rsrc").c_str()), noErr);
    EXPECT_EQ(NativeFileExists((folder + "/Other.mov.rsrc").c_str()), noErr);
    // The spec still names the path, but the file is gone, so deleting again reports that.
    EXPECT_EQ(DeleteFileWithResFork(&spec), kErrFileNotFound);
  }
}

TEST(ProgramFolders, NamesAreJoinedWithOneSlash) {
  // A slash is put in only when the name does not bring its own. An empty name still gets one, so
  // the result ends in a slash.
  struct Case {
    const char* name;
    std::string tail;
  } cases[] = {{"Prefs", "/Sub/Prefs"}, {"/Prefs", "/Sub/Prefs"}, {"", "/Sub/"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    char path[kMaxNativePath];
    ASSERT_EQ(GetFolderPathWithSubfolder(path, sizeof path, kCsidlCommonDocuments, "/Sub", c.name), noErr);
    EXPECT_EQ(std::string(path), TestHome() + c.tail);
  }
}

TEST(ProgramFolders, AFolderThatCannotBeHadGivesTheProgramsOwnFolder) {
  char path[kMaxNativePath];
  // The call fails, but the path is filled in all the same, so a caller that ignores the status
  // still has a place to use. The requested subfolder is left out of it: the name follows the
  // program's folder directly.
  EXPECT_NE(GetFolderPathWithSubfolder(path, sizeof path, 0x7777, "/DevuvaRuzirudeda", "x"), noErr);
  EXPECT_EQ(std::string(path), ProgramFolder() + "/x");

  // A subfolder that cannot be made: a file stands in its way.
  WriteFileBytes(TestHome() + "/Blocked", "file");
  EXPECT_NE(GetFolderPathWithSubfolder(path, sizeof path, kCsidlCommonAppData, "/Blocked", "x"), noErr);
  EXPECT_EQ(std::string(path), ProgramFolder() + "/x");
}

TEST(ProgramFolders, TheCompanyFolderSpecNamesAFileInTheSettingsFolder) {
  FileSpec spec;
  // Only the name and the folder id are passed; the subfolder in the expected path is added by the
  // call itself.
  ASSERT_EQ(GetCompanyFolderSpec(&spec, "Devices", kCsidlCommonAppData), noErr);
  EXPECT_EQ(SpecPath(&spec), TestHome() + "/DevuvaRuzirudeda/Devices");
}

TEST(ProgramFolders, TheAddOnResourcesFolderIsTheWritableProgramFolder) {
  // The call is given no buffer size, so the caller has to provide enough room. The result ends in
  // a slash, ready for a file name.
  char path[260];
  ASSERT_EQ(GetAddOnResourcesPath(path), noErr);
  EXPECT_EQ(std::string(path), TestHome() + "/Resources/");
}

TEST(ProgramFolders, ASimpleFileSpecHoldsTheName) {
  FileSpec spec;
  const std::string path = TestHome() + "/Song.ksl";
  ASSERT_EQ(MakeSimpleFileSpec(path.c_str(), int16_t(path.size()), &spec), noErr);
  EXPECT_EQ(SpecPath(&spec), path);
  // Only the length differs from the call above, which succeeded with the same text, so it is the
  // 256 that is refused.
  EXPECT_EQ(MakeSimpleFileSpec(path.c_str(), 256, &spec), kErrParam);
}

}  // namespace
