#!/usr/bin/env python3
"""Fails when a folder of the program includes a folder above it.

The folders are layers, lowest first (KESTEL_LAYERS in CMakeLists.txt): a file may include headers of its own
folder and of the folders listed before it, never of a later one. A lower
layer that must reach a higher one declares a record of function pointers
that the higher layer fills at start-up. A sub-folder that is not listed
("midi/clock") belongs to the layer that holds it, and its files may include
each other's both ways; a listed one ("midi/files") is a layer of its own.

It also fails when the program or its tests call PortAudio by its own names
outside platform/portaudio_host: after a JACK server is lost that PortAudio is
left behind and PortAudio() hands out a fresh copy, so a direct call would
read the stranded one's devices.
"""
import pathlib
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z_/]+)/[^/"]+"')
PORTAUDIO_CALL = re.compile(r'\bPa_[A-Z][A-Za-z]*\s*\(')
PORTAUDIO_HOST = "platform/portaudio_host"


def layers(root: pathlib.Path) -> list:
    """The layer order, as the build declares it in KESTEL_LAYERS."""
    match = re.search(r"set\(KESTEL_LAYERS ([a-z_/ ]+)\)", (root / "CMakeLists.txt").read_text())
    if not match:
        sys.exit("CMakeLists.txt declares no KESTEL_LAYERS")
    return match.group(1).split()


def layer_of(folder: str, rank: dict):
    """The layer a folder belongs to: the longest layer that is the folder or
    holds it ("platform/draw" inside "platform"), or None outside every layer."""
    parts = folder.split("/")
    for length in range(len(parts), 0, -1):
        candidate = "/".join(parts[:length])
        if candidate in rank:
            return candidate
    return None


def main() -> int:
    root = pathlib.Path(__file__).resolve().parent.parent
    LAYERS = layers(root)
    rank = {name: index for index, name in enumerate(LAYERS)}
    faults = []
    for folder in LAYERS:
        for path in sorted((root / folder).rglob("*")):
            if path.suffix not in (".h", ".cpp"):
                continue
            own = layer_of(str(path.parent.relative_to(root)), rank)
            if own != folder:
                continue  # a nested layer's file, checked as that layer's
            for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                included = layer_of(match.group(1), rank)
                if included is not None and rank[included] > rank[folder]:
                    faults.append(f"{path.relative_to(root)}:{number}: {folder}/ includes {included}/, a layer above it")
    calls = []
    for folder in LAYERS + ["tests"]:
        for path in sorted((root / folder).rglob("*")):
            relative = str(path.relative_to(root))
            if path.suffix not in (".h", ".cpp") or relative.startswith(PORTAUDIO_HOST):
                continue
            for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
                if PORTAUDIO_CALL.search(line):
                    calls.append(f"{relative}:{number}: calls PortAudio directly; use PortAudio()")
    calls = list(dict.fromkeys(calls))
    for fault in faults + calls:
        print(fault)
    if faults:
        print(f"{len(faults)} include(s) reach a layer above their folder")
    if calls:
        print(f"{len(calls)} direct PortAudio call(s) outside {PORTAUDIO_HOST}")
    return 1 if faults or calls else 0


if __name__ == "__main__":
    sys.exit(main())
