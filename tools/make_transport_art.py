#!/usr/bin/env python3
"""Draws the Transport window's pictures and small bitmaps.

    make_transport_art.py OUT_DIR

writes OUT_DIR/transport_art.r and the PNG files it names into OUT_DIR/transport_art/.

The pictures ('PICT') are the window's two looks for each factory scheme:
the background with every control off (scheme id * 10 + 1) and the same
window with every control on (scheme id * 10 + 2); the window copies the
second into the rectangles of the controls that are active. 491 and 142
are the black-and-white pair of shallow displays and of schemes without
their own. The one-bit bitmaps ('BYBM') are the small digits of the meter
(170 to 179), the sharp (160) and flat (161) of the key signature, and the
"BPM" mark (136) with its shade (147) drawn on the backdrop by the tempo.

Choices:
- The art is laid out on the window's fixed item rectangles
  (windows/transport_layout.cpp): what is drawn is where the clicks land.
- Every field the program writes into (the counters, the tempo readout,
  the sync and count-off popups, the MIDI-thru field) is a recessed well
  in the scheme's counter ground (entry 2), so that the figures (entry 52)
  read on it in every scheme.
- Controls are raised with a one-pixel bevel; "on" lights the button face
  in the scheme's accent and the lamps in a lamp colour, and opens the
  doors. Record lights red in every scheme.
- Labels use a 3 x 5 pixel capital font, the smallest that stays legible;
  the meter digits are that font doubled (6 x 10 in a 7 x 12 cell).
"""
import os
import struct
import sys
import zlib

WIDTH, HEIGHT = 485, 71

# Item rectangles: top, left, bottom, right (windows/transport_layout.cpp).
BUTTONS = [(44, 82 + 34 * i, 68, 114 + 34 * i) for i in range(6)]
CUE_BUTTONS = [(53, 295 + 13 * i, 67, 299 + 13 * i) for i in range(4)]
SYNC_POPUP = (4, 401, 17, 480)
COUNT_OFF_POPUP = (22, 401, 35, 480)
THRU_FIELD = (38, 343, 70, 392)
RECORD_LOOP = (14, 292, 19, 297)
CUE_LOOP = (26, 292, 31, 297)
SET_CUE = (40, 293, 47, 333)
TEMPO_DOOR = (62, 71, 70, 79)
METER_DISPLAY = (1, 20, 35, 76)
METER_DOOR = (27, 71, 35, 79)
PUNCH = (42, 401, 64, 436)
METRONOME = (42, 443, 64, 478)
POSITION_COUNTER = (1, 82, 21, 220)
TIME_COUNTER = (22, 82, 42, 220)
POSITION_BAR = (19, 224, 25, 288)
TEMPO_READOUT = (50, 22, 63, 58)
TEMPO_DOWN = (50, 1, 63, 14)
TEMPO_UP = (50, 60, 63, 73)

# Per scheme: ground, panel, bevel light, bevel dark, well (entry 2),
# figures (entry 52), accent (a lit button), glyph, lit glyph, lamp off,
# lamp on, label.
SCHEMES = {
    131: dict(ground=(16, 20, 28), panel=(36, 44, 58), light=(72, 86, 110), dark=(8, 10, 16), well=(0, 0, 0),
              accent=(0, 144, 208), glyph=(216, 240, 255), lit_glyph=(255, 255, 255), lamp_off=(52, 64, 82),
              lamp_on=(64, 255, 192), label=(150, 180, 210)),
    137: dict(ground=(150, 120, 84), panel=(196, 174, 136), light=(236, 222, 196), dark=(106, 82, 52),
              well=(42, 32, 22), accent=(140, 90, 44), glyph=(46, 32, 18), lit_glyph=(255, 244, 220),
              lamp_off=(138, 116, 84), lamp_on=(255, 220, 120), label=(66, 46, 26)),
    138: dict(ground=(168, 140, 64), panel=(228, 204, 128), light=(255, 240, 196), dark=(96, 80, 40),
              well=(32, 28, 16), accent=(208, 152, 32), glyph=(0, 0, 0), lit_glyph=(255, 255, 255),
              lamp_off=(168, 140, 64), lamp_on=(255, 216, 80), label=(64, 48, 16)),
}
MONO = dict(ground=(255, 255, 255), panel=(255, 255, 255), light=(255, 255, 255), dark=(0, 0, 0),
            well=(255, 255, 255), accent=(0, 0, 0), glyph=(0, 0, 0), lit_glyph=(255, 255, 255),
            lamp_off=(255, 255, 255), lamp_on=(0, 0, 0), label=(0, 0, 0))
RECORD_RED = (224, 40, 32)

# A 3 x 5 capital font: each glyph five rows of three bits.
FONT = {
    "A": ["010", "101", "111", "101", "101"], "B": ["110", "101", "110", "101", "110"],
    "C": ["011", "100", "100", "100", "011"], "E": ["111", "100", "110", "100", "111"],
    "H": ["101", "101", "111", "101", "101"], "I": ["111", "010", "010", "010", "111"],
    "K": ["101", "101", "110", "101", "101"], "L": ["100", "100", "100", "100", "111"],
    "M": ["101", "111", "111", "101", "101"], "N": ["101", "111", "111", "111", "101"],
    "O": ["010", "101", "101", "101", "010"], "P": ["110", "101", "110", "100", "100"],
    "R": ["110", "101", "110", "101", "101"], "S": ["011", "100", "010", "001", "110"],
    "T": ["111", "010", "010", "010", "010"], "U": ["101", "101", "101", "101", "111"],
    " ": ["000", "000", "000", "000", "000"],
    "0": ["111", "101", "101", "101", "111"], "1": ["010", "110", "010", "010", "111"],
    "2": ["110", "001", "010", "100", "111"], "3": ["110", "001", "010", "001", "110"],
    "4": ["101", "101", "111", "001", "001"], "5": ["111", "100", "110", "001", "110"],
    "6": ["011", "100", "111", "101", "111"], "7": ["111", "001", "010", "010", "010"],
    "8": ["111", "101", "111", "101", "111"], "9": ["111", "101", "111", "001", "110"],
}


class Canvas:
    def __init__(self, colour):
        self.px = [[colour] * WIDTH for _ in range(HEIGHT)]

    def fill(self, r, colour):
        top, left, bottom, right = r
        for y in range(max(top, 0), min(bottom, HEIGHT)):
            row = self.px[y]
            for x in range(max(left, 0), min(right, WIDTH)):
                row[x] = colour

    def frame(self, r, top_left, bottom_right):
        top, left, bottom, right = r
        self.fill((top, left, top + 1, right), top_left)
        self.fill((top, left, bottom, left + 1), top_left)
        self.fill((bottom - 1, left, bottom, right), bottom_right)
        self.fill((top, right - 1, bottom, right), bottom_right)

    def shape(self, r, inside, colour):
        """Fills the pixels of r whose centre lies inside (x, y in 0..1)."""
        top, left, bottom, right = r
        for y in range(top, bottom):
            for x in range(left, right):
                u = (x + 0.5 - left) / (right - left)
                v = (y + 0.5 - top) / (bottom - top)
                if inside(u, v):
                    self.px[y][x] = colour

    def text(self, x, y, s, colour):
        for ch in s:
            for row, bits in enumerate(FONT[ch]):
                for col, bit in enumerate(bits):
                    if bit == "1":
                        self.px[y + row][x + col] = colour
            x += 4

    def png(self):
        raw = b"".join(b"\0" + bytes(c for p in row for c in p) for row in self.px)
        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
        header = struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 2, 0, 0, 0)
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) +
                chunk(b"IEND", b""))


def text_width(s):
    return 4 * len(s) - 1


def inset(r, d):
    return (r[0] + d, r[1] + d, r[2] - d, r[3] - d)


def well(c, p, r):
    c.fill(r, p["well"])
    c.frame(r, p["dark"], p["light"])


def raised(c, p, r, face):
    c.fill(r, face)
    c.frame(r, p["light"], p["dark"])


# Button glyphs in a unit box.
def play(u, v):
    return 0.3 <= u <= 0.72 and abs(v - 0.5) <= 0.25 * (0.72 - u) / 0.42


def stop(u, v):
    return 0.3 <= u <= 0.7 and 0.3 <= v <= 0.7


def record(u, v):
    return (u - 0.5) ** 2 + ((v - 0.5) * 1.0) ** 2 <= 0.045


def back(u, v):
    bar = 0.22 <= u <= 0.3 and 0.3 <= v <= 0.7
    tri1 = 0.3 <= u <= 0.52 and abs(v - 0.5) <= 0.2 * (u - 0.3) / 0.22
    tri2 = 0.52 <= u <= 0.74 and abs(v - 0.5) <= 0.2 * (u - 0.52) / 0.22
    return bar or tri1 or tri2


def cue(u, v):
    ring = 0.02 <= (u - 0.5) ** 2 + (v - 0.5) ** 2 <= 0.05
    gap = u > 0.5 and v < 0.5
    head = 0.5 <= u <= 0.72 and 0.22 <= v <= 0.42 and v >= 0.22 + (u - 0.5) * 0.9
    return (ring and not gap) or head


def forward(u, v):
    tri1 = 0.26 <= u <= 0.5 and abs(v - 0.5) <= 0.2 * (0.5 - u) / 0.24
    tri2 = 0.5 <= u <= 0.74 and abs(v - 0.5) <= 0.2 * (0.74 - u) / 0.24
    return tri1 or tri2


GLYPHS = [play, stop, record, back, cue, forward]


def draw_window(p, on):
    c = Canvas(p["ground"])
    c.fill((0, 0, HEIGHT, WIDTH), p["panel"])
    c.frame((0, 0, HEIGHT, WIDTH), p["light"], p["dark"])
    # Meter, key and tempo column.
    well(c, p, METER_DISPLAY)
    well(c, p, TEMPO_READOUT)
    for r, pointing_up in ((TEMPO_DOWN, False), (TEMPO_UP, True)):
        raised(c, p, r, p["panel"])
        c.shape(inset(r, 3), (lambda u, v, up=pointing_up: abs(u - 0.5) <= (v if up else 1 - v) * 0.5),
                p["glyph"])
    for door in (TEMPO_DOOR, METER_DOOR):
        if on:
            c.fill(door, p["dark"])
            c.frame(door, p["dark"], p["light"])
        else:
            raised(c, p, door, p["panel"])
    # Counters and the position bar.
    well(c, p, POSITION_COUNTER)
    well(c, p, TIME_COUNTER)
    well(c, p, POSITION_BAR)
    # The six transport buttons.
    for i, r in enumerate(BUTTONS):
        lit = on
        face = (RECORD_RED if i == 2 else p["accent"]) if lit else p["panel"]
        raised(c, p, r, face)
        if lit:
            c.frame(r, p["dark"], p["light"])
        c.shape(inset(r, 4), GLYPHS[i], p["lit_glyph"] if lit else (RECORD_RED if i == 2 and p is not MONO
                                                                      else p["glyph"]))
    # Loop switches with their labels, the cue buttons and the set-cue mode.
    for r, label in ((RECORD_LOOP, "REC"), (CUE_LOOP, "CUE")):
        c.fill(r, p["lamp_on"] if on else p["lamp_off"])
        c.frame(r, p["dark"], p["light"])
        c.text(r[3] + 3, r[0], label, p["label"])
    for r in CUE_BUTTONS:
        raised(c, p, r, p["lamp_on"] if on else p["panel"])
    raised(c, p, SET_CUE, p["accent"] if on else p["panel"])
    c.text(SET_CUE[1] + (SET_CUE[3] - SET_CUE[1] - text_width("SET")) // 2, SET_CUE[0] + 1, "SET",
           p["lit_glyph"] if on else p["label"])
    # The fields the program writes into.
    well(c, p, SYNC_POPUP)
    well(c, p, COUNT_OFF_POPUP)
    well(c, p, THRU_FIELD)
    # Punch and metronome switches, each with a lamp and a door.
    for r, label in ((PUNCH, "PUNCH"), (METRONOME, "CLICK")):
        raised(c, p, r, p["panel"])
        lamp = (r[0] + 3, r[1] + 3, r[0] + 8, r[1] + 8)
        c.shape(lamp, lambda u, v: (u - 0.5) ** 2 + (v - 0.5) ** 2 <= 0.25, p["lamp_on"] if on else p["lamp_off"])
        c.text(r[1] + (r[3] - r[1] - text_width(label)) // 2, r[0] + 11, label, p["label"])
        door = (r[0] + 13, r[1] + 28, r[0] + 19, r[1] + 34)
        raised(c, p, door, p["dark"] if on else p["panel"])
    return c


def bitmap(rows):
    """A 'BYBM' record: the zero field, row bytes, bounds, rows (MSB left)."""
    height, width = len(rows), max(len(r) for r in rows)
    row_bytes = (width + 15) // 16 * 2
    data = b""
    for r in rows:
        bits = r.ljust(row_bytes * 8, "0")
        data += bytes(int(bits[i:i + 8], 2) for i in range(0, len(bits), 8))
    return "u32 0  u16 %d  rect 0 0 %d %d  hex \"%s\"" % (row_bytes, height, width, data.hex().upper())


def digit_rows(ch):
    """The 3 x 5 figure doubled, in a 7 x 12 cell (a blank row above and below)."""
    rows = ["0000000"]
    for bits in FONT[ch]:
        doubled = "".join(b * 2 for b in bits) + "0"
        rows += [doubled, doubled]
    return rows + ["0000000"]


SHARP = ["000000", "010100", "010100", "111110", "010100", "010100", "111110", "010100", "010100", "000000",
         "000000", "000000"]
FLAT = ["100000", "100000", "100000", "100000", "101100", "110010", "100010", "100100", "111000", "000000",
        "000000", "000000"]


def text_rows(s, dx=0, dy=0):
    rows = ["0" * (text_width(s) + dx) for _ in range(5 + dy)]
    rows = [list(r) for r in rows]
    x = dx
    for ch in s:
        for row, bits in enumerate(FONT[ch]):
            for col, bit in enumerate(bits):
                if bit == "1":
                    rows[row + dy][x + col] = "1"
        x += 4
    return ["".join(r) for r in rows]


def main():
    out_dir = sys.argv[1]
    art_dir = os.path.join(out_dir, "transport_art")
    os.makedirs(art_dir, exist_ok=True)
    lines = ["# Generated by tools/make_transport_art.py: edit the script, not this file.", ""]
    looks = [(sid * 10 + 1, sid * 10 + 2, p, "scheme %d" % sid) for sid, p in sorted(SCHEMES.items())]
    looks.append((491, 142, MONO, "shallow displays"))
    for background, lit, palette, what in looks:
        for pid, on in ((background, False), (lit, True)):
            name = "transport_%d.png" % pid
            with open(os.path.join(art_dir, name), "wb") as f:
                f.write(draw_window(palette, on).png())
            lines.append("resource 'PICT' %d \"Transport %s, %s\" { frame 0 0 %d %d  image \"transport_art/%s\" }"
                         % (pid, "on" if on else "off", what, HEIGHT, WIDTH, name))
    lines.append("")
    for d in range(10):
        lines.append("resource 'BYBM' %d \"Small %d\" { %s }" % (170 + d, d, bitmap(digit_rows(str(d)))))
    lines.append("resource 'BYBM' 160 \"Sharp\" { %s }" % bitmap(SHARP))
    lines.append("resource 'BYBM' 161 \"Flat\" { %s }" % bitmap(FLAT))
    lines.append("resource 'BYBM' 136 \"Tempo mark\" { %s }" % bitmap(text_rows("BPM")))
    lines.append("resource 'BYBM' 147 \"Tempo mark shade\" { %s }" % bitmap(text_rows("BPM", 1, 1)))
    with open(os.path.join(out_dir, "transport_art.r"), "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
