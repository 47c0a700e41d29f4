#!/usr/bin/env python3
"""Writes the demo song as a Standard MIDI File (format 1, 384 ticks per
quarter, 120 BPM, 4/4): four bars of a chord progression with a bass line
and a melody, one track per part, each on its own channel. The program
turns it into its own document at build time."""
import struct
import sys

PPQ = 384
BAR = 4 * PPQ


def var_len(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.insert(0, (value & 0x7F) | 0x80)
        value >>= 7
    return bytes(out)


def track(events):
    """events: (tick, bytes) pairs; returns an MTrk chunk."""
    body = b""
    now = 0
    for tick, data in sorted(events, key=lambda e: (e[0], e[1][0] & 0xF0 != 0x80)):
        body += var_len(tick - now) + data
        now = tick
    body += var_len(0) + b"\xFF\x2F\x00"
    return b"MTrk" + struct.pack(">I", len(body)) + body


def notes(channel, program, name, parts):
    """parts: (start tick, length, pitch, velocity)."""
    events = [(0, b"\xFF\x03" + var_len(len(name)) + name.encode()),
              (0, bytes([0xC0 | channel, program]))]
    for start, length, pitch, velocity in parts:
        events.append((start, bytes([0x90 | channel, pitch, velocity])))
        events.append((start + length, bytes([0x80 | channel, pitch, 64])))
    return track(events)


def main(path):
    # C - A minor - F - G, one chord per bar.
    chords = [(60, 64, 67), (57, 60, 64), (53, 57, 60), (55, 59, 62)]
    roots = [36, 33, 29, 31]
    melody = [72, 71, 72, 74, 76, 74, 72, 69, 69, 72, 74, 72, 71, 74, 79, 77]
    chord_part = [(bar * BAR + beat * PPQ, PPQ - 24, pitch, 70)
                  for bar, chord in enumerate(chords) for beat in range(4) for pitch in chord]
    bass_part = [(bar * BAR + half * 2 * PPQ, 2 * PPQ - 24, root + 12 * half, 90)
                 for bar, root in enumerate(roots) for half in range(2)]
    melody_part = [(i * PPQ, PPQ - 12, pitch, 100) for i, pitch in enumerate(melody)]
    conductor = track([(0, b"\xFF\x51\x03" + (500000).to_bytes(3, "big")),
                       (0, b"\xFF\x58\x04\x04\x02\x18\x08")])
    tracks = [conductor,
              notes(0, 0, "Piano", chord_part),
              notes(1, 33, "Bass", bass_part),
              notes(2, 73, "Flute", melody_part)]
    with open(path, "wb") as out:
        out.write(b"MThd" + struct.pack(">IHHH", 6, 1, len(tracks), PPQ))
        for t in tracks:
            out.write(t)


if __name__ == "__main__":
    main(sys.argv[1])
