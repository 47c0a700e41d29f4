#!/usr/bin/env python3
"""Fails when a source file or header compiles only beside others.

A unity build merges the sources of a library into batches, so a file that
forgets an include still compiles when an earlier file of its batch made
that include; a build of the files one by one (the Release build of
scripts/run.sh) then stops on it. This check runs the compiler's syntax pass
over each such file alone, with the flags its target compiles with, read
from the build folder's compile_commands.json (configure with
-DCMAKE_EXPORT_COMPILE_COMMANDS=ON).

What is checked:
- every source that the build compiles inside a unity batch after other
  sources (the libraries, the Metronome's code, the tests' support library,
  the test and benchmark files that scripts/merge_sources.py merges), each
  with its batch's flags: the first of a batch is compiled as alone by the
  build itself, unless it starts from a precompiled header or opens a
  batch of scripts/merge_sources.py (which puts the includes of all its
  files before the first). A source the
  build compiles on its own (a fuzz target, a test plug-in) is proven by the
  build itself and left out, unless --all-sources asks for every source (the way
  to check a build folder configured without unity batches). Only what a
  build of everything (ninja's `all`) compiles counts as proven by the
  build: the files of a target left out of it (the benchmarks of a
  sanitizer build) are all checked here, the first of each batch too;
- every header of the repository, as a file that includes only it, with the
  flags of a source of its own folder (or of the nearest folder above),
  except the first include of a source the build compiled as alone.

The standard library's common C++ headers and GoogleTest's are read once
per set of flags, into a precompiled header that the sources (not the
headers) start from, which makes the check several times cheaper: a source
is checked for the program's own includes (what it takes from the standard
library and GoogleTest is then taken as given), a header for every include,
the standard library's too. A header that reaches GoogleTest's headers
when compiled alone starts from those headers precompiled, and from
nothing else: what it sees is then what it would see alone (a header it
includes before them is checked alone itself), and GoogleTest no longer
costs its check most of its time.

A source also starts from the heaviest header it includes itself (the one
whose includes reach the most text), precompiled after those standard
headers, when enough sources of its flags share that header: it is checked
alone below (or proven by the build), so reading it first shows the source
nothing it would not see alone, and the header, often a test fixture that
reaches most of a library, is read once for all of them instead of once per
source. A header does the same, after GoogleTest's headers if it starts
from them, when enough headers of its flags share its heaviest include.

Starting the compiler costs more than the syntax pass of a small file (its
loader relocates the compiler's shared libraries at every start), so the
files that share their flags go to one compiler front end together, which
reads each of them with a preprocessor and syntax tree of its own: a file
sees nothing of the one before it. Only a batch that fails is checked again
file by file, to name the files that do not compile alone.

Usage: check_compile_alone.py [--all-sources] BUILD_FOLDER [JOBS]
"""
import concurrent.futures
import functools
import json
import os
import pathlib
import re
import shlex
import subprocess
import sys
import tempfile

UNITY_INCLUDE = re.compile(r'^#include "([^"]+)"\s*$', re.MULTILINE)
# A file in a batch of scripts/merge_sources.py: included inside a
# namespace of its own, after the headers of the whole batch.
MERGED_FILE = re.compile(r'^namespace merged_file_\w+ \{\n#include "([^"]+)"$', re.MULTILINE)
PROJECT_INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)
FIRST_INCLUDE = re.compile(r'^\s*#\s*include\s+([<"])([^">]+)[">]', re.MULTILINE)
COMPILER_LAUNCHERS = {"ccache", "sccache"}
# Flags that name the output or bring in a precompiled header, with the
# number of arguments that follow each.
DROPPED_FLAGS = {"-o": 1, "-c": 0, "-MD": 0, "-MMD": 0, "-MF": 1, "-MT": 1, "-MQ": 1}
PRECOMPILED_HEADER = ("-include-pch", "-include")
SOURCE_SUFFIXES = (".cpp", ".cc", ".cxx", ".c")
# The standard headers the sources include most, and whose parse costs most.
# Files per front end run: enough that the compiler's start is paid rarely,
# few enough that every job gets several batches and the last one to end
# does not hold up the others (a batch is checked file by file if it fails).
FILES_PER_FRONT_END = 24
# Files that must share their heaviest header before it is precompiled for
# them: the header's precompiled copy costs about what reading it in three
# or four files does.
FILES_PER_SHARED_HEADER = 4
BATCHES_PER_JOB = 4
STANDARD_HEADERS = ("algorithm", "array", "atomic", "chrono", "condition_variable", "cstdint", "cstring", "deque",
                    "functional", "map", "memory", "mutex", "string", "thread", "utility", "vector", "gtest/gtest.h",
                    "gmock/gmock.h")
# The test framework's headers, which take a header's check (tests/support,
# tests/app ...) most of its time when it parses them itself.
FRAMEWORK_HEADERS = ("gtest/gtest.h", "gmock/gmock.h")
ANGLE_INCLUDE = re.compile(r'^\s*#\s*include\s*<([^>]+)>', re.MULTILINE)


def compile_arguments(entry: dict) -> list:
    """The entry's compiler and flags, without its source, its output and
    any precompiled header: what compiles another file the same way."""
    words = entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])
    while words and os.path.basename(words[0]) in COMPILER_LAUNCHERS:
        words = words[1:]
    source = os.path.join(entry["directory"], entry["file"])
    kept = []
    index = 0
    while index < len(words):
        word = words[index]
        if word in DROPPED_FLAGS:
            index += 1 + DROPPED_FLAGS[word]
            continue
        # clang's precompiled header: -Xclang -include-pch -Xclang FILE and
        # -Xclang -include -Xclang FILE.
        if word == "-Xclang" and index + 1 < len(words) and words[index + 1] in PRECOMPILED_HEADER:
            index += 4
            continue
        # GCC's: -include FILE naming the generated cmake_pch header.
        if word == "-include" and index + 1 < len(words) and "cmake_pch" in words[index + 1]:
            index += 2
            continue
        if os.path.join(entry["directory"], word) == source:
            index += 1
            continue
        kept.append(word)
        index += 1
    return kept


def uses_precompiled_header(entry: dict) -> bool:
    """Whether the entry's compile starts from a precompiled header."""
    words = entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])
    return any(word in PRECOMPILED_HEADER or "cmake_pch" in word for word in words)


def sources_of(entry: dict) -> list:
    """The files an entry compiles: the one it names, or those a unity
    batch includes."""
    path = pathlib.Path(entry["directory"], entry["file"])
    if "/MergedSources/" in str(path):
        return [pathlib.Path(name) for name in MERGED_FILE.findall(path.read_text())]
    if "/Unity/unity_" in str(path):
        return [pathlib.Path(name) for name in UNITY_INCLUDE.findall(path.read_text())]
    return [path]


def output_of(entry: dict):
    """The object file an entry compiles to (absolute), None if it names none."""
    words = entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])
    for word, following in zip(words, words[1:]):
        if word == "-o":
            return os.path.normpath(os.path.join(entry["directory"], following))
    return None


def objects_built(build: pathlib.Path):
    """The object files a build of everything compiles (absolute); None when
    the build folder is not ninja's, and every entry is then taken as built."""
    if not (build / "build.ninja").is_file():
        return None
    result = subprocess.run(["ninja", "-C", str(build), "-t", "commands", "all"], capture_output=True, text=True)
    if result.returncode != 0:
        return None
    objects = set()
    for line in result.stdout.splitlines():
        words = line.split()
        for word, following in zip(words, words[1:]):
            if word == "-o":
                objects.add(os.path.normpath(os.path.join(build, following)))
    return objects


def checked_files(build: pathlib.Path, root: pathlib.Path, all_sources: bool) -> tuple:
    """The sources and the headers to check, each with the flags to check
    it with."""
    entries = json.loads((build / "compile_commands.json").read_text())
    built = objects_built(build)
    flags, sources, proven_headers = {}, {}, set()
    for entry in entries:
        arguments = compile_arguments(entry)
        batch = sources_of(entry)
        # The first file of a batch has nothing of the batch before it: the
        # build compiled it as alone, unless a precompiled header did, or
        # the build does not compile it at all. A batch of
        # scripts/merge_sources.py opens with the includes of all its
        # files, so there even the first file comes after the others'
        # headers.
        compiled = built is None or output_of(entry) in built
        merged = "/MergedSources/" in str(pathlib.Path(entry["directory"], entry["file"]))
        proven = compiled and (len(batch) == 1 or not (merged or uses_precompiled_header(entry)))
        for position, source in enumerate(batch):
            source = source.resolve()
            if root not in source.parents or build in source.parents:
                continue
            flags.setdefault(source, arguments)
            if all_sources or not (position == 0 and proven):
                sources.setdefault(source, arguments)
            elif position == 0 and compiled and not uses_precompiled_header(entry):
                # Its first include, too, was compiled with nothing before it.
                first = FIRST_INCLUDE.search(source.read_text(errors="replace"))
                if first is not None and first.group(1) == '"':
                    proven_headers.add((root / first.group(2)).resolve())
    # A header compiles with the flags of a source that includes it (the
    # folders of the libraries it needs are among them), else with those of
    # a source of its folder or of the nearest folder above.
    includer_flags, folder_flags = {}, {}
    for source, arguments in sorted(flags.items()):
        folder_flags.setdefault(source.parent, arguments)
        for name in PROJECT_INCLUDE.findall(source.read_text(errors="replace")):
            includer_flags.setdefault((root / name).resolve(), arguments)
    headers = {}
    tracked = subprocess.run(["git", "-C", str(root), "ls-files", "*.h"], capture_output=True, text=True, check=True)
    for name in tracked.stdout.split():
        header = (root / name).resolve()
        folder = header.parent
        while folder not in folder_flags and root in folder.parents:
            folder = folder.parent
        arguments = includer_flags.get(header, folder_flags.get(folder))
        if arguments is not None and header not in proven_headers:
            headers[header] = arguments
    return sources, headers


def without_include_folders(arguments: list) -> tuple:
    """The flags a precompiled header must share with its users: all but
    the include folders, which do not change what the standard headers say."""
    kept = []
    skip = False
    for word in arguments:
        if skip:
            skip = False
            continue
        if word in ("-I", "-isystem"):
            skip = True
            continue
        if word.startswith(("-I", "-isystem")):
            continue
        kept.append(word)
    return tuple(kept)


def make_standard_header(arguments: list, folder: str, number: int, names=STANDARD_HEADERS):
    """The standard headers (or those named) precompiled with these flags;
    None when the compiler cannot (or is not clang, whose precompiled
    header this is), and the files then parse them themselves."""
    if "clang" not in os.path.basename(arguments[0]):
        return None
    header = os.path.join(folder, f"standard_{number}.h")
    with open(header, "w") as out:
        out.writelines(f"#include <{name}>\n" for name in names)
    output = header + ".pch"
    # The templates the headers' own code uses are instantiated once, in
    # the precompiled header, instead of again by every file that starts
    # from it: that made loading it cost more than a small source's check.
    instantiate = ["-Xclang", "-fpch-instantiate-templates"]
    result = subprocess.run(list(arguments) + instantiate + ["-w", "-x", "c++-header", header, "-o", output],
                            capture_output=True)
    return output if result.returncode == 0 else None


@functools.lru_cache(maxsize=None)
def read_source(path: pathlib.Path) -> str:
    """A file's text, read once however many files include it."""
    return path.read_text(errors="replace")


@functools.lru_cache(maxsize=None)
def files_reached(start: pathlib.Path, root: pathlib.Path) -> frozenset:
    """The file and the repository's files it reaches through its quoted
    includes, followed as written (whatever conditions they stand under);
    walked once per file."""
    seen, pending = set(), [start]
    while pending:
        current = pending.pop()
        if current in seen or not current.is_file():
            continue
        seen.add(current)
        pending.extend((root / name).resolve() for name in PROJECT_INCLUDE.findall(read_source(current)))
    return frozenset(seen)


def heaviest_includes(sources, root: pathlib.Path) -> dict:
    """Each source's heaviest header among those it includes itself (the
    one whose own includes reach the most text), or None when it includes
    none of the repository's."""
    reached_text = {}
    heaviest = {}
    for source in sources:
        headers = [(root / name).resolve() for name in PROJECT_INCLUDE.findall(read_source(source))]
        headers = [header for header in headers if header.suffix == ".h" and header.is_file()]
        for header in headers:
            if header not in reached_text:
                reached_text[header] = sum(path.stat().st_size for path in files_reached(header, root))
        heaviest[source] = max(headers, key=reached_text.get) if headers else None
    return heaviest


def make_shared_header(arguments: list, header: pathlib.Path, start, folder: str, number: int):
    """The header precompiled with these flags, after the precompiled
    header its users start from (if any); None when the compiler cannot."""
    name = os.path.join(folder, f"shared_{number}.h")
    with open(name, "w") as out:
        out.write(f'#include "{header}"\n')
    output = name + ".pch"
    instantiate = ["-Xclang", "-fpch-instantiate-templates"]
    before = ["-include-pch", start] if start else []
    result = subprocess.run(list(arguments) + before + instantiate + ["-w", "-x", "c++-header", name, "-o", output],
                            capture_output=True)
    return output if result.returncode == 0 else None


def make_shared_headers(pool, sharing: dict, start_of, folder: str, first_number: int) -> dict:
    """For each group of files (keyed by their flags first and their shared
    header last) that is large enough, that header precompiled after
    start_of(key); the keys of the groups left out are not in the answer."""
    keys = sorted(key for key, paths in sharing.items() if len(paths) >= FILES_PER_SHARED_HEADER)
    made = pool.map(lambda numbered: make_shared_header(numbered[1][0], numbered[1][-1], start_of(numbered[1]),
                                                        folder, first_number + numbered[0]), enumerate(keys))
    return dict(zip(keys, made))


def framework_headers_reached(header: pathlib.Path, arguments: list, root: pathlib.Path) -> tuple:
    """The test framework's headers that the header reaches when compiled
    alone, in FRAMEWORK_HEADERS' order. The program's includes are followed
    first as written (cheap, and most headers reach none); a header that
    seems to reach one is then asked of the preprocessor, which alone knows
    which includes its conditions keep."""
    named = {name for path in files_reached(header, root) for name in ANGLE_INCLUDE.findall(read_source(path))
             if name in FRAMEWORK_HEADERS}
    if not named:
        return ()
    result = subprocess.run(arguments + ["-E", "-H", "-w", "-x", "c++", "-", "-o", os.devnull],
                            input=f'#include "{header}"\n', capture_output=True, text=True)
    if result.returncode != 0:
        return ()
    included = [line.lstrip(". ") for line in result.stderr.splitlines() if line.startswith(".")]
    return tuple(name for name in FRAMEWORK_HEADERS if any(path.endswith("/" + name) for path in included))


def check(path: pathlib.Path, arguments: list, precompiled) -> tuple:
    """The compiler's answer on one file alone: (path, failed, messages)."""
    start = ["-include-pch", precompiled] if precompiled else []
    if path.suffix in SOURCE_SUFFIXES:
        command = arguments + start + ["-fsyntax-only", "-w", str(path)]
        text = None
    else:
        # A header alone: a file that includes only it, so that #pragma once
        # and the header's own includes behave as in any source file.
        command = arguments + start + ["-fsyntax-only", "-w", "-x", "c++", "-"]
        text = f'#include "{path}"\n'
    result = subprocess.run(command, input=text, capture_output=True, text=True)
    return path, result.returncode != 0, result.stderr


def front_end_command(arguments: list, precompiled, folder: str):
    """The compiler front end's own command for a syntax pass with these
    flags, without its input file (any number of files may follow); None
    when the driver names no single front end run (not clang), and each
    file is then checked with a compiler start of its own."""
    start = ["-include-pch", precompiled] if precompiled else []
    placeholder = os.path.join(folder, "front_end_placeholder.cpp")
    # The driver names only files that are there.
    open(placeholder, "a").close()
    result = subprocess.run(arguments + start + ["-fsyntax-only", "-w", placeholder, "-###"],
                            capture_output=True, text=True)
    runs = [shlex.split(line) for line in result.stderr.splitlines() if line.startswith(' "')]
    if result.returncode != 0 or len(runs) != 1 or "-cc1" not in runs[0] or runs[0][-1] != placeholder:
        return None
    return runs[0][:-1]


def including_file(header: pathlib.Path, folder: str, number: int) -> str:
    """A source file that includes only the header, so that #pragma once
    and the header's own includes behave as in any source file."""
    name = os.path.join(folder, f"header_{number}.cpp")
    with open(name, "w") as out:
        out.write(f'#include "{header}"\n')
    return name


def check_batch(front_end, batch: list) -> list:
    """The files of a batch that do not compile alone, each as (path,
    failed, messages): one front end run for the whole batch, and only when
    it fails, a run of each of its files."""
    if front_end is not None and len(batch) > 1:
        result = subprocess.run(front_end + [compiled for _, compiled, _, _ in batch], capture_output=True)
        if result.returncode == 0:
            return [(path, False, "") for path, _, _, _ in batch]
    return [check(path, arguments, precompiled) for path, _, arguments, precompiled in batch]


def batches_of(work: list, size: int) -> list:
    """The work in batches of at most `size` files that share their flags
    and precompiled header."""
    groups = {}
    for item in work:
        _, _, arguments, precompiled = item
        groups.setdefault((tuple(arguments), precompiled), []).append(item)
    batches = []
    for key, items in groups.items():
        for first in range(0, len(items), size):
            batches.append((key, items[first:first + size]))
    return batches


def main() -> int:
    words = sys.argv[1:]
    all_sources = "--all-sources" in words
    words = [word for word in words if word != "--all-sources"]
    if len(words) not in (1, 2):
        sys.exit(__doc__)
    build = pathlib.Path(words[0]).resolve()
    jobs = int(words[1]) if len(words) == 2 else os.cpu_count()
    root = pathlib.Path(__file__).resolve().parent.parent
    sources, headers = checked_files(build, root, all_sources)
    failed = []
    with tempfile.TemporaryDirectory(prefix="compile_alone_") as folder, \
            concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        flag_sets = sorted({without_include_folders(arguments) for arguments in sources.values()})
        made = pool.map(lambda numbered: make_standard_header(numbered[1], folder, numbered[0]), enumerate(flag_sets))
        precompiled = dict(zip(flag_sets, made))
        heaviest = heaviest_includes(sources, root)
        sharing = {}
        for path, arguments in sources.items():
            if heaviest[path] is not None and precompiled[without_include_folders(arguments)] is not None:
                sharing.setdefault((tuple(arguments), heaviest[path]), []).append(path)
        shared = make_shared_headers(pool, sharing, lambda key: precompiled[without_include_folders(key[0])], folder, 0)

        def start_of(path, arguments):
            return shared.get((tuple(arguments), heaviest[path])) or precompiled[without_include_folders(arguments)]

        # (path, the file the compiler reads, flags, precompiled header)
        work = [(path, str(path), arguments, start_of(path, arguments)) for path, arguments in sorted(sources.items())]
        ordered_headers = sorted(headers.items())
        reached = list(pool.map(lambda item: framework_headers_reached(item[0], item[1], root), ordered_headers))
        framework_sets = sorted({(without_include_folders(arguments), names)
                                 for (_, arguments), names in zip(ordered_headers, reached) if names})
        made = pool.map(lambda numbered: make_standard_header(numbered[1][0], folder, len(flag_sets) + numbered[0],
                                                              numbered[1][1]), enumerate(framework_sets))
        framework_precompiled = dict(zip(framework_sets, made))

        def framework_start(arguments, names):
            return framework_precompiled.get((without_include_folders(arguments), names))

        # A header, too, starts from the heaviest header it includes when
        # enough headers of its flags and start share it, unless that one
        # includes it in turn: its precompiled copy would hold the header
        # as read after whatever came before it there.
        header_heaviest = heaviest_includes([path for path, _ in ordered_headers], root)
        header_sharing = {}
        for (path, arguments), names in zip(ordered_headers, reached):
            heaviest_header = header_heaviest[path]
            if heaviest_header is not None and (not names or framework_start(arguments, names)) and \
                    path not in files_reached(heaviest_header, root):
                header_sharing.setdefault((tuple(arguments), names, heaviest_header), []).append(path)
        header_shared = make_shared_headers(pool, header_sharing, lambda key: framework_start(key[0], key[1]), folder,
                                            len(sharing))

        def header_start(path, arguments, names):
            return (header_shared.get((tuple(arguments), names, header_heaviest[path])) or
                    framework_start(arguments, names))

        work += [(path, including_file(path, folder, number), arguments, header_start(path, arguments, names))
                 for number, ((path, arguments), names) in enumerate(zip(ordered_headers, reached))]
        batches = batches_of(work, max(1, min(FILES_PER_FRONT_END, len(work) // (jobs * BATCHES_PER_JOB))))
        keys = sorted({key for key, _ in batches}, key=str)
        front_ends = dict(zip(keys, pool.map(lambda key: front_end_command(list(key[0]), key[1], folder), keys)))
        for answers in pool.map(lambda batch: check_batch(front_ends[batch[0]], batch[1]), batches):
            for path, fault, messages in answers:
                if fault:
                    failed.append(path)
                    print(f"{path.relative_to(root)} does not compile alone:\n{messages}", file=sys.stderr)
    print(f"{len(work) - len(failed)} of {len(work)} files compile alone "
          f"({len(sources)} sources, {len(headers)} headers)")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
