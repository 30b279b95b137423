#!/usr/bin/env python3
"""Fails when a source under src/ names an id by a bare number where the generated ids headers
(tools/gen_command_ids.py) have a name for it: a resource loaded by number, a query form's row
or a query-map key read or written by number, a field group, a web icon or a command's text by
command number, a local constant standing in for an id, or the UTF-8 code page by number. A
typo'd number would load another file, read another key or show another command, and nothing
else would notice.

Usage: no_bare_resource_ids.py [source root]   (default: the repository's src/)
"""
import re
import sys
from pathlib import Path

# The methods of a query map (CXMap) whose first argument is a key.
MAP_METHODS = "Has|GetText|GetInt|GetDate|ListHas|GetIdList|GetItems|SetText|SetPlainText|SetDate|Remove"

# What each rule finds, the pattern, and a line it must find beside the same line named, which
# it must pass: the patterns are checked on these before the sources are read.
RULES = [
    ("a resource loaded by a bare number",
     re.compile(r"\b(SetSqlResource|LoadResourceText|LoadResourceBytes)\(\s*\d"),
     "LoadResourceText(465, RT_WWW)", "LoadResourceText(IDR_WWW_ITEMS_XSL, RT_WWW)"),
    ("a query form's row with a bare key",
     re.compile(r"\badd\(\s*QUERY_[A-Z]+\s*,\s*\d"),
     "add(QUERY_OPTION, 1242, 0, u\"x\")", "add(QUERY_OPTION, QKEY_WEEKDAYS, 0, u\"x\")"),
    # A statement's GetText(n) reads its n-th column: the names the code gives statements are
    # left out.
    ("a query-map key read or written by a bare number",
     re.compile(r"(?<![\w.>])(?!(?:cmd|read)\.GetText\b)(?:\w+(?:\.|->))?(?:" + MAP_METHODS + r")\(\s*\d"),
     "if (query.Has(1)) q.GetText(2)", "if (query.Has(QKEY_IDS)) cmd.GetText(2)"),
    ("a query-map key handed on by a bare number",
     re.compile(r"\(\s*query\s*,\s*\d|\bkey\s*==\s*\d"),
     "ChoiceList(query, 1242, 7)", "ChoiceList(query, QKEY_WEEKDAYS, 7)"),
    ("a field group by a bare command id",
     re.compile(r"\bXGroup\b[^;]*\(\s*\d"),
     "const XGroup rcp(32892), stat(u\"x\");", "const XGroup rcp(ID_REL_RECEIPT), stat(u\"x\");"),
    ("a table row of a name, a bare id and a text (web icons, query presets)",
     re.compile(r"\"\s*,\s*\d{3,}\s*,\s*(?:u8?)?\""),
     "{\"del\", 32790, \"edit-delete\"},", "{\"del\", ID_EDIT_DELETE, \"edit-delete\"},"),
    ("a command's text by a bare number",
     re.compile(r"\bLoad(?:Command|String)Text\(\s*\d"),
     "LoadCommandText(32781)", "LoadCommandText(ID_APP_UPDATE)"),
    ("a local constant standing in for an id",
     re.compile(r"\bconstexpr\s+int\s+k(?:Key\w*|\w*(?:Command|Id))\s*=\s*\d"),
     "constexpr int kKeyPhone = 1284;", "constexpr int kKeyPhone = QKEY_PHONE_ACCOUNT;"),
    ("the UTF-8 code page by number (CP_UTF8)",
     re.compile(r"\b65001\b"),
     "LoadResourceText(IDR_XML_RIBBON, RT_XML, 65001)", "LoadResourceText(IDR_XML_RIBBON, RT_XML, CP_UTF8)"),
]

# The code page tables name code pages by number, as their callers look them up.
CODE_PAGE_TABLES = {"support/CodePages.h", "support/CodePages.cpp", "support/XmlEncodings.cpp"}


def code_of(line):
    """The line without its // comment (a // inside a string literal stays)."""
    quote = None
    i = 0
    while i < len(line):
        c = line[i]
        if quote:
            if c == "\\":
                i += 1
            elif c == quote:
                quote = None
        elif c in "\"'":
            quote = c
        elif line.startswith("//", i):
            return line[:i]
        i += 1
    return line


def self_check():
    wrong = []
    for what, pattern, bare, named in RULES:
        if not pattern.search(code_of(bare)) or pattern.search(code_of(named)):
            wrong.append(what)
    if wrong:
        sys.exit("the patterns no longer tell a bare id from a named one: " + "; ".join(wrong))


def main():
    self_check()
    root = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parents[2] / "src"
    found = []
    for path in sorted(root.rglob("*")):
        if path.suffix not in (".cpp", ".h"):
            continue
        rel = path.relative_to(root).as_posix()
        in_comment = False
        for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
            # block comments: skip whole lines inside them (the sources keep them short)
            if in_comment:
                if "*/" in line:
                    in_comment = False
                continue
            if line.lstrip().startswith("/*") and "*/" not in line:
                in_comment = True
                continue
            code = code_of(line)
            for what, pattern, _, _ in RULES:
                if what.startswith("the UTF-8 code page") and rel in CODE_PAGE_TABLES:
                    continue
                if pattern.search(code):
                    found.append(f"{rel}:{number}: {what}: {line.strip()}")
    if not found:
        sys.exit(0 if any(root.rglob("*.cpp")) else f"no sources under {root}")
    print("ids written as bare numbers; name them in tools/gen_command_ids.py and use the names:")
    print("\n".join(found))
    sys.exit(1)


if __name__ == "__main__":
    main()
