#!/usr/bin/env python3
"""Fails when a build file, test source or fixture generator names a path outside the repository.

A clone must build and pass its tests on its own: nothing may reach for a folder beside the
checkout (such as the samples the fixtures were copied from). Checked: every CMake file, every
file under a tests/ folder, the benches, the fuzzers and the scripts. A path is outside when a
chain of "../" resolved from the file's own folder, or from the top of the source tree for
CMake's source-folder variables, climbs above the repository.
"""
import os
import re
import sys

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
SKIP_DIRS = {".git", "fixtures", "corpus"}
CHECKED_SUFFIXES = (".txt", ".cmake", ".cpp", ".h", ".py", ".sh", "")

# ${VAR}/../.. or a bare ../.. chain; the captured prefix tells where the chain starts.
CHAIN = re.compile(r"(\$\{(?:PROJECT_SOURCE_DIR|CMAKE_SOURCE_DIR|CMAKE_CURRENT_SOURCE_DIR|"
                   r"CMAKE_CURRENT_LIST_DIR|ZORVAN_ROOT)\}|\$ZORVAN_ROOT|\.\.)((?:/\.\.)*)(?=/|\"|'|\s|$)")
NAMED = re.compile(r"shared/samples|\.\./shared\b")


def checked_files():
    for folder, dirs, files in os.walk(ROOT):
        dirs[:] = [d for d in dirs if d not in SKIP_DIRS and not d.startswith("build")]
        relative = os.path.relpath(folder, ROOT)
        parts = relative.split(os.sep)
        for name in files:
            path = os.path.join(folder, name)
            if name == "CMakeLists.txt" or name.endswith(".cmake"):
                yield path
            elif parts[0] in ("scripts", "bench", "fuzz", ".ci") or "tests" in parts:
                if name.endswith(CHECKED_SUFFIXES) and os.path.splitext(name)[1] in CHECKED_SUFFIXES:
                    yield path


def start_folder(prefix, path):
    if prefix in ("${PROJECT_SOURCE_DIR}", "${CMAKE_SOURCE_DIR}", "${ZORVAN_ROOT}", "$ZORVAN_ROOT"):
        return ROOT
    return os.path.dirname(path)


def main():
    problems = []
    for path in checked_files():
        try:
            with open(path, encoding="utf-8") as f:
                lines = f.read().splitlines()
        except (UnicodeDecodeError, OSError):
            continue
        if os.path.abspath(path) == os.path.abspath(__file__):
            continue
        for number, line in enumerate(lines, 1):
            where = f"{os.path.relpath(path, ROOT)}:{number}"
            if NAMED.search(line):
                problems.append(f"{where}: names a folder outside the repository: {line.strip()}")
                continue
            for match in CHAIN.finditer(line):
                prefix, rest = match.group(1), match.group(2)
                ups = rest.count("..") + (1 if prefix == ".." else 0)
                if ups == 0:
                    continue
                target = os.path.normpath(os.path.join(start_folder(prefix, path), *[".."] * ups))
                if os.path.commonpath([target, ROOT]) != ROOT:
                    problems.append(f"{where}: climbs out of the repository: {line.strip()}")
    for problem in problems:
        print(problem, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
