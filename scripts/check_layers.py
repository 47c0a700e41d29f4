#!/usr/bin/env python3
"""Fails when a folder of the program includes a folder above it.

The folders are layers, lowest first (KESTEL_LAYERS in CMakeLists.txt): a file may include headers of its own
folder and of the folders listed before it, never of a later one. A lower
layer that must reach a higher one declares a record of function pointers
that the higher layer fills at start-up. A sub-folder that is not listed
("midi/clock") belongs to the layer that holds it, and its files may include
each other's both ways; a listed one ("midi/files") is a layer of its own.

It also fails when a file of the program outside plugins/ includes a
plug-in interface header (VST 2's or CLAP's records), directly or through
another header: the engine and the windows reach a plug-in only through
plugins/, whose format tables keep what differs between the formats.

It also fails when the program or its tests call PortAudio by its own names
outside platform/portaudio_host: after a JACK server is lost that PortAudio is
left behind and PortAudio() hands out a fresh copy, so a direct call would
read the stranded one's devices.
"""
import pathlib
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z_/]+)/[^/"]+"')
QUOTED_INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
PLUGIN_INTERFACES = ("plugins/vst2.h", "plugins/clap.h")
PLUGIN_LAYER = "plugins"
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


def interface_reached(root: pathlib.Path, header: str, seen: dict) -> str:
    """The plug-in interface header that including `header` brings in, or ""."""
    if header in seen:
        return seen[header]
    seen[header] = ""  # a cycle of includes brings in nothing more
    found = header if header in PLUGIN_INTERFACES else ""
    path = root / header
    if not found and path.is_file():
        for line in path.read_text(errors="replace").splitlines():
            match = QUOTED_INCLUDE.match(line)
            if match:
                found = interface_reached(root, match.group(1), seen)
                if found:
                    break
    seen[header] = found
    return found


def interface_includes(root: pathlib.Path, layers: list, rank: dict) -> list:
    """Includes by files of the program outside plugins/ that bring in a
    plug-in interface header."""
    faults = []
    seen = {}
    for folder in layers:
        if folder == PLUGIN_LAYER or folder.startswith(PLUGIN_LAYER + "/"):
            continue
        for path in sorted((root / folder).rglob("*")):
            if path.suffix not in (".h", ".cpp"):
                continue
            if layer_of(str(path.parent.relative_to(root)), rank) != folder:
                continue
            for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
                match = QUOTED_INCLUDE.match(line)
                reached = interface_reached(root, match.group(1), seen) if match else ""
                if reached:
                    through = "" if reached == match.group(1) else f" (through {match.group(1)})"
                    faults.append(f"{path.relative_to(root)}:{number}: includes the plug-in interface {reached}"
                                  f"{through}; only plugins/ sees the plug-in formats")
    return faults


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
    interfaces = interface_includes(root, LAYERS, rank)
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
    for fault in faults + interfaces + calls:
        print(fault)
    if faults:
        print(f"{len(faults)} include(s) reach a layer above their folder")
    if interfaces:
        print(f"{len(interfaces)} include(s) outside plugins/ bring in a plug-in interface")
    if calls:
        print(f"{len(calls)} direct PortAudio call(s) outside {PORTAUDIO_HOST}")
    return 1 if faults or interfaces or calls else 0


if __name__ == "__main__":
    sys.exit(main())
