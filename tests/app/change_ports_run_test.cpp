// Change Ports end to end, in the built program: a song saved with the two
// loopback ports is changed so that its first port names a device this
// computer lacks ("Kestel Loopbak 1", with a hash no device has). Opened
// again, that port shows bracketed, the nearest present port by name
// ("Kestel Loopback 1") takes its place in every output and track, the
// song plays to it, and a save and reopen keeps it. The metronome's click,
// set to the gone port in the preferences, moves with them.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/files.h"
#include "platform/memory.h"
#include "platform/resources.h"
#include "tests/support/program_runs.h"

namespace {

constexpr uint32_t kGonePortHash = 0x5AA55AA5;  // no device's name gives it

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// The port table entry of the song whose name is `name`: renamed to
// `renamed` and given a hash (and so an id) that no device has. A stored
// entry: id (2 bytes), presence (2), device (1), kind (1), the
// length-prefixed name (32), the channel mask (2), two bytes, the hash (4),
// the 16-bit and 32-bit fields big-endian.
bool RenamePortEntry(std::string* document, const std::string& name, const std::string& renamed) {
  constexpr size_t kNameAt = 6, kHashAt = 42;
  const std::string stored = std::string(1, char(name.size())) + name;
  const size_t at = document->find(stored);
  if (at == std::string::npos || at < kNameAt) return false;
  const size_t entry = at - kNameAt;
  std::string field(32, '\0');
  field[0] = char(renamed.size());
  field.replace(1, renamed.size(), renamed);
  document->replace(at, 32, field);
  const uint32_t hash = kGonePortHash;
  for (int i = 0; i < 4; ++i) (*document)[entry + kHashAt + size_t(i)] = char(hash >> (24 - 8 * i));
  (*document)[entry] = char(hash >> 8);
  (*document)[entry + 1] = char(hash);
  return true;
}

// The click of the preferences' setup record put on the port of id `portId`
// (MIDI port 1 of the table until the id finds its port): its device type
// and port bytes, and the port id, stored little-endian.
void ClickOnPort(const std::string& home, uint16_t portId) {
  constexpr int16_t kSetupRecord = 128;
  constexpr size_t kClickType = 27, kClickPort = 28, kClickPortId = 398;
  std::string path;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(home)) {
    const std::string name = entry.path().filename().string();
    if (name.size() > 17 && name.compare(name.size() - 17, 17, " Preferences.rsrc") == 0) path = entry.path().string();
  }
  ASSERT_FALSE(path.empty()) << "the first run kept no preferences";
  path.resize(path.size() - 5);  // the resource part goes with its file's name
  FileSpec spec{};
  ASSERT_EQ(TbPathToFileSpec(path.c_str(), &spec), noErr);
  const ResFileRef previous = TbResourceFileCurrent();
  const ResFileRef file = TbResourceFileOpen(&spec, kResPermReadWrite);
  ASSERT_NE(file, -1);
  TbResourceFileUse(file);
  Handle setup = TbResourceGetInCurrent(FourCC("BMID"), kSetupRecord);
  ASSERT_NE(setup, 0u);
  ASSERT_GT(TbHandleSize(setup), int32_t(kClickPortId + 1));
  auto* bytes = static_cast<uint8_t*>(TbHandleDeref(setup));
  bytes[kClickType] = 22;
  bytes[kClickPort] = 0;
  bytes[kClickPortId] = uint8_t(portId);
  bytes[kClickPortId + 1] = uint8_t(portId >> 8);
  TbResourceMarkChanged(setup);
  TbResourceWrite(setup);
  TbResourceFileUpdate(file);
  TbResourceFileClose(file);
  if (previous != -1) TbResourceFileUse(previous);
}

int CountOf(const std::string& text, const std::string& word) {
  int count = 0;
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++count;
  return count;
}

TEST(ChangePortsRun, AnOpenedSongMovesItsMissingPortToTheNearestByNameAndKeepsItAfterSaving) {
  const ProgramHome home = FreshProgramHome("change_ports_run");
  std::string err;
  const std::string saved = home.path + "/saved.ksd";
  const std::string saving = WriteScript(home.path, "save.ks", "wait document demo.bysq\nsave " + saved + "\nquit\n");
  ASSERT_EQ(RunProgramToEnd({"--headless", "--script", saving, DemoSongPath()}, home.environment, &err), 0) << err;

  std::string document = ReadAll(saved);
  ASSERT_TRUE(RenamePortEntry(&document, "Kestel Loopback 1", "Kestel Loopbak 1"));
  const std::string moved = home.path + "/moved.ksd";
  WriteAll(moved, document);
  ASSERT_NO_FATAL_FAILURE(ClickOnPort(home.path, uint16_t(kGonePortHash)));

  const std::string playedPorts = home.path + "/played.txt";
  const std::string changed = home.path + "/changed.ksd";
  const std::string playing = WriteScript(home.path, "play.ks",
                                          "wait document moved.ksd\ndump-ports " + playedPorts +
                                              "\nplay\nwait bar 2\nstop\nwait stopped\nexpect-sent 1 4\nsave " +
                                              changed + "\nquit\n");
  ASSERT_EQ(RunProgramToEnd({"--headless", "--script", playing, moved}, home.environment, &err), 0) << err;
  const std::string ports = ReadAll(playedPorts);
  EXPECT_EQ(CountOf(ports, "Kestel Loopbak 1"), 0) << ports;
  EXPECT_GT(CountOf(ports, ": Kestel Loopback 1\n"), 1) << ports;
  EXPECT_NE(ports.find("metronome: Kestel Loopback 1\n"), std::string::npos) << ports;

  const std::string reopenedPorts = home.path + "/reopened.txt";
  const std::string looking =
      WriteScript(home.path, "look.ks", "wait document changed.ksd\ndump-ports " + reopenedPorts + "\nquit\n");
  ASSERT_EQ(RunProgramToEnd({"--headless", "--script", looking, changed}, home.environment, &err), 0) << err;
  const std::string reopened = ReadAll(reopenedPorts);
  EXPECT_EQ(reopened, ports);
  // The absent port stays in the table, bracketed, for what may still name it.
  EXPECT_NE(ReadAll(changed).find("[Kestel Loopbak 1]"), std::string::npos);
}

}  // namespace
