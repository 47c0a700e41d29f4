// The plug-in folder scan: which files of the user's, the system's and the
// CLAP folders are offered, with which kind, in which order, and how a
// missing folder, a folder named twice, a too long path, a link or Escape
// shape the walk. A recording callback stands where listing would be.
#include "plugins/plugin_scan.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/alias_records.h"
#include "docs/plugin_folder_setting.h"
#include "docs/preferences_resources.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "platform/status.h"
#include "platform/time.h"
#include "platform/win/manager/input.h"
#include "platform/win/manager/win_keys.h"
#include "plugins/plugin_list.h"
#include "tests/plugins/test_plugin_files.h"
#include "tests/support/test_env.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kVstKey = "HKEY_LOCAL_MACHINE\\Software\\VST";
// The name filter handed to the walk, which lets a name such as "readme.vst.txt" through;
// ScanFileKind then gives that file -1. Each call passes the length 3 as a separate argument, so a
// new extension needs those calls changed too.
constexpr const char* kVstFilters[] = {"dll", "vst", "so"};

// Pairs where a file was found with what ScanFileKind made of it. Vectors of these are compared
// whole, so a wrong order or a file offered twice too often fails a test as surely as a missing
// one.
struct Offered {
  std::string path;  // below the test's home
  int32_t kind;
  bool operator==(const Offered& other) const { return path == other.path && kind == other.kind; }
};
std::ostream& operator<<(std::ostream& out, const Offered& offered) {
  return out << offered.path << " (" << offered.kind << ")";
}

// Record appends here and nothing in a scan empties it, so a test that scans more than once clears
// it in between when it compares the whole list.
std::vector<Offered> gOffered;
std::string gHome;

// Stands in for listing. A path below gHome loses that prefix and its slash, giving
// "user/Bridged.dll"; a path elsewhere, such as "/usr/lib/clap/ZamComp.clap", is kept whole.
// Returning noErr lets the walk go on.
OSErr Record(ScanContext* context) {
  std::string path = context->fileInfo->path;
  if (path.compare(0, gHome.size(), gHome) == 0) path = path.substr(gHome.size() + 1);
  // A kind of -1 is recorded too, which shows the files that pass the name filter but are no
  // plug-ins.
  gOffered.push_back({path, ScanFileKind(*context->fileInfo)});
  return noErr;
}

// One byte of text is enough because the walk goes by names and never opens the file as a library.
// Tests that list for real copy built plug-ins instead.
void MakeFile(const std::string& path) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path) << "x";
}

// The test's home as the system resolves it, with the fixture trees:
// the user's folder "user", the system folders of the home's mapping, the
// CLAP folder, and a folder a link of the user's folder names.
class PluginScan : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Files behind a link are offered under the folder the link names, so gHome must be free of
    // links itself or Record would not recognise its prefix.
    gHome = fs::canonical(TestHome()).string();
    for (const char* file :
         {"user/Acme/Reverb/Reverb.so", "user/a/b/c/x.so", "user/a/b/c/d/x.so", "user/Disabled plugins/y.so",
          "user/windows/z.so", "user/WINDOWS/z.so", "user/id3lib.dll", "user/ID3LIB.DLL", "user/readme.vst.txt",
          "user/Bridged.dll", "user/Only.clap", "user/ring/r.so", "user/What?.so", "target/t.so",
          "target/one/two/u.so", "target/one/two/three/v.so", "lib/vst/sys.so", "lib/lxvst/lx.so",
          "CommonFiles/clap/tp.clap", "CommonFiles/clap/other.so"})
      MakeFile(gHome + "/" + file);
    fs::create_directory_symlink(gHome + "/target", gHome + "/user/linked");
    // A folder that contains itself: only the depth limit ends this walk. With "user" at depth 0,
    // "ring" is 1, "back" is 2 and "back/back" is 3, hence r.so is offered three times.
    fs::create_directory_symlink(gHome + "/user/ring", gHome + "/user/ring/back");
  }

  // Tests point the registry value at other folders or delete it, and leave it so; the fixture's
  // "user" folder is put back here before each test.
  void SetUp() override {
    gOffered.clear();
    ForgetUserPluginFolder();
    ASSERT_EQ(RegistrySetString(kVstKey, "VSTPluginsPath", (gHome + "/user").c_str()), noErr);
  }
  void TearDown() override { ForgetUserPluginFolder(); }

  static OSErr ScanDefault() {
    ScanContext context{};
    context.callback = Record;
    return ScanDefaultFolders(&context, kVstFilters, 3);
  }
};

TEST_F(PluginScan, TheDefaultFoldersOfferTheirPluginFilesInOrder) {
  EXPECT_EQ(ScanDefault(), noErr);
  // Files and folders are met in one byte-wise order: capitals come first, and "target/one"
  // precedes "target/t.so". Missing on purpose are the "Disabled plugins", "windows" and "WINDOWS"
  // folders, "Only.clap", which the filters do not name, and "target/one/two/three/v.so", whose
  // folder would be at depth 4 through the link.
  const std::vector<Offered> expected = {
      {"user/Acme/Reverb/Reverb.so", kPluginKindVst},
      {"user/Bridged.dll", kPluginKindVst},
      {"user/ID3LIB.DLL", kPluginKindVst},
      {"user/What?.so", kPluginKindVst},  // no short names: it passes as it is
      {"user/a/b/c/x.so", kPluginKindVst},  // c is walked at depth 3; d is met at the limit
      {"user/id3lib.dll", -1},              // that exact name is no plug-in
      // The linked folder is walked as the folder it names, one level down.
      {"target/one/two/u.so", kPluginKindVst},
      {"target/t.so", kPluginKindVst},
      {"user/readme.vst.txt", -1},  // passes the name filter, not the type
      // The ring of links ends at the depth limit.
      {"user/ring/r.so", kPluginKindVst},
      {"user/ring/r.so", kPluginKindVst},
      {"user/ring/r.so", kPluginKindVst},
      {"lib/vst/sys.so", kPluginKindVst},
      {"lib/lxvst/lx.so", kPluginKindVst},
      {"CommonFiles/clap/tp.clap", kPluginKindClap},
  };
  EXPECT_EQ(gOffered, expected);
}

TEST_F(PluginScan, TheSystemFoldersFollowTheUsersWalk) {
  struct Case {
    const char* what;
    std::string userFolder;
    std::vector<std::pair<const char*, std::string>> environment;
    OSErr status;
    std::vector<std::string> offered;
  };
  // In the last row the user's folder is also LXVST_PATH, so lx.so comes once, and the missing
  // "nowhere" is passed over without an error. "target/one" is now a root, which puts "three" at
  // depth 2 and brings v.so within reach. From "user" the CLAP walk takes only "Only.clap".
  const Case cases[] = {
      {"a missing user folder is an empty one: the system folders and the CLAP folder still", gHome + "/missing",
       {}, noErr, {"lib/vst/sys.so", "lib/lxvst/lx.so", "CommonFiles/clap/tp.clap"}},
      {"the user's folder is a system folder: walked once", gHome + "/lib/../lib/vst/", {}, noErr,
       {"lib/../lib/vst/sys.so", "lib/lxvst/lx.so", "CommonFiles/clap/tp.clap"}},
      {"VST_PATH and LXVST_PATH name the system folders, CLAP_PATH the CLAP folders",
       gHome + "/lib/lxvst",
       {{"VST_PATH", gHome + "/target/one:" + gHome + "/nowhere"}, {"LXVST_PATH", gHome + "/lib/lxvst"},
        {"CLAP_PATH", gHome + "/user:" + gHome + "/CommonFiles/clap"}},
       noErr,
       {"lib/lxvst/lx.so", "target/one/two/three/v.so", "target/one/two/u.so", "user/Only.clap",
        "CommonFiles/clap/tp.clap"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gOffered.clear();
    ForgetUserPluginFolder();
    ASSERT_EQ(RegistrySetString(kVstKey, "VSTPluginsPath", c.userFolder.c_str()), noErr);
    // Held in a vector declared inside the loop, so the variables stay set through ScanDefault and
    // end with the row.
    std::vector<std::unique_ptr<ScopedEnv>> environment;
    for (const auto& [name, value] : c.environment) environment.push_back(std::make_unique<ScopedEnv>(name, value));
    EXPECT_EQ(ScanDefault(), c.status);
    std::vector<std::string> offered;
    for (const Offered& o : gOffered) offered.push_back(o.path);
    EXPECT_EQ(offered, c.offered);
  }
}

TEST_F(PluginScan, TheSystemFoldersAreTheSystemsWhateverTheHome) {
  // The test's home is KESTEL_HOME: it moves the user's folder only.
  ScopedEnv vst("VST_PATH", std::nullopt);
  ScopedEnv lxvst("LXVST_PATH", std::nullopt);
  ScopedEnv clap("CLAP_PATH", std::nullopt);
  // Without a home set, the fixed "/usr" folders expected below would prove nothing about the home
  // being ignored.
  ASSERT_NE(std::getenv("KESTEL_HOME"), nullptr);
  EXPECT_EQ(SystemPluginFolders(),
            (std::vector<std::string>{"/usr/lib/vst", "/usr/local/lib/vst", "/usr/lib/lxvst", "/usr/local/lib/lxvst"}));
  EXPECT_EQ(ClapPluginFolders(), std::vector<std::string>{"/usr/lib/clap"});
  // A first start on a fresh machine: no user's folder, and Debian's
  // packaged plug-ins are offered from the system's folders.
  ASSERT_EQ(RegistrySetString(kVstKey, "VSTPluginsPath", (gHome + "/no .vst yet").c_str()), noErr);
  ForgetUserPluginFolder();
  EXPECT_EQ(ScanDefault(), noErr);
  // This needs the packages installed on the machine that runs the test. The scan covers its real
  // folders, so the files are looked for one by one and other installed plug-ins do no harm.
  for (const char* packaged : {"/usr/lib/vst/ZamComp-vst.so", "/usr/lib/lxvst/DragonflyRoomReverb-vst.so",
                               "/usr/lib/vst/lsp-plugins/compressor-stereo.so", "/usr/lib/clap/ZamComp.clap"}) {
    const int32_t kind = fs::path(packaged).extension() == ".clap" ? kPluginKindClap : kPluginKindVst;
    EXPECT_NE(std::find(gOffered.begin(), gOffered.end(), Offered{packaged, kind}), gOffered.end()) << packaged;
  }
  // Only one of the two set: the other names no folder.
  ScopedEnv only("LXVST_PATH", gHome + "/lib/lxvst");
  // VST_PATH is still unset here, yet "/usr/lib/vst" is gone: setting either variable replaces the
  // whole built-in list, not just its own half.
  EXPECT_EQ(SystemPluginFolders(), std::vector<std::string>{gHome + "/lib/lxvst"});
}

TEST_F(PluginScan, TheUsersFolderIsThePreferencesTextElseTheRegistrysElseTheHomeFolder) {
  const std::string preferred = gHome + "/target";
  // The record is a length byte followed by the text, so the path must fit in 255 characters. The
  // damaged one below claims 0x40, that is 64, but holds five.
  std::vector<uint8_t> record = {uint8_t(preferred.size())};
  record.insert(record.end(), preferred.begin(), preferred.end());
  const uint8_t damaged[] = {0x40, 's', 'h', 'o', 'r', 't'};  // claims more than the record holds
  struct Case {
    const char* what;
    std::vector<uint8_t> record;  // empty: none
    bool registry;
    std::string folder;
  };
  const Case cases[] = {
      {"the preferences' text first", record, true, preferred},
      {"a damaged record gives way to the registry", {std::begin(damaged), std::end(damaged)}, true, gHome + "/user"},
      {"neither: the home's plug-in folder", {}, false, gHome + "/vst"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both sources are set or removed in every row, so that no row is answered by what the one
    // before it left behind.
    if (c.record.empty()) RemoveBmidRecord(kVstPluginPathRecordId);
    else ASSERT_EQ(SaveBmidRecord(kVstPluginPathRecordId, c.record.data(), int32_t(c.record.size()), nullptr), noErr);
    if (c.registry) ASSERT_EQ(RegistrySetString(kVstKey, "VSTPluginsPath", (gHome + "/user").c_str()), noErr);
    else RegistryDeleteValue(kVstKey, "VSTPluginsPath");
    ForgetUserPluginFolder();
    // Normalising evens out doubled separators and "." parts, but a trailing slash would still
    // make the two differ.
    EXPECT_EQ(fs::path(UserPluginFolder()).lexically_normal(), fs::path(c.folder).lexically_normal());
  }
  // This record outranks the registry and SetUp does not remove it, so left in place it would
  // decide the user's folder for later tests.
  RemoveBmidRecord(kVstPluginPathRecordId);
}

TEST_F(PluginScan, ATooLongPathEndsAFolderWalkAndPassesAFileOver) {
  const std::string root = gHome + "/long";
  std::string folder = root;
  while (folder.size() < 200) folder += "/folder-of-a-long-name";
  // The name is sized to make the full path 263 characters whatever the home's length: a folder of
  // 210 gets a slash, 49 letters and ".so". "short.so" beside it stays well under the limit.
  const std::string longFile = folder + "/" + std::string(259 - folder.size(), 'f') + ".so";
  MakeFile(longFile);
  MakeFile(folder + "/short.so");
  ScanContext context{};
  gOffered.clear();
  // The nested folders go deeper than the usual limit of 3; 30 makes sure that path length, not
  // depth, is what is tested.
  EXPECT_EQ(WalkFolderTreeWith(root.c_str(), Record, &context, 0, 30, kVstFilters, 3), noErr);
  ASSERT_EQ(gOffered.size(), 1u) << "the file whose path reaches 260 characters is passed over";
  EXPECT_EQ(gOffered[0].path, folder.substr(gHome.size() + 1) + "/short.so");

  // Now a folder's own path is too long: at least 200 + 1 + 60 = 261 characters. Unlike a file,
  // that ends the walk with an error.
  fs::create_directories(folder + "/" + std::string(60, 'g'));
  MakeFile(folder + "/" + std::string(60, 'g') + "/deep.so");
  gOffered.clear();
  EXPECT_EQ(WalkFolderTreeWith(root.c_str(), Record, &context, 0, 30, kVstFilters, 3), kErrPathTooLong);
}

TEST_F(PluginScan, EscapeEndsTheWalkAtTheNextFile) {
  // The key is queued before the walk starts, yet one of the two files below "lib" is still
  // offered: Escape takes effect only after the first file.
  WinScriptKey(TimeMilliseconds(), VK_ESCAPE, true, 0);
  ScanContext context{};
  EXPECT_EQ(WalkFolderTreeWith((gHome + "/lib").c_str(), Record, &context, 0, 3, kVstFilters, 3), kErrUserCanceled);
  EXPECT_EQ(gOffered.size(), 1u);
  // Clears the key press so that it cannot cancel a scan in a later test.
  WinInputReset();
}

TEST_F(PluginScan, AWholeScanListsThePluginFilesOfTheFolders) {
  const std::string folder = gHome + "/rescan";
  fs::create_directories(folder + "/Synths");
  fs::copy_file(TestPluginPath("tp_gain"), folder + "/Gain.so");
  fs::copy_file(TestPluginPath("tp_synth"), folder + "/Synths/Synth.so");
  MakeFile(folder + "/notes.txt");
  ForgetUserPluginFolder();
  ASSERT_EQ(RegistrySetString(kVstKey, "VSTPluginsPath", folder.c_str()), noErr);
  DisposePluginList(gPluginCount);
  // Taken after the old list is disposed, so the loop below looks only at entries this scan adds.
  const int32_t before = gPluginCount;
  EXPECT_EQ(RescanPlugins(2, false, false), noErr);
  std::vector<std::string> listed;
  for (int32_t i = before; i < gPluginCount; ++i) {
    FileSpec spec{};
    // An entry refers to its file through an alias, which is resolved to a file spec and then to a
    // path to compare.
    bool changed = false;
    ASSERT_EQ(ResolveAliasToSpec(PluginEntryAt(i)->fileReference, &spec, &changed), noErr);
    char path[kWalkPathSize];
    ASSERT_EQ(TbFileSpecToPath(&spec, path, sizeof path, 0), noErr);
    listed.push_back(path);
  }
  // The scan also lists plug-ins of the system and CLAP folders, so the two paths are searched for
  // rather than the list compared whole.
  for (const std::string& path : {folder + "/Gain.so", folder + "/Synths/Synth.so"})
    EXPECT_NE(std::find(listed.begin(), listed.end(), path), listed.end()) << path;
  EXPECT_EQ(std::find(listed.begin(), listed.end(), folder + "/notes.txt"), listed.end());
  EXPECT_FALSE(LibraryLoaded(folder + "/Gain.so")) << "listing loads no library into the program";
  DisposePluginList(gPluginCount);
}

TEST_F(PluginScan, TheFilesTypeAndNameGiveItsKind) {
  struct Case {
    const char* name;
    OSType type;
    int32_t kind;
  };
  // The two id3lib rows share the type "DLL " and differ only in case, which pins the exclusion to
  // the exact lower-case name. "libso.so.1" is typed by its last extension alone, so a versioned
  // library is not offered as a plug-in.
  const Case cases[] = {
      {"Reverb.so", FourCC("SO  "), kPluginKindVst},       {"Reverb.SO", FourCC("SO  "), kPluginKindVst},
      {"Reverb.dll", FourCC("DLL "), kPluginKindVst},      {"id3lib.dll", FourCC("DLL "), -1},
      {"ID3LIB.DLL", FourCC("DLL "), kPluginKindVst},      {"Synth.vst", FourCC("VST "), kPluginKindVst},
      {"Synth.clap", FourCC("CLAP"), kPluginKindClap},     {"Old.aPcs", FourCC("aPcs"), kPluginKindVst},
      {"Filter.AFlt", FourCC("AFlt"), kPluginKindPremiere}, {"Fx.mCfx", FourCC("mCfx"), kPluginKindCakewalk},
      {"readme.vst.txt", FourCC("TXT "), -1},              {"libso.so.1", FourCC("1   "), -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Only name and type are filled in, with no file on disk: the kind must follow from these two.
    ScanFileInfo file{};
    std::snprintf(file.name, sizeof file.name, "%s", c.name);
    file.type = c.type;
    EXPECT_EQ(ScanFileKind(file), c.kind);
  }
}

}  // namespace
