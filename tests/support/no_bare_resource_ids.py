#!/usr/bin/env python3
"""Fails when a source under src/ loads a numbered resource by a bare number: every resource
id has a name in the generated ids header, so a typo'd number cannot load another file.

Usage: no_bare_resource_ids.py [source root]   (default: the repository's src/)
"""
import re
import sys
from pathlib import Path

BARE = re.compile(r"\b(SetSqlResource|LoadResourceText|LoadResourceBytes)\(\s*\d")

root = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parents[2] / "src"
found = []
for path in sorted(root.rglob("*")):
    if path.suffix not in (".cpp", ".h"):
        continue
    for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        if BARE.search(line):
            found.append(f"{path.relative_to(root)}:{number}: {line.strip()}")
if not found:
    sys.exit(0 if any(root.rglob("*.cpp")) else f"no sources under {root}")
print("resources loaded by a bare number; name the id in tools/gen_command_ids.py:")
print("\n".join(found))
sys.exit(1)
