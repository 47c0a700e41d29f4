#!/usr/bin/env python3
"""Makes the metronome's two click samples, "MBar.aif" and "MBeat.aif",
as 16-bit mono AIFF files at 44.1 kHz in the folder given.

The bar click is the brighter one: a 2.2 kHz partial with a higher
overtone and a quick noise-free snap at its start. The beat click is
softer and lower: a 1.5 kHz partial, quieter, that dies away a little
faster. Both rise over half a millisecond and fall exponentially, so
neither starts or ends with a step that would sound as a second click.
"""
import math
import struct
import sys

RATE = 44100


def extended(value: int) -> bytes:
    """A positive integer as the 80-bit IEEE extended number AIFF keeps
    its sample rate in (sign and exponent, then a 64-bit mantissa that
    holds its integer bit)."""
    exponent = value.bit_length() - 1
    mantissa = value << (63 - exponent)
    return struct.pack(">HQ", 16383 + exponent, mantissa)


def click(partials, amplitude: float, decay_ms: float, length_ms: float) -> list:
    """Samples of a decaying sum of sine partials (frequency, weight)."""
    frames = int(RATE * length_ms / 1000)
    attack = RATE * 0.0005
    samples = []
    for n in range(frames):
        t = n / RATE
        envelope = min(1.0, n / attack) * math.exp(-t * 1000 / decay_ms)
        # The last millisecond fades to exactly 0.
        envelope *= min(1.0, (frames - 1 - n) / (RATE * 0.001))
        value = sum(weight * math.sin(2 * math.pi * frequency * t) for frequency, weight in partials)
        samples.append(max(-32768, min(32767, round(32767 * amplitude * envelope * value))))
    return samples


def write_aiff(path: str, samples: list) -> None:
    data = struct.pack(">%dh" % len(samples), *samples)
    common = struct.pack(">hIh", 1, len(samples), 16) + extended(RATE)
    sound = struct.pack(">II", 0, 0) + data
    body = b"AIFF" + b"COMM" + struct.pack(">I", len(common)) + common
    body += b"SSND" + struct.pack(">I", len(sound)) + sound
    if len(sound) % 2:
        body += b"\0"
    with open(path, "wb") as out:
        out.write(b"FORM" + struct.pack(">I", len(body)) + body)


def main() -> int:
    folder = sys.argv[1] if len(sys.argv) > 1 else "."
    bar = click([(2200, 0.7), (4400, 0.2), (6600, 0.1)], amplitude=0.9, decay_ms=14, length_ms=70)
    beat = click([(1500, 0.85), (3000, 0.15)], amplitude=0.55, decay_ms=10, length_ms=50)
    write_aiff(folder + "/MBar.aif", bar)
    write_aiff(folder + "/MBeat.aif", beat)
    return 0


if __name__ == "__main__":
    sys.exit(main())
