#!/usr/bin/env python3
"""Holds the sources' includes to the layer graph of docs/ARCHITECTURE.md.

Two rules, over every file under src/:
  - a folder includes only its own headers and those of the folders below it in LAYERS
    (transitively);
  - the headers include each other without a cycle. Sources (.cpp) may include any header of
    their allowed folders, so two components that call each other meet in their .cpp files.

  check_layers.py [SRC]     check SRC (default: the src folder beside this script); exit 1 and
                            one line per fault when a rule is broken
  check_layers.py --self-test
                            run the check on small made-up trees, a good one and bad ones
"""
import os
import re
import sys
import tempfile

# Each folder and the folders it builds on directly (CMakeLists.txt links the same graph).
LAYERS = {
    "engine": [],
    "core": ["engine"],
    "game": ["core"],
    "runner": ["game"],
    "effects": ["engine"],
    "battle": ["runner", "effects"],
    "sound": ["battle"],
    "ui": ["battle"],
    "render": ["engine", "content"],
    "content": ["engine"],
    "app": ["core", "game", "runner", "effects", "battle", "sound", "ui", "content"],
    "frontend": ["app", "render"],
}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def allowed(folder):
    seen, todo = set(), [folder]
    while todo:
        for dep in LAYERS.get(todo.pop(), []):
            if dep not in seen:
                seen.add(dep)
                todo.append(dep)
    return seen | {folder}


def check(src):
    faults = []
    headers = {}  # header path (as included) -> the headers it includes
    for folder in sorted(os.listdir(src)):
        if not os.path.isdir(os.path.join(src, folder)):
            continue
        if folder not in LAYERS:
            faults.append(f"{folder}/: a folder the layer graph does not name")
            continue
        ok = allowed(folder)
        for dirpath, _, files in os.walk(os.path.join(src, folder)):
            for name in sorted(files):
                if not name.endswith((".h", ".cpp")):
                    continue
                path = os.path.join(dirpath, name)
                rel = os.path.relpath(path, src).replace(os.sep, "/")
                with open(path, encoding="utf-8") as f:
                    includes = INCLUDE.findall(f.read())
                ours = [i for i in includes if os.path.isfile(os.path.join(src, i))]
                for inc in ours:
                    target = inc.split("/")[0]
                    if target not in ok:
                        faults.append(f"{rel}: includes {inc}, but {folder} is not built on {target}")
                if name.endswith(".h"):
                    headers[rel] = [i for i in ours if i.endswith(".h")]
    faults += cycles(headers)
    return faults


def cycles(headers):
    """One fault per header cycle found by a depth-first walk."""
    faults, state, stack = [], {}, []

    def visit(h):
        state[h] = 1
        stack.append(h)
        for nxt in headers.get(h, []):
            if state.get(nxt) == 1:
                loop = stack[stack.index(nxt):] + [nxt]
                faults.append("header cycle: " + " -> ".join(loop))
            elif nxt not in state:
                visit(nxt)
        stack.pop()
        state[h] = 2

    for h in sorted(headers):
        if h not in state:
            visit(h)
    return faults


def self_test():
    def tree(files):
        root = tempfile.mkdtemp(prefix="layers-")
        for rel, text in files.items():
            os.makedirs(os.path.dirname(os.path.join(root, rel)), exist_ok=True)
            with open(os.path.join(root, rel), "w", encoding="utf-8") as f:
                f.write(text)
        return root

    good = {
        "engine/a.h": "#pragma once\n#include <vector>\n",
        "game/g.h": '#include "engine/a.h"\n',
        "battle/stage.h": '#include "engine/a.h"\n',
        "battle/enemy.h": '#include "battle/stage.h"\n',
        # Mutual calls meet in the sources.
        "battle/stage.cpp": '#include "battle/stage.h"\n#include "battle/enemy.h"\n',
        "battle/enemy.cpp": '#include "battle/enemy.h"\n#include "battle/stage.h"\n',
        "ui/u.cpp": '#include "game/g.h"\n#include "battle/enemy.h"\n',
    }
    cases = [
        ("a good tree", {}, None),
        ("a folder including a layer above it", {"game/g.cpp": '#include "ui/u.h"\n', "ui/u.h": ""},
         "game/g.cpp: includes ui/u.h, but game is not built on ui"),
        ("a sideways include", {"render/r.cpp": '#include "game/g.h"\n'},
         "render/r.cpp: includes game/g.h, but render is not built on game"),
        ("a header cycle", {"battle/stage.h": '#include "battle/enemy.h"\n'},
         "header cycle: battle/enemy.h -> battle/stage.h -> battle/enemy.h"),
        ("an unknown folder", {"misc/m.h": ""}, "misc/: a folder the layer graph does not name"),
        ("the shared frontend code on the renderer",
         {"render/r.h": '#include "engine/a.h"\n', "app/session.cpp": '#include "render/r.h"\n'},
         "app/session.cpp: includes render/r.h, but app is not built on render"),
    ]
    failed = 0
    for title, change, want in cases:
        faults = check(tree({**good, **change}))
        ok = faults == [] if want is None else want in faults
        print(("ok   " if ok else "FAIL ") + title + ("" if ok else f": {faults}"))
        failed += not ok
    return 1 if failed else 0


def main(argv):
    if argv[1:] == ["--self-test"]:
        return self_test()
    src = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "src")
    faults = check(os.path.normpath(src))
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} include(s) break the layer graph (docs/ARCHITECTURE.md)")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
