#!/usr/bin/env python3
"""Writes the compile commands clang-tidy reads, from a build's own.

Usage: tidy-database.py <build>/compile_commands.json <output file>

The compiler's precompiled headers are of no use to clang (nor readable by
it), so their flags are left out. A unity build compiles a target's sources
through generated unity_*.cxx files that include them; clang-tidy reports
nothing from an included source file, so each of those becomes one entry per
source it includes, with its target's command. Every source is then checked
on its own, as in a build without unity files.
"""
import json
import re
import sys

PCH_FLAGS = re.compile(r" -Winvalid-pch| -include [^ ]*/cmake_pch\.hxx")
UNITY_FILE = re.compile(r"/Unity/unity_[^/]*\.cxx$")
INCLUDE = re.compile(r'^#include "([^"]+)"', re.MULTILINE)


def expand(entry):
    command = PCH_FLAGS.sub("", entry["command"])
    unity = entry["file"]
    if not UNITY_FILE.search(unity):
        return [dict(entry, command=command)]
    with open(unity, encoding="utf-8") as f:
        sources = INCLUDE.findall(f.read())
    if not sources:
        sys.exit(f"tidy-database: {unity} includes no source")
    entries = []
    for source in sources:
        # The source takes the unity file's place; the object name only has to
        # differ from the other entries'.
        own = command.replace(unity, source)
        own = re.sub(r" -o [^ ]+", " -o " + source.replace("/", "_") + ".o", own)
        entries.append({"directory": entry["directory"], "command": own, "file": source})
    return entries


def main():
    source, target = sys.argv[1], sys.argv[2]
    with open(source, encoding="utf-8") as f:
        database = json.load(f)
    expanded = [e for entry in database for e in expand(entry)]
    with open(target, "w", encoding="utf-8") as f:
        json.dump(expanded, f, indent=2)


if __name__ == "__main__":
    main()
