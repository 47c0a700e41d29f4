#!/usr/bin/env python3
"""Writes the program's drum resources from the tables below.

    make_drum_sets.py OUT_DIR

writes OUT_DIR/drum_sets.r:
- 'DRUM' 128 "MasterDrums": the master list of drum names (a big-endian
  count, then length-prefixed names); a set's name index i shows entry i,
  counted from 0, so entry 0 ("  Unknown") is never shown.
- 'DWGT' 128: one 16-bit similarity weight per master name index, low byte
  first; drums that sound alike have near weights, so a note moves to the
  nearest drum when a set lacks its own.
- 'DSEt' 128 to 135: the factory drum sets, in the stored form (a
  big-endian count of custom names, 4 zero bytes, the name index of each of
  the 128 pitches, then the custom-name entries: 8 zero bytes, the
  length-prefixed name, padded to an even length).

A set is given as pitch -> drum name; a name the master list lacks becomes
one of the set's custom names.
"""
import os
import sys

MASTER = [
    "  Unknown", "Bass Drum-1", "Bass Drum-2", "Snare Drum-1", "Snare Drum-2", "Side Stick",
    "Hand Clap", "Low Floor Tom", "High Floor Tom", "Low Tom", "Low-Mid Tom", "Hi-Mid Tom",
    "High Tom", "Closed Hi-Hat", "Pedal Hi-Hat", "Open Hi-Hat", "Crash Cymbal-1", "Crash Cymbal-2",
    "Ride Cymbal-1", "Ride Cymbal-2", "Ride Cup", "Chinese Cymbal", "Splash Cymbal", "Tambourine",
    "Cowbell", "Vibraslap", "Hi Bongo", "Low Bongo", "Mute Hi Conga", "Open Hi Conga",
    "Low Conga", "High Timbale", "Low Timbale", "High Agogo", "Low Agogo", "Cabasa",
    "Maracas", "Short Whistle", "Long Whistle", "Short Guiro", "Long Guiro", "Claves",
    "Hi Wood Block", "Low Wood Block", "Mute Cuica", "Open Cuica", "Mute Triangle", "Open Triangle",
    "High Q", "Slap", "Scratch Push", "Scratch Pull", "Sticks", "Square Click",
    "Metronome Click", "Metronome Bell", "Shaker", "Jingle Bell", "Bell Tree", "Castanets",
    "Mute Surdo", "Open Surdo", "Rim Shot", "Snare Roll", "Finger Snap", "Brush Tap",
    "Brush Slap", "Brush Swirl", "Kick Drum", "Gated Snare", "Electric Snare", "Tom-1",
    "Tom-2", "Tom-3", "Tom-4", "Tom-5", "Tom-6", "Half-Open Hi-Hat",
    "Reverse Cymbal", "Timpani", "Applause", "Kick Drum-2", "Snare Drum-3", "Low Cymbal",
    "High Cymbal", "Conga Slap", "Mute Hi Bongo", "Low Cowbell", "Agogo", "Whip",
    "Gong", "Tabla", "Djembe", "Taiko", "Clap-2", "Electric Tom",
    "Kick Drum-3", "Snap",
]
assert len(MASTER) == 98 and len(set(MASTER)) == len(MASTER)

# Similarity weights by family; within a family, by how high or bright the
# drum sounds. Names not listed weigh as the unknown drum.
FAMILIES = [
    (100, ["Bass Drum-1", "Bass Drum-2", "Kick Drum", "Kick Drum-2", "Kick Drum-3", "Taiko"]),
    (200, ["Snare Drum-1", "Snare Drum-2", "Snare Drum-3", "Electric Snare", "Gated Snare",
           "Snare Roll", "Brush Slap", "Brush Tap", "Brush Swirl"]),
    (250, ["Side Stick", "Rim Shot", "Sticks", "Slap", "Whip"]),
    (280, ["Hand Clap", "Clap-2", "Finger Snap", "Snap", "Applause"]),
    (300, ["Low Floor Tom", "Tom-6", "High Floor Tom", "Tom-5", "Low Tom", "Tom-4", "Low-Mid Tom",
           "Tom-3", "Electric Tom", "Hi-Mid Tom", "Tom-2", "High Tom", "Tom-1", "Timpani"]),
    (400, ["Pedal Hi-Hat", "Closed Hi-Hat", "Half-Open Hi-Hat", "Open Hi-Hat"]),
    (500, ["Low Cymbal", "Crash Cymbal-2", "Crash Cymbal-1", "High Cymbal", "Chinese Cymbal",
           "Splash Cymbal", "Reverse Cymbal", "Gong"]),
    (550, ["Ride Cymbal-2", "Ride Cymbal-1", "Ride Cup"]),
    (600, ["Mute Surdo", "Open Surdo", "Low Conga", "Open Hi Conga", "Mute Hi Conga", "Conga Slap",
           "Djembe", "Tabla", "Low Bongo", "Hi Bongo", "Mute Hi Bongo", "Low Timbale", "High Timbale"]),
    (700, ["Low Cowbell", "Cowbell", "Agogo", "Low Agogo", "High Agogo", "Bell Tree", "Jingle Bell",
           "Mute Triangle", "Open Triangle", "Metronome Bell"]),
    (800, ["Tambourine", "Shaker", "Cabasa", "Maracas", "Vibraslap", "Short Guiro", "Long Guiro",
           "Castanets"]),
    (900, ["Claves", "Low Wood Block", "Hi Wood Block", "Square Click", "Metronome Click", "High Q",
           "Scratch Push", "Scratch Pull", "Mute Cuica", "Open Cuica", "Short Whistle", "Long Whistle"]),
]
UNKNOWN_WEIGHT = 0

GM = {
    35: "Bass Drum-2", 36: "Bass Drum-1", 37: "Side Stick", 38: "Snare Drum-1", 39: "Hand Clap",
    40: "Snare Drum-2", 41: "Low Floor Tom", 42: "Closed Hi-Hat", 43: "High Floor Tom",
    44: "Pedal Hi-Hat", 45: "Low Tom", 46: "Open Hi-Hat", 47: "Low-Mid Tom", 48: "Hi-Mid Tom",
    49: "Crash Cymbal-1", 50: "High Tom", 51: "Ride Cymbal-1", 52: "Chinese Cymbal", 53: "Ride Cup",
    54: "Tambourine", 55: "Splash Cymbal", 56: "Cowbell", 57: "Crash Cymbal-2", 58: "Vibraslap",
    59: "Ride Cymbal-2", 60: "Hi Bongo", 61: "Low Bongo", 62: "Mute Hi Conga", 63: "Open Hi Conga",
    64: "Low Conga", 65: "High Timbale", 66: "Low Timbale", 67: "High Agogo", 68: "Low Agogo",
    69: "Cabasa", 70: "Maracas", 71: "Short Whistle", 72: "Long Whistle", 73: "Short Guiro",
    74: "Long Guiro", 75: "Claves", 76: "Hi Wood Block", 77: "Low Wood Block", 78: "Mute Cuica",
    79: "Open Cuica", 80: "Mute Triangle", 81: "Open Triangle",
}
GS_EXTRA = {
    27: "High Q", 28: "Slap", 29: "Scratch Push", 30: "Scratch Pull", 31: "Sticks", 32: "Square Click",
    33: "Metronome Click", 34: "Metronome Bell", 82: "Shaker", 83: "Jingle Bell", 84: "Bell Tree",
    85: "Castanets", 86: "Mute Surdo", 87: "Open Surdo",
}
XG_EXTRA = {
    13: "Mute Surdo", 14: "Open Surdo", 15: "High Q", 16: "Whip", 17: "Scratch Push",
    18: "Scratch Pull", 19: "Finger Snap", 20: "Click Noise", 21: "Metronome Click",
    22: "Metronome Bell", 23: "Seq Click Low", 24: "Seq Click High", 25: "Brush Tap",
    26: "Brush Swirl", 27: "Brush Slap", 28: "Brush Tap Swirl", 29: "Snare Roll", 30: "Castanets",
    31: "Snare Soft", 32: "Sticks", 33: "Kick Soft", 34: "Open Rim Shot", 82: "Shaker",
    83: "Jingle Bell", 84: "Bell Tree",
}
D110 = {
    35: "Bass Drum-2", 36: "Bass Drum-1", 37: "Rim Shot", 38: "Snare Drum-1", 39: "Hand Clap",
    40: "Electric Snare", 41: "Tom-5", 42: "Closed Hi-Hat", 43: "Tom-4", 44: "Half-Open Hi-Hat",
    45: "Tom-3", 46: "Open Hi-Hat", 47: "Tom-2", 48: "Tom-1", 49: "Crash Cymbal-1", 50: "Electric Tom",
    51: "Ride Cymbal-1", 54: "Tambourine", 56: "Cowbell", 60: "Hi Bongo", 61: "Low Bongo",
    62: "Mute Hi Conga", 63: "Open Hi Conga", 64: "Low Conga", 65: "High Timbale", 66: "Low Timbale",
    67: "High Agogo", 68: "Low Agogo", 69: "Cabasa", 70: "Maracas", 71: "Short Whistle",
    72: "Long Whistle", 73: "Quijada", 75: "Claves",
}
TG55 = {
    36: "Bass Drum-1", 37: "Kick Drum", 38: "Snare Drum-1", 39: "Gated Snare", 40: "Snare Drum-2",
    41: "Side Stick", 42: "Closed Hi-Hat", 43: "Tom-4", 44: "Pedal Hi-Hat", 45: "Tom-3",
    46: "Open Hi-Hat", 47: "Tom-2", 48: "Tom-1", 49: "Crash Cymbal-1", 50: "Electric Tom",
    51: "Ride Cymbal-1", 52: "Ride Cup", 53: "Hand Clap", 54: "Tambourine", 55: "Splash Cymbal",
    56: "Cowbell", 57: "Timpani", 58: "Shaker", 59: "Claves", 60: "Hi Bongo", 61: "Low Bongo",
    62: "Mute Hi Conga", 63: "Open Hi Conga", 64: "Low Conga", 65: "High Timbale", 66: "Low Timbale",
    67: "Agogo", 68: "Hi Wood Block", 69: "Low Wood Block", 70: "Open Triangle", 71: "Mute Triangle",
}
KORG_M1 = {
    36: "Kick Drum", 37: "Kick Drum-2", 38: "Snare Drum-1", 39: "Snare Drum-2", 40: "Rim Shot",
    41: "Tom-4", 42: "Closed Hi-Hat", 43: "Tom-3", 44: "Pedal Hi-Hat", 45: "Tom-2", 46: "Open Hi-Hat",
    47: "Tom-1", 48: "Crash Cymbal-1", 49: "Ride Cymbal-1", 50: "Ride Cup", 51: "Hand Clap",
    52: "Cowbell", 53: "Tambourine", 54: "Mute Hi Conga", 55: "Open Hi Conga", 56: "Low Conga",
    57: "Timpani", 58: "Claves", 59: "Shaker", 60: "Finger Snap", 61: "Open Triangle",
}
DEFAULT = {
    35: "Bass Drum-2", 36: "Bass Drum-1", 37: "Side Stick", 38: "Snare Drum-1", 39: "Hand Clap",
    40: "Snare Drum-2", 41: "Low Floor Tom", 42: "Closed Hi-Hat", 43: "High Floor Tom",
    44: "Pedal Hi-Hat", 45: "Low Tom", 46: "Open Hi-Hat", 47: "Low-Mid Tom", 48: "Hi-Mid Tom",
    49: "Crash Cymbal-1", 50: "High Tom", 51: "Ride Cymbal-1", 53: "Ride Cup", 54: "Tambourine",
    56: "Cowbell",
}
# Layered sounds on spare keys, for programming tricks: kicks under claps,
# snares doubled, a choke for the open hat.
TRICKY = {
    24: "Kick + Clap", 25: "Snare + Clap", 26: "Double Snare", 27: "Hat Choke", 28: "Kick + Crash",
    36: "Bass Drum-1", 38: "Snare Drum-1", 40: "Rim Shot", 42: "Closed Hi-Hat", 44: "Pedal Hi-Hat",
    46: "Open Hi-Hat", 49: "Crash Cymbal-1", 51: "Ride Cymbal-1", 53: "Ride Cup", 57: "Reverse Cymbal",
    60: "Snare Roll", 61: "Finger Snap", 62: "Clap-2",
}

FACTORY_SETS = [
    (128, "Default Drums", DEFAULT),
    (129, "D110 Drums", D110),
    (130, "TG55 Drums", TG55),
    (131, "Korg M1 Drums", KORG_M1),
    (132, "GMIDI Kit", GM),
    (133, "XG Kit", {**GM, **XG_EXTRA}),
    (134, "GS Kit", {**GM, **GS_EXTRA}),
    (135, "TrickyKit", TRICKY),
]

PITCHES = 128
CUSTOM_BASE = 128
CUSTOM_LEAD = 8


def quoted(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def master_list():
    lines = ['resource \'DRUM\' 128 "MasterDrums" {', "  u16 %d" % len(MASTER)]
    lines += ["  pstr %s  # %d" % (quoted(name), i) for i, name in enumerate(MASTER)]
    return lines + ["}"]


def weights():
    by_name = {}
    for base, names in FAMILIES:
        for step, name in enumerate(names):
            assert name in MASTER, name
            by_name[name] = base + step * 4
    values = [by_name.get(MASTER[i], UNKNOWN_WEIGHT) if i < len(MASTER) else UNKNOWN_WEIGHT
              for i in range(PITCHES)]
    data = b"".join(v.to_bytes(2, "little") for v in values)
    return ["resource 'DWGT' 128 {", '  bytes "%s"' % data.hex(), "}"]


def drum_set(rid, name, pitches):
    index = [0] * PITCHES
    custom = []
    for pitch, drum in sorted(pitches.items()):
        if drum in MASTER:
            index[pitch] = MASTER.index(drum)
        else:
            if drum not in custom:
                custom.append(drum)
            index[pitch] = CUSTOM_BASE + custom.index(drum)
    lines = ["resource 'DSEt' %d %s {" % (rid, quoted(name)), "  u16 %d" % len(custom), "  fill 0 x 4",
             '  bytes "%s"  # name index by pitch' % bytes(index).hex()]
    for drum in custom:
        pad = "" if len(drum) % 2 else " fill 0 x 1"
        lines.append("  fill 0 x %d pstr %s%s" % (CUSTOM_LEAD, quoted(drum), pad))
    return lines + ["}"]


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_drum_sets.py OUT_DIR")
    os.makedirs(sys.argv[1], exist_ok=True)
    out = ["# Written by tools/make_drum_sets.py; edit the tables there.", ""]
    out += master_list() + [""] + weights() + [""]
    for rid, name, pitches in FACTORY_SETS:
        out += drum_set(rid, name, pitches) + [""]
    with open(os.path.join(sys.argv[1], "drum_sets.r"), "w") as f:
        f.write("\n".join(out))


if __name__ == "__main__":
    main()
