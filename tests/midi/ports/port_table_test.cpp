// The port table against the loopback ports: reconciling a stored table with
// the devices present, the port of new tracks, the metronome, the sync
// outputs and the program-name lists following their ports, lookups by
// index, number, id and name, and sends through the table.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/pascal_string_lists.h"
#include "core/pascal_strings.h"
#include "core/random.h"
#include "midi/clock/midi_packet.h"
#include "midi/playback/metronome_click.h"
#include "midi/ports/device_names.h"
#include "midi/ports/midi_devices.h"
#include "midi/ports/midi_settings.h"
#include "midi/ports/port_table.h"
#include "model/device_types.h"
#include "model/midi_hooks.h"
#include "model/program_name_lists.h"
#include "model/track_outputs.h"
#include "model/track_records.h"
#include "platform/memory.h"
#include "tests/support/midi_ports.h"

namespace {

// The two names agree in their first 16 characters and differ only in the 17th, which the lookup
// by name further down depends on.
constexpr char kLoop1[] = "Kestel Loopback 1";
constexpr char kLoop2[] = "Kestel Loopback 2";
constexpr uint32_t kStaleHandle = 0x12345678;  // what a stored table may hold

// Reads a Pascal string: the first byte is the length and the text follows without a terminator.
std::string Name(ConstStringPtr text) { return std::string(reinterpret_cast<const char*>(text + 1), text[0]); }

// Writes the length byte and the text and leaves the rest of the field as it was. The caller must
// pass a name that fits the field, and at most 255 characters for the length byte.
void SetName(uint8_t* field, const std::string& name) {
  field[0] = uint8_t(name.size());
  std::memcpy(field + 1, name.data(), name.size());
}

// An opening bracket is taken to have its closing one, so "[Gone]" gives "Gone". Names of one or
// two characters come back unchanged.
std::string Unbracketed(const std::string& name) {
  return name.size() > 2 && name.front() == '[' ? name.substr(1, name.size() - 2) : name;
}

// Looks the handle up at the moment of the call, because Present closes and reopens the devices. A
// name without an output gives 0.
uint32_t HandleOf(const char* name) {
  const int32_t n = OutputNumber(name);
  return n >= 0 ? gMidiOutHandles[n] : 0;
}

// The id is the low 16 bits of the name's hash read as a signed number, the same derivation
// StoredTable uses, so the two can be compared directly.
int16_t IdOf(const std::string& name) { return int16_t(HashDeviceName(name.c_str(), false) & 0xFFFF); }

// A table as a document brings it: entries named as given (a bracketed
// name was absent when the song was saved), handles that mean nothing.
// With idsOnly the entries carry an id and no hash, as in older documents.
Handle StoredTable(const std::vector<std::string>& names, bool idsOnly, int32_t entries = kPortTableCapacity) {
  // Zeroed memory leaves the entries after the given names with a hash of 0.
  const Handle table = TbHandleNewZeroed(entries * int32_t(sizeof(MidiPort)));
  auto* ports = static_cast<MidiPort*>(TbHandleLock(table));
  for (size_t i = 0; i < names.size(); ++i) {
    MidiPort& port = ports[i];
    // The hash is taken without brackets, so a port saved as absent still matches its device when
    // that is plugged in again.
    const uint32_t hash = HashDeviceName(Unbracketed(names[i]).c_str(), false);
    port.id = int16_t(hash & 0xFFFF);
    port.hash = idsOnly ? 0 : hash;
    // Presence, the used flag and the stale handle are set the same for each stored port, whether
    // or not its device exists. A test can therefore tell that reconciling has replaced them.
    port.presence = kPortPresent;
    port.kind = kPortKindMidiOut;
    port.channelMask = 0xFFFF;
    port.flags = kPortFlagUsed;
    port.outputHandle = kStaleHandle;
    SetName(port.name, names[i]);
  }
  return table;
}

// Copies the whole block, unlisted entries included, so a comparison also notices changes beyond
// the listed ports.
std::vector<uint8_t> TableBytes() {
  const auto* bytes = static_cast<const uint8_t*>(TbHandleDeref(gMidiPorts));
  return std::vector<uint8_t>(bytes, bytes + TbHandleSize(gMidiPorts));
}

// Builds a message of three MIDI bytes; the length counts the packet header as well. The low four
// bits of the status are the channel counted from 0, so 0x91 is a note-on for channel 2.
MidiPacket Packet(uint8_t status, uint8_t data1, uint8_t data2) {
  MidiPacket packet{};
  packet.flags = 0x80;
  packet.length = kMidiPacketHeaderSize + 3;
  packet.data[0] = status;
  packet.data[1] = data1;
  packet.data[2] = data2;
  return packet;
}

// Each test starts with both loopback devices open and no port table. A test then chooses the
// devices with Present, installs a table with UseTable and calls ReconcilePortTable, which matches
// the two. Present must come first, since it clears the MIDI setup and reopens the devices whose
// handles the table takes over. The table, the setup and the lists are program-wide globals, so
// TearDown releases and resets them for the next test.
class PortTableTest : public ::testing::Test {
 protected:
  void SetUp() override { Present(true, true); }

  void TearDown() override {
    CloseMidiDevices();
    DisposeTable();
    // Both loopbacks are plugged in again and polled, so a test that removed one leaves no trace
    // in the device list.
    MidiLoopbackSetPresent(0, true);
    MidiLoopbackSetPresent(1, true);
    MidiDevicesPoll();
    if (gMidiOutputNames != 0) TbHandleDispose(gMidiOutputNames);
    gMidiOutputNames = 0;
    if (gProgramNameList != 0) TbHandleDispose(gProgramNameList);
    gProgramNameList = 0;
    std::memset(&gMidiSetup, 0, sizeof(gMidiSetup));
    gNewTrackPortId = 0;
    gMetronomePortId = 0;
    gDestinationPopupMask = 0;
  }

  // The devices as the program finds them at start-up with only these
  // loopback ports plugged in.
  void Present(bool loop1, bool loop2) {
    // The devices are closed before the set of loopbacks changes, then polled, counted and opened
    // again, so the outputs reflect the new set.
    CloseMidiDevices();
    MidiLoopbackSetPresent(0, loop1);
    MidiLoopbackSetPresent(1, loop2);
    MidiDevicesPoll();
    // This also wipes the sync outputs, so a test that needs them must fill them in after calling
    // Present.
    std::memset(&gMidiSetup, 0, sizeof(gMidiSetup));
    // Set after the clearing, which would erase it, and before the devices are counted and opened.
    gMidiSetup.options[0] = kSetupLeaveOutGsWavetable;
    CountMidiDevices();
    // A failed ASSERT leaves only this helper. Called from SetUp it keeps the test body from
    // running; called from a test, the test carries on after the call.
    ASSERT_EQ(OpenMidiOutputs(), 0);
    MidiLoopbackClearSent(0);
    MidiLoopbackClearSent(1);
  }

  // Clearing the handle along with the counts makes a second call harmless and leaves the state
  // that reconciling treats as having no table.
  void DisposeTable() {
    if (gMidiPorts != 0) TbHandleDispose(gMidiPorts);
    gMidiPorts = 0;
    gMidiPortCount = 0;
    gListedPortCount = 0;
  }

  // Takes over the table: the previous one is disposed of, and this one is released by the next
  // DisposeTable. The capacity must equal the entries allocated and fit in a byte. The listed
  // count stays 0 until ReconcilePortTable runs.
  void UseTable(Handle table, int32_t capacity = kPortTableCapacity) {
    DisposeTable();
    gMidiPorts = table;
    gMidiPortCount = uint8_t(capacity);
  }

  // Both loopback ports in the table, in this order, reconciled.
  void BothPorts() {
    UseTable(StoredTable({kLoop1, kLoop2}, false));
    ReconcilePortTable(false);
    ASSERT_EQ(gListedPortCount, 2);
  }
};

// One expected table entry, its name with brackets if the device is absent. The open flag selects
// which handle, presence and flags the test demands.
struct Row {
  std::string name;
  bool open;
};

// One row of the reconciling test. Without a table, the stored names and idsOnly are ignored.
struct ReconcileCase {
  const char* title;
  bool hasTable;
  std::vector<std::string> stored;
  bool idsOnly;
  bool loop1;
  bool loop2;
  std::vector<Row> expected;
};

TEST_F(PortTableTest, ReconcilingMatchesStoredPortsWithTheDevicesPresent) {
  // Order matters in the expected rows, since songs refer to ports by index. With only loopback 2
  // stored and both present, loopback 2 stays at index 0 and loopback 1 is appended at 1, whatever
  // order the devices have.
  const ReconcileCase cases[] = {
      {"a missing device keeps its index, closed and bracketed", true, {kLoop1, kLoop2}, false, false, true,
       {{"[Kestel Loopback 1]", false}, {kLoop2, true}}},
      {"every stored device present", true, {kLoop1, kLoop2}, false, true, true, {{kLoop1, true}, {kLoop2, true}}},
      {"no table: one entry per open device", false, {}, false, true, true, {{kLoop1, true}, {kLoop2, true}}},
      {"a new device goes after the stored ports", true, {kLoop2}, false, true, true, {{kLoop2, true}, {kLoop1, true}}},
      {"a device that came back takes its old entry", true, {"[Kestel Loopback 1]", kLoop2}, false, true, true,
       {{kLoop1, true}, {kLoop2, true}}},
      {"a table of an older document carries ids only", true, {kLoop2, "Gone"}, true, false, true,
       {{kLoop2, true}, {"[Gone]", false}}},
      {"no output device at all", true, {kLoop1, kLoop2}, false, false, false,
       {{"[Kestel Loopback 1]", false}, {"[Kestel Loopback 2]", false}}},
  };
  for (const ReconcileCase& c : cases) {
    SCOPED_TRACE(c.title);
    Present(c.loop1, c.loop2);
    if (c.hasTable) {
      UseTable(StoredTable(c.stored, c.idsOnly));
    } else {
      DisposeTable();
    }
    ReconcilePortTable(false);
    ASSERT_NE(gMidiPorts, 0u);
    EXPECT_EQ(gMidiPortCount, kPortTableCapacity);
    // Fatal, because the loop below reads as many entries as are expected.
    ASSERT_EQ(gListedPortCount, int32_t(c.expected.size()));
    for (size_t i = 0; i < c.expected.size(); ++i) {
      SCOPED_TRACE(i);
      const MidiPort* port = PortTableEntry(int32_t(i));
      const Row& row = c.expected[i];
      EXPECT_EQ(Name(port->name), row.name);
      // The unary plus turns the field into a plain value, so the macro binds no reference to the
      // field itself. In the ids-only case the stored hash was 0, so this also shows that
      // reconciling fills it in, for absent ports too.
      EXPECT_EQ(+port->hash, HashDeviceName(Unbracketed(row.name).c_str(), false));
      EXPECT_EQ(+port->id, IdOf(Unbracketed(row.name)));
      if (row.open) {
        EXPECT_EQ(+port->outputHandle, HandleOf(row.name.c_str()));
        EXPECT_EQ(+port->presence, kPortPresent);
        // StoredTable set the used flag, so 0 here means that reconciling cleared it.
        EXPECT_EQ(+port->flags, 0);
      } else {
        EXPECT_EQ(+port->outputHandle, kPortClosed);
        EXPECT_EQ(+port->presence, kPortAbsent);
      }
    }
    // The first entry after the listed ports must have no hash, so no leftover follows the list.
    EXPECT_EQ(+PortTableEntry(int32_t(c.expected.size()))->hash, 0u);
  }
}

TEST_F(PortTableTest, NewDevicesReplaceTheFirstAbsentPortsOfAFullTable) {
  std::vector<std::string> stored;
  // Filling the table to capacity leaves no free entry, so the two loopbacks can only take over
  // absent ones: "Gone 0" and "Gone 1" give way, and "Gone 2" keeps its index.
  for (int32_t i = 0; i < kPortTableCapacity; ++i) stored.push_back("Gone " + std::to_string(i));
  UseTable(StoredTable(stored, false));
  ReconcilePortTable(false);
  ASSERT_EQ(gListedPortCount, kPortTableCapacity);
  EXPECT_EQ(Name(PortTableEntry(0)->name), kLoop1);
  EXPECT_EQ(+PortTableEntry(0)->outputHandle, HandleOf(kLoop1));
  EXPECT_EQ(Name(PortTableEntry(1)->name), kLoop2);
  EXPECT_EQ(Name(PortTableEntry(2)->name), "[Gone 2]");
  EXPECT_EQ(Name(PortTableEntry(127)->name), "[Gone 127]");
  EXPECT_EQ(+PortTableEntry(127)->outputHandle, kPortClosed);
}

TEST_F(PortTableTest, AShortStoredTableIsPaddedToItsFullCapacity) {
  // The handle holds just three entries, and the capacity says so too. Reconciling has to enlarge
  // the block as well as the count, and the missing loopback 1 then lands at index 1.
  UseTable(StoredTable({kLoop2}, false, 3), 3);
  ReconcilePortTable(false);
  EXPECT_EQ(gMidiPortCount, kPortTableCapacity);
  EXPECT_EQ(TbHandleSize(gMidiPorts), kPortTableCapacity * int32_t(sizeof(MidiPort)));
  ASSERT_EQ(gListedPortCount, 2);
  EXPECT_EQ(Name(PortTableEntry(1)->name), kLoop1);
}

TEST_F(PortTableTest, AUserNamedPortKeepsItsHashAndItsIndex) {
  gMidiOutputNames = BuildDeviceNameList(true);
  ASSERT_NE(gMidiOutputNames, 0u);
  constexpr auto userName = PStringLiteral("My Synth");
  // Output n has its user name at item 2n + 1, so output 1 uses item 3.
  ASSERT_EQ(SetPStringListItem(gMidiOutputNames, 2 * OutputNumber(kLoop2) + 1, userName), noErr);
  UseTable(StoredTable({kLoop1, kLoop2}, false));
  ReconcilePortTable(false);
  ASSERT_EQ(gListedPortCount, 2);
  const MidiPort* port = PortTableEntry(1);
  EXPECT_EQ(Name(port->name), "My Synth");
  // The hash still comes from the device's own name, so renaming a port does not break its match
  // with a stored table.
  EXPECT_EQ(+port->hash, HashDeviceName(kLoop2, false));
  EXPECT_EQ(+port->outputHandle, HandleOf(kLoop2));
}

TEST_F(PortTableTest, ReconcilingTwiceChangesNothing) {
  Present(false, true);
  UseTable(StoredTable({kLoop1, kLoop2, "Gone"}, false));
  ReconcilePortTable(false);
  const std::vector<uint8_t> once = TableBytes();
  const int32_t listed = gListedPortCount;
  // A known random state is saved to show that the second pass draws no random numbers.
  gRandomState = {11, 22, 33, 44, 55};
  const RandomState before = gRandomState;
  // The first pass was given false and this one true; on a table already settled, neither the
  // bytes nor the listed count may change.
  ReconcilePortTable(true);
  EXPECT_EQ(TableBytes(), once);
  EXPECT_EQ(gListedPortCount, listed);
  EXPECT_EQ(std::memcmp(&gRandomState, &before, sizeof(RandomState)), 0);
}

TEST_F(PortTableTest, StoredSettingsFollowTheirPortsByIdAfterReconciling) {
  // TearDown does not reset this global, so the test puts it back itself. Only EXPECT checks are
  // used here, so the restoring line at the end is reached.
  const int32_t savedType = gNewTrackDeviceType;
  Present(false, true);
  gMidiSetup.syncOutputs[0].hash = HashDeviceName(kLoop2, false);
  UseTable(StoredTable({"Gone", kLoop2}, false));
  gNewTrackDeviceType = kDeviceTypeMidiPort;
  gNewTrackPortId = IdOf(kLoop2);
  // Both indexes start at 0, the entry of the absent "Gone", so a result of 1 can only come from
  // following the id.
  gNewTrackPort = 0;
  gMetronomePortId = IdOf(kLoop2);
  gClickSettings.port = 0;
  ReconcilePortTable(false);
  EXPECT_EQ(gNewTrackPort, 1);
  EXPECT_EQ(gClickSettings.port, 1);
  EXPECT_EQ(gMidiSetup.syncOutputs[0].handle, HandleOf(kLoop2));

  // Without a stored id the port of new tracks becomes the first port placed;
  // a metronome port that is gone becomes 255.
  gNewTrackPortId = 0;
  gNewTrackPort = 5;
  gMetronomePortId = IdOf("Gone elsewhere");
  ReconcilePortTable(false);
  EXPECT_EQ(gNewTrackPort, 1);
  EXPECT_EQ(gClickSettings.port, 255);

  // Only a MIDI port destination holds a port index to re-point.
  gNewTrackDeviceType = kDeviceTypeSoftSynth;
  gNewTrackPort = 7;
  ReconcilePortTable(false);
  EXPECT_EQ(gNewTrackPort, 7);
  gNewTrackDeviceType = savedType;
}

TEST_F(PortTableTest, TheSyncOutputsFindTheirPortsInAFreshlyBuiltTable) {
  gMidiSetup.syncOutputs[0].hash = HashDeviceName(kLoop1, false);
  gMidiSetup.syncOutputs[1].hash = HashDeviceName("Gone", false);
  DisposeTable();
  ReconcilePortTable(false);
  EXPECT_EQ(gMidiSetup.syncOutputs[0].handle, HandleOf(kLoop1));
  // A hash that matches no port in the table gives the explicit no-handle value.
  EXPECT_EQ(gMidiSetup.syncOutputs[1].handle, kNoMidiHandle);
}

// Program-name entries of 128 bytes, as far as the port table reads them.
struct ProgramEntry {
  uint8_t port;
  uint8_t type;
  uint8_t bound;
  uint8_t origin;
  int32_t destinationId;
  uint16_t mask;
};

// Lays the fields out at fixed byte offsets, which ReadEntry must mirror. The same names handle
// goes into each entry, so it belongs to the caller and is freed once, not per entry.
Handle ProgramNameList(const std::vector<ProgramEntry>& entries, Handle names) {
  const Handle list = TbHandleNewZeroed(int32_t(entries.size()) * 128);
  auto* bytes = static_cast<uint8_t*>(TbHandleDeref(list));
  for (size_t i = 0; i < entries.size(); ++i) {
    uint8_t* e = bytes + i * 128;
    std::memcpy(e + 4, &entries[i].mask, 2);
    e[6] = entries[i].port;
    e[7] = entries[i].type;
    e[59] = entries[i].bound;
    e[63] = entries[i].origin;
    std::memcpy(e + 92, &names, 4);
    std::memcpy(e + 116, &entries[i].destinationId, 4);
  }
  return list;
}

// Dereferences the list afresh on each call, so it shows what the last reconciling wrote.
ProgramEntry ReadEntry(int32_t i) {
  const auto* e = static_cast<const uint8_t*>(TbHandleDeref(gProgramNameList)) + i * 128;
  ProgramEntry out{};
  std::memcpy(&out.mask, e + 4, 2);
  out.port = e[6];
  out.type = e[7];
  out.bound = e[59];
  out.origin = e[63];
  std::memcpy(&out.destinationId, e + 116, 4);
  return out;
}

TEST_F(PortTableTest, ProgramNameListsAreBoundToTheirPorts) {
  // This pass runs before the list exists; the binding is done by the second pass below.
  BothPorts();
  const Handle names = TbHandleNewZeroed(2);
  const int16_t id2 = IdOf(kLoop2);
  // This is the number of the output device, not the index in the port table, which is 1 for
  // loopback 2.
  const uint8_t device2 = uint8_t(OutputNumber(kLoop2));
  gProgramNameList = ProgramNameList(
      {
          {device2, 22, 0, 0, 0, 1},       // never bound: found by device number
          {0, 22, 1, 0, id2, 1},           // bound: found by its id
          {1, 22, 1, 0, 0, 1},             // no id: takes the id of its index
          {0, 22, 1, 0, 0x7777, 1},        // a port that is gone: left as it was
          {0, 20, 1, 'M', 5, 1},           // a soft synth: not a port of the table
          {0, 22, 1, 'G', id2, 0},         // a general list: takes the port and its channels
      },
      names);
  ReconcilePortTable(false);
  const ProgramEntry found = ReadEntry(0);
  EXPECT_EQ(found.destinationId, id2);
  EXPECT_EQ(found.port, 1);
  EXPECT_EQ(found.bound, 1);
  EXPECT_EQ(ReadEntry(1).port, 1);
  EXPECT_EQ(ReadEntry(2).destinationId, id2);
  EXPECT_EQ(ReadEntry(2).port, 1);
  EXPECT_EQ(ReadEntry(3).destinationId, 0x7777);
  EXPECT_EQ(ReadEntry(3).port, 0);
  EXPECT_EQ(ReadEntry(4).destinationId, 5);
  EXPECT_EQ(ReadEntry(4).port, 0);
  EXPECT_EQ(ReadEntry(5).port, 1);
  // The entry started with mask 0; 0xFFFF is the channel mask StoredTable gave the port.
  EXPECT_EQ(ReadEntry(5).mask, 0xFFFF);
  TbHandleDispose(names);
}

TEST_F(PortTableTest, PortsAreFoundByIndexNumberIdAndName) {
  Present(false, true);
  UseTable(StoredTable({kLoop1, kLoop2}, false));
  ReconcilePortTable(false);
  // Index 0 is the absent loopback 1, index 1 the open loopback 2.
  EXPECT_FALSE(IsPortIndexOpen(0));
  EXPECT_TRUE(IsPortIndexOpen(1));
  EXPECT_FALSE(IsPortIndexOpen(2));
  // The index equal to the capacity counts as open although it has no entry, unlike index 2, which
  // is inside the table but unlisted.
  EXPECT_TRUE(IsPortIndexOpen(kPortTableCapacity));
  // Port numbers are one higher than indexes: number 2 is index 1, and 0 stands for no port.
  EXPECT_FALSE(IsPortNumberOpen(0));
  EXPECT_FALSE(IsPortNumberOpen(1));
  EXPECT_TRUE(IsPortNumberOpen(2));
  // With true the absent port is counted too; with false only the open one.
  EXPECT_EQ(CountPorts(true), 2);
  EXPECT_EQ(CountPorts(false), 1);

  EXPECT_EQ(Name(GetPortName(0)), "");
  EXPECT_EQ(Name(GetPortName(1)), "[Kestel Loopback 1]");
  EXPECT_EQ(Name(GetPortName(2)), kLoop2);
  // A number past the listed ports gets a placeholder name, while number 0 above gets an empty
  // one.
  EXPECT_EQ(Name(GetPortName(3)), "[MIDI Output]");

  bool found = false;
  EXPECT_EQ(FindPortById(IdOf(kLoop2), &found), 1);
  EXPECT_TRUE(found);
  EXPECT_EQ(FindPortById(0x7777, &found), -1);
  EXPECT_FALSE(found);

  // Names agree in their first 16 characters (the absent port's name has
  // its brackets).
  int16_t id = 0;
  // Loopback 2 matches because only the 17th character differs. The absent port does not, since
  // its bracket shifts the text by one.
  constexpr auto near = PStringLiteral("Kestel Loopback 9");
  EXPECT_TRUE(FindPortByName(near, &id));
  EXPECT_EQ(id, IdOf(kLoop2));
  constexpr auto other = PStringLiteral("Other");
  EXPECT_FALSE(FindPortByName(other, &id));
  // A failed search overwrites the id found before with 0.
  EXPECT_EQ(id, 0);

  int16_t mapped = int16_t(HashDeviceName(kLoop2, false) & 0xFFFF);
  // The value is replaced in place, and one that matches no port is left as it was.
  MapHashToPortId(&mapped);
  EXPECT_EQ(mapped, IdOf(kLoop2));
  int16_t unknown = 0x7777;
  MapHashToPortId(&unknown);
  EXPECT_EQ(unknown, 0x7777);

  uint16_t mask = 0;
  GetPortIdAndChannelMask(1, &id, &mask);
  EXPECT_EQ(id, IdOf(kLoop2));
  EXPECT_EQ(mask, 0xFFFF);
  // An index without an entry sets both results to 0 instead of leaving the earlier values.
  GetPortIdAndChannelMask(kPortTableCapacity, &id, &mask);
  EXPECT_EQ(id, 0);
  EXPECT_EQ(mask, 0);

  // With no table the lookups still answer: nothing is open or found, and number 1 gives an empty
  // name rather than the placeholder.
  DisposeTable();
  EXPECT_FALSE(IsPortIndexOpen(0));
  EXPECT_EQ(Name(GetPortName(1)), "");
  EXPECT_EQ(FindPortById(IdOf(kLoop2), &found), -1);
}

TEST_F(PortTableTest, TheDestinationMenuListsOpenPortsOrAllOfThem) {
  Present(false, true);
  UseTable(StoredTable({kLoop1, kLoop2}, false));
  ReconcilePortTable(false);
  // Each row gives the popup mask, the number of ports listed and the table index of the first.
  // Open ports only means first is 1, because index 0 is absent; adding the closed ports makes it
  // 0.
  const struct {
    uint8_t mask;
    int32_t count;
    int32_t first;
  } cases[] = {
      {0, 0, 0},
      {kPopupMidiPorts, 1, 1},
      {kPopupSynthsAndRewire, 1, 1},
      {kPopupMidiPorts | kPopupClosedPorts, 2, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.mask));
    gDestinationPopupMask = c.mask;
    EXPECT_EQ(CountMenuPorts(kPortTableCapacity), c.count);
    EXPECT_EQ(NthMenuPort(0), c.first);
    // A position past the end of the menu falls back to index 0.
    EXPECT_EQ(NthMenuPort(5), 0);
  }
  gDestinationPopupMask = kPopupMidiPorts | kPopupClosedPorts;
  // The argument limits the count: two ports qualify, but a limit of 1 gives 1.
  EXPECT_EQ(CountMenuPorts(1), 1);
}

TEST_F(PortTableTest, BracketingFitsTheNameField) {
  // Brackets are not doubled, which keeps a name stable when it is reconciled again. A name of 31
  // characters is cut to 29, so that with both brackets it is 31 long.
  const struct {
    std::string name;
    std::string bracketed;
  } cases[] = {
      {"Synth", "[Synth]"},
      {"[Synth]", "[Synth]"},
      {"", "[]"},
      {std::string(31, 'x'), "[" + std::string(29, 'x') + "]"},
  };
  for (const auto& c : cases) {
    Str255 name;
    SetName(name, c.name);
    BracketName(name);
    EXPECT_EQ(Name(name), c.bracketed);
    EXPECT_LE(name[0], kPortNameMaximum);
  }
}

TEST_F(PortTableTest, AShortMessageMarksThePortAndArrivesOnItsDevice) {
  BothPorts();
  const MidiPacket note = Packet(0x91, 60, 100);
  // Reconciling left the flag clear, so the change after the send is due to the send alone.
  EXPECT_EQ(+PortTableEntry(1)->flags & kPortFlagUsed, 0);
  SendShortToPortIndex(&note, 1);
  EXPECT_NE(+PortTableEntry(1)->flags & kPortFlagUsed, 0);
  EXPECT_EQ(+PortTableEntry(0)->flags & kPortFlagUsed, 0);
  // The message may arrive after the send returns, so the test waits for it before reading it.
  ASSERT_TRUE(MidiLoopbackWaitSent(1, 1, 5000));
  MidiLoopbackMessage sent;
  ASSERT_TRUE(MidiLoopbackNextSent(1, &sent));
  EXPECT_EQ(sent.bytes, (std::vector<uint8_t>{0x91, 60, 100}));
  EXPECT_EQ(MidiLoopbackSentCount(0), 0);
}

TEST_F(PortTableTest, UnlistedIndexesAndClosedPortsSendNothing) {
  Present(false, true);
  UseTable(StoredTable({kLoop1, kLoop2}, false));
  ReconcilePortTable(false);
  const MidiPacket note = Packet(0x90, 60, 100);
  SendShortToPortIndex(&note, 0);    // loopback 1 is absent
  SendShortToPortIndex(&note, 2);    // past the listed ports
  SendShortToPortIndex(&note, 200);  // past the table
  EXPECT_EQ(+PortTableEntry(0)->flags & kPortFlagUsed, 0);
  // Nothing can be waited for when no message is expected, so a valid send follows the refused
  // ones. Once it has arrived, a count of exactly 1 shows that the others did not reach this
  // device.
  SendShortToPortIndex(&note, 1);  // the one that arrives
  ASSERT_TRUE(MidiLoopbackWaitSent(1, 1, 5000));
  EXPECT_EQ(MidiLoopbackSentCount(0), 0);
  EXPECT_EQ(MidiLoopbackSentCount(1), 1);

  DisposeTable();
  SendShortToPortIndex(&note, 0);
  EXPECT_EQ(MidiLoopbackSentCount(1), 1);
}

TEST_F(PortTableTest, ChannelSendsGoToThePortsServingTheChannel) {
  BothPorts();
  // Bit 0 of the mask is channel 1. Status 0xB1 needs bit 1, which only loopback 2 has in its
  // 0xFFFF.
  PortTableEntry(0)->channelMask = 0x0001;  // loopback 1 serves channel 1 only
  const MidiPacket channel2 = Packet(0xB1, 7, 100);
  SendShortToChannelPorts(&channel2, false);
  ASSERT_TRUE(MidiLoopbackWaitSent(1, 1, 5000));
  EXPECT_EQ(MidiLoopbackSentCount(0), 0);

  // Only ports sent to before: loopback 2 was, loopback 1 was not.
  const MidiPacket channel1 = Packet(0xB0, 64, 0);
  // The earlier send for channel 2 marked loopback 2 as used, so it receives this one, its second
  // message. Loopback 1 serves the channel but is skipped because its flag is still clear.
  SendShortToChannelPorts(&channel1, true);
  ASSERT_TRUE(MidiLoopbackWaitSent(1, 2, 5000));
  EXPECT_EQ(MidiLoopbackSentCount(0), 0);
  // With false the used flag is not asked for, so loopback 1 now gets the message and is marked in
  // turn.
  SendShortToChannelPorts(&channel1, false);
  ASSERT_TRUE(MidiLoopbackWaitSent(0, 1, 5000));
  EXPECT_NE(+PortTableEntry(0)->flags & kPortFlagUsed, 0);
}

// The clock thread sends to a MIDI port straight through the port table:
// the routine of device type 22 is SendShortToPortIndex whatever the song
// model's record of the play engine holds, while the other types still
// come from the song's outputs.
TEST(SendRoutines, AMidiPortIsSentToWithoutGoingThroughThePlayEngineRecord) {
  const PlayEngineHooks saved = gPlayEngine;
  gPlayEngine.SendShortToPortIndex = SendNothing;
  EXPECT_EQ(SendRoutineOfDeviceType(kDeviceTypeMidiPort), &SendShortToPortIndex);
  for (int32_t type : {int32_t(kDeviceTypeOff), int32_t(kDeviceTypeNone)})
    EXPECT_EQ(SendRoutineOfDeviceType(type), GetOutputDriverCallback(type)) << type;
  gPlayEngine = saved;
}

}  // namespace
