// Device names: the name hash, the user's names for devices and the
// device-name file, including damaged files and a write that fails.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "core/pascal_string_lists.h"
#include "midi/ports/device_names.h"
#include "midi/ports/midi_devices.h"
#include "platform/memory.h"

namespace {

// Lays out a string list as the tests expect it in memory: a 16-bit item count in the host's byte
// order, then a length byte and the characters of each string. {"Synth", "Lead"} gives 2 + 6 + 5 =
// 13 bytes. An item may hold at most 255 bytes, as its length has one byte.
std::vector<uint8_t> MakeList(const std::vector<std::string>& items) {
  std::vector<uint8_t> bytes(2);
  const uint16_t count = uint16_t(items.size());
  std::memcpy(bytes.data(), &count, 2);
  for (const std::string& item : items) {
    bytes.push_back(uint8_t(item.size()));
    bytes.insert(bytes.end(), item.begin(), item.end());
  }
  return bytes;
}

// The caller owns the new handle. The tests mostly store it in one of the two global lists, which
// Clear disposes of.
Handle ListHandle(const std::vector<std::string>& items) {
  const std::vector<uint8_t> bytes = MakeList(items);
  Handle list = 0;
  EXPECT_EQ(TbHandleFromBytes(bytes.data(), &list, int32_t(bytes.size())), noErr);
  return list;
}

// Returns a copy, so the bytes can still be compared after the handle has been disposed of.
std::vector<uint8_t> HandleBytes(Handle handle) {
  const auto* bytes = static_cast<const uint8_t*>(TbHandleDeref(handle));
  return std::vector<uint8_t>(bytes, bytes + TbHandleSize(handle));
}

std::string PString(ConstStringPtr text) { return std::string(reinterpret_cast<const char*>(text + 1), text[0]); }

// Appends in the host's byte order. The copy goes through memcpy because the place may be
// unaligned: after a 13-byte list the next length starts at byte 32 + 4 + 13 = 49.
void Put32(std::vector<uint8_t>* bytes, uint32_t value) {
  const size_t at = bytes->size();
  bytes->resize(at + 4);
  std::memcpy(bytes->data() + at, &value, 4);
}

// The three values fill 12 bytes and zeros pad the header to 32. In a well-formed file, inputs and
// outputs are 0 or 1 and say whether that list follows.
std::vector<uint8_t> FileHeader(uint32_t version, uint32_t inputs, uint32_t outputs) {
  std::vector<uint8_t> bytes;
  Put32(&bytes, version);
  Put32(&bytes, inputs);
  Put32(&bytes, outputs);
  bytes.resize(32, 0);
  return bytes;
}

class DeviceNamesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char path[4096];
    ASSERT_EQ(DeviceNamesFilePath(path, sizeof(path)), noErr);
    path_ = path;
    // Needs path_, so it comes after the path is known; it removes a file or lists left by an
    // earlier test.
    Clear();
    // Turns the number-prefix option off and sets every input record's hash to 0, the state the
    // hash tests start from.
    std::memset(&gMidiSetup, 0, sizeof(gMidiSetup));
    CountMidiDevices();
  }
  void TearDown() override { Clear(); }
  // Can run at any time and repeatedly: a missing file is ignored, and each list is zeroed once
  // disposed of, so it is not disposed of twice.
  void Clear() {
    unlink(path_.c_str());
    for (Handle* list : {&gMidiInputNames, &gMidiOutputNames}) {
      if (*list != 0) TbHandleDispose(*list);
      *list = 0;
    }
  }
  // Writes the bytes unchecked, which lets a test store a file the program would not write. The
  // mkdir result is ignored because the folder may already exist, and the stream closes on return,
  // before anything reads the file.
  void WriteRaw(const std::vector<uint8_t>& bytes) {
    const std::string folder = path_.substr(0, path_.rfind('/'));
    mkdir(folder.c_str(), 0755);
    std::ofstream file(path_, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  bool FileExists(const std::string& path) const { return access(path.c_str(), F_OK) == 0; }

  std::string path_;
};

TEST_F(DeviceNamesTest, HashSumsSignedBytesAndCanSkipANumberPrefix) {
  struct Case {
    const char* name;
    bool ignorePrefix;
    uint32_t hash;
  };
  // The hash is 13 times the sum of the bytes, modulo 2^32: 13 * (85 + 83 + 66) = 3042.
  const uint32_t usb = 13u * ('U' + 'S' + 'B');
  const Case cases[] = {
      {"USB", false, usb},
      {"2- USB", false, usb + 13u * ('2' + '-' + ' ')},
      {"2- USB", true, usb},
      {"1234USB", true, usb},  // four prefix characters are skipped
      {"12345USB", true, 13u * ('1' + '2' + '3' + '4' + '5') + usb},  // five are not
      {"- -12", true, 13u * ('-' + ' ' + '-' + '1' + '2')},  // only prefix characters: whole
      {"\xC3\xA9", false, uint32_t(13 * (-61 - 87))},  // bytes from 0x80 count negative
      {"", false, 0},
  };
  for (const Case& test : cases) {
    // The hash function reads this option itself, so one name gives two results: "2- USB" is 3042
    // + 13 * 127 = 4693 with the option off and 3042 with it on.
    gMidiSetup.options[1] = test.ignorePrefix ? kSetupIgnoreNumberPrefix : 0;
    EXPECT_EQ(HashDeviceName(test.name, false), test.hash) << test.name << " " << test.ignorePrefix;
  }
}

TEST_F(DeviceNamesTest, UniqueIdStepsPastEveryInputRecordHash) {
  const uint32_t hash = HashDeviceName("Keys", false);
  gMidiSetup.inputs[5].hash = hash + 1;
  // Only hash + 1 is taken so far, so the plain hash is still free and comes back unchanged.
  EXPECT_EQ(HashDeviceName("Keys", true), hash);
  gMidiSetup.inputs[2].hash = hash;
  // hash is taken by record 2, hash + 1 by record 5, found again from the start.
  EXPECT_EQ(HashDeviceName("Keys", true), hash + 2);
}

TEST_F(DeviceNamesTest, FileRoundTripKeepsBothLists) {
  gMidiInputNames = ListHandle({"Kestel Loopback 1", "My Keys", "Other", ""});
  gMidiOutputNames = ListHandle({"Kestel Loopback 2", "Drums"});
  const std::vector<uint8_t> inputs = HandleBytes(gMidiInputNames);
  const std::vector<uint8_t> outputs = HandleBytes(gMidiOutputNames);
  ASSERT_EQ(WriteDeviceNamesFile(), noErr);
  EXPECT_FALSE(FileExists(path_ + ".new"));
  TbHandleDispose(gMidiInputNames);
  TbHandleDispose(gMidiOutputNames);
  // With both lists zeroed, whatever is found after the read must have come from the file.
  gMidiInputNames = gMidiOutputNames = 0;
  ASSERT_EQ(ReadDeviceNamesFile(), noErr);
  ASSERT_NE(gMidiInputNames, 0u);
  ASSERT_NE(gMidiOutputNames, 0u);
  EXPECT_EQ(HandleBytes(gMidiInputNames), inputs);
  EXPECT_EQ(HandleBytes(gMidiOutputNames), outputs);

  // Only the output list this time: the file says the input list is absent.
  TbHandleDispose(gMidiInputNames);
  gMidiInputNames = 0;
  ASSERT_EQ(WriteDeviceNamesFile(), noErr);
  TbHandleDispose(gMidiOutputNames);
  gMidiOutputNames = 0;
  ASSERT_EQ(ReadDeviceNamesFile(), noErr);
  EXPECT_EQ(gMidiInputNames, 0u);
  EXPECT_EQ(HandleBytes(gMidiOutputNames), outputs);
}

TEST_F(DeviceNamesTest, DamagedFilesAreIgnoredWithoutHarm) {
  const std::vector<uint8_t> good = MakeList({"Synth", "Lead"});
  // Takes the file by value and returns it longer, so calls can nest: the inner one adds the input
  // list, the outer one the output list. The length is passed apart from the list so that it can
  // disagree with it.
  auto withList = [](std::vector<uint8_t> bytes, const std::vector<uint8_t>& list, uint32_t length) {
    Put32(&bytes, length);
    bytes.insert(bytes.end(), list.begin(), list.end());
    return bytes;
  };
  std::vector<uint8_t> countTooHigh = good;
  // Changes the low byte of the count on a little-endian host: five strings are announced, two
  // follow.
  countTooHigh[0] = 5;
  std::vector<uint8_t> stringRunsPast = good;
  // Byte 2 is the first string's length; it now claims 200 bytes where only 10 remain in the list.
  stringRunsPast[2] = 200;
  std::vector<uint8_t> trailingBytes = good;
  trailingBytes.push_back(0);
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    // A bad header or a length beyond the file stops the reading altogether. When only the
    // contents of the input list are bad, its length still leads to the output list behind it.
    bool outputsRead;  // the output list (valid) still arrives
  };
  const Case cases[] = {
      {"version 2", withList(FileHeader(2, 0, 1), good, uint32_t(good.size())), false},
      {"present flag 7", withList(FileHeader(1, 7, 0), good, uint32_t(good.size())), false},
      {"short header", std::vector<uint8_t>(10, 1), false},
      {"huge length", withList(FileHeader(1, 1, 1), good, 0xFFFFFFF0u), false},
      {"length past the end", withList(FileHeader(1, 1, 0), good, 400), false},
      {"count too high", withList(withList(FileHeader(1, 1, 1), countTooHigh, uint32_t(good.size())), good,
                                  uint32_t(good.size())), true},
      {"string runs past", withList(withList(FileHeader(1, 1, 1), stringRunsPast, uint32_t(good.size())), good,
                                    uint32_t(good.size())), true},
      {"trailing bytes", withList(withList(FileHeader(1, 1, 1), trailingBytes, uint32_t(trailingBytes.size())), good,
                                  uint32_t(good.size())), true},
  };
  for (const Case& test : cases) {
    Clear();
    WriteRaw(test.file);
    // An error is returned even when the output list could be read.
    EXPECT_NE(ReadDeviceNamesFile(), noErr) << test.what;
    EXPECT_EQ(gMidiInputNames, 0u) << test.what;
    EXPECT_EQ(gMidiOutputNames != 0, test.outputsRead) << test.what;
    if (gMidiOutputNames != 0) {
      EXPECT_EQ(HandleBytes(gMidiOutputNames), good) << test.what;
    }
  }
  Clear();
  EXPECT_EQ(ReadDeviceNamesFile(), kErrFileNotFound);
}

TEST_F(DeviceNamesTest, AFailedWriteLeavesNoFileAndKeepsTheOldOne) {
  // This list alone takes 2 + 18 + 201 = 221 bytes, well over the limit set below.
  gMidiOutputNames = ListHandle({"Kestel Loopback 2", std::string(200, 'n')});
  // Writes past 100 bytes fail with EFBIG once the file-size limit is set.
  rlimit saved;
  getrlimit(RLIMIT_FSIZE, &saved);
  // By default SIGXFSZ ends the process; ignored, it leaves the write to fail with an error.
  signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  // Only the soft limit is lowered, so the process may raise it again afterwards.
  small.rlim_cur = 100;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const OSErr failed = WriteDeviceNamesFile();
  // The limit holds for every file the process writes, so it is lifted before the checks can
  // report anything.
  setrlimit(RLIMIT_FSIZE, &saved);
  EXPECT_NE(failed, noErr);
  EXPECT_FALSE(FileExists(path_));
  EXPECT_FALSE(FileExists(path_ + ".new"));

  // With a good file in place, a failing write leaves it as it was.
  TbHandleDispose(gMidiOutputNames);
  gMidiOutputNames = ListHandle({"Kestel Loopback 2", "Drums"});
  ASSERT_EQ(WriteDeviceNamesFile(), noErr);
  const std::vector<uint8_t> kept = HandleBytes(gMidiOutputNames);
  TbHandleDispose(gMidiOutputNames);
  gMidiOutputNames = ListHandle({"Kestel Loopback 2", std::string(200, 'n')});
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  EXPECT_NE(WriteDeviceNamesFile(), noErr);
  setrlimit(RLIMIT_FSIZE, &saved);
  // The long list must go before the read, or the comparison could not show that the old file
  // survived.
  TbHandleDispose(gMidiOutputNames);
  gMidiOutputNames = 0;
  ASSERT_EQ(ReadDeviceNamesFile(), noErr);
  EXPECT_EQ(HandleBytes(gMidiOutputNames), kept);
}

TEST_F(DeviceNamesTest, RenamingADeviceStoresTheNameAndWritesTheFile) {
  Handle list = BuildDeviceNameList(true);
  ASSERT_NE(list, 0u);
  Str255 item;
  int32_t loopback2 = -1;
  // Items come in pairs: 2n is the device's own name, 2n + 1 the user's name for it, empty if
  // there is none.
  for (int32_t n = 0; n < gMidiOutCount; ++n) {
    if (PString(GetPStringListItem(list, item, 2 * n)) == "Kestel Loopback 2") loopback2 = n;
  }
  ASSERT_GE(loopback2, 0);
  EXPECT_EQ(PString(GetPStringListItem(list, item, 2 * loopback2 + 1)), "");
  Str255 drums = {5, 'D', 'r', 'u', 'm', 's'};
  ASSERT_EQ(SetPStringListItem(list, 2 * loopback2 + 1, drums), noErr);
  // Stores the edits in gMidiOutputNames and writes the file; the edited list remains the caller's
  // to dispose of.
  ASSERT_EQ(MergeDeviceNameEdits(list, true), noErr);
  TbHandleDispose(list);
  Str255 found;
  ASSERT_TRUE(FindUserDeviceName(gMidiOutputNames, "Kestel Loopback 2", found));
  EXPECT_EQ(PString(found), "Drums");
  EXPECT_FALSE(FindUserDeviceName(gMidiOutputNames, "Kestel Loopback 1", found));
  EXPECT_TRUE(FileExists(path_));

  // "--" stands for no name: the device shows its own name again, and a
  // later name is stored as a new pair that lookups then find.
  list = BuildDeviceNameList(true);
  EXPECT_EQ(PString(GetPStringListItem(list, item, 2 * loopback2 + 1)), "Drums");
  Str255 none = {2, '-', '-'};
  ASSERT_EQ(SetPStringListItem(list, 2 * loopback2 + 1, none), noErr);
  ASSERT_EQ(MergeDeviceNameEdits(list, true), noErr);
  EXPECT_FALSE(FindUserDeviceName(gMidiOutputNames, "Kestel Loopback 2", found));
  Str255 bass = {4, 'B', 'a', 's', 's'};
  // The same edit list is used again, since merging leaves it intact.
  ASSERT_EQ(SetPStringListItem(list, 2 * loopback2 + 1, bass), noErr);
  ASSERT_EQ(MergeDeviceNameEdits(list, true), noErr);
  TbHandleDispose(list);
  ASSERT_TRUE(FindUserDeviceName(gMidiOutputNames, "Kestel Loopback 2", found));
  EXPECT_EQ(PString(found), "Bass");
  // Devices the user left unnamed add nothing to the stored list.
  int32_t storedCount = 0;
  // The count has 16 bits; copied into a zeroed 32-bit integer, it reads correctly on a
  // little-endian host.
  std::memcpy(&storedCount, TbHandleDeref(gMidiOutputNames), 2);
  // Four items are two pairs: the one cleared by "--" keeps its place, and "Bass" was added as
  // another.
  EXPECT_EQ(storedCount, 4);
}

TEST_F(DeviceNamesTest, InputDisplayNameIsTheUsersNameWhenThereIsOne) {
  int32_t loopback1 = -1;
  for (int32_t n = 0; n < gMidiInCount; ++n) {
    MidiInCaps caps;
    ASSERT_EQ(midiInGetDevCapsA(uint32_t(n), &caps, sizeof(caps)), MMSYSERR_NOERROR);
    if (std::strcmp(caps.name, "Kestel Loopback 1") == 0) loopback1 = n;
  }
  ASSERT_GE(loopback1, 0);
  char shown[32];
  GetMidiInDisplayName(shown, sizeof(shown), uint32_t(loopback1));
  EXPECT_STREQ(shown, "Kestel Loopback 1");
  // The first pair has an empty user name, so the lookup has to pass over it to reach "Pads".
  gMidiInputNames = ListHandle({"Kestel Loopback 1", "", "Kestel Loopback 1", "Pads"});
  GetMidiInDisplayName(shown, sizeof(shown), uint32_t(loopback1));
  EXPECT_STREQ(shown, "Pads");
  uint32_t hash = 0;
  ASSERT_TRUE(FindMidiInByName("Pads", &hash, 32));
  // The hash is always the device's own name's.
  EXPECT_EQ(hash, HashDeviceName("Kestel Loopback 1", false));
  // Once the user has named a device, its own name no longer finds it.
  EXPECT_FALSE(FindMidiInByName("Kestel Loopback 1", &hash, 32));
}

}  // namespace
